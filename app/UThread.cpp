#include "app/UThread.h"

#include <QCoreApplication>

#include "app/UCheck.h"
#include "app/UMain.h"
#include "app/ZHandOff.h"
#include "log/ULog.h"
#include "platform/ZFileSystem.h"

namespace {

template <typename TWork>
void HandOff(TWork&& Work) {
  UIHandOff().Run(std::forward<TWork>(Work));
}

void CheckText(const QString& Text) {
  HandOff([&] { FormCheck->SetText(Text); });
}

void Pause(int Milliseconds) { QThread::msleep(Milliseconds); }

// The message of an exception that escaped the engine.
QString MessageOf(const std::exception& E) {
  if (const auto* File = dynamic_cast<const EZFileError*>(&E)) return File->Message();
  return QString::fromLocal8Bit(E.what());
}

// A digest that cannot be computed (a game file that cannot be read) makes the
// folder count as not valid, not the program stop.
bool ValidDir(TZDRPatcher& DR, const QString& Dir) {
  try {
    return DR.IsDRValidDir(Dir);
  } catch (const std::exception&) {
    return false;
  }
}

bool Patched(TZDRPatcher& DR) {
  try {
    return DR.IsDRPatched();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TFormThread::TFormThread(const QString& Action, std::shared_ptr<TZEnd> End)
    : FThrAction(Action), FEnd(End) {
  // Deleted on the user-interface thread once the thread has finished.
  connect(this, &QThread::finished, QCoreApplication::instance(), [this, End] {
    delete this;
    End->Released.store(true);
  });
}

void TFormThread::run() {
  Execute();
  FEnd->Ended.store(true);
  UIHandOff().Wake();
}

void TFormThread::Run(const QString& Action) {
  auto End = std::make_shared<TZEnd>();
  auto* Thread = new TFormThread(Action, End);
  Thread->start(QThread::HighestPriority);
  UIHandOff().ServeUntil(End->Ended);
  // Only the release is awaited now: no window message is handled between the
  // action's last step and the return, so no click can slip into that gap.
  while (!End->Released.load()) {
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    if (!End->Released.load()) QThread::usleep(50);
  }
}

void TFormThread::Execute() {
  if (FThrAction == u"FirstStartCheck")
    FirstStartCheck();
  else if (FThrAction == u"GamePathEdited")
    GamePathEdited();
  else if (FThrAction == u"StartInstall")
    StartSetup(true);
  else if (FThrAction == u"StartUninstall")
    StartSetup(false);
}

void TFormThread::FirstStartCheck() {
  TFormMain& Main = *FormMain;
  if (!Main.FirstStart()) return;
  Main.SetFirstStart(false);
  TZDRPatcher& DR = *Main.DRPatcher();
  CheckText(QStringLiteral("Validation des fichiers locaux..."));
  HandOff([] { FormCheck->show(); });
  Pause(100);
  bool Ready = false;
  try {
    Ready = DR.CheckRequirements();
  } catch (const std::exception& E) {
    const QString Message = MessageOf(E);
    HandOff([&] { Main.StartupFailed(Message); });
  }
  if (!Ready) {
    requestInterruption();
    return;
  }
  Main.SetDRInstallDirPath(DR.DuskreachDir());
  CheckText(QStringLiteral("Validation de la version du jeu..."));
  Pause(200);
  Main.SetDRInstallDirValid(ValidDir(DR, Main.DRInstallDirPath()));
  CheckText(QStringLiteral("Validation des fichiers du jeu..."));
  Pause(200);
  Main.SetDRInstallDirPatched(Patched(DR));
  HandOff([&] { Main.UpdateUI(); });
  HandOff([] { FormCheck->hide(); });
}

void TFormThread::GamePathEdited() {
  TFormMain& Main = *FormMain;
  TZDRPatcher& DR = *Main.DRPatcher();
  CheckText(QStringLiteral("Validation de la version du jeu..."));
  HandOff([] { FormCheck->show(); });
  Pause(200);
  Main.SetDRInstallDirValid(ValidDir(DR, Main.DRInstallDirPath()));
  CheckText(QStringLiteral("Validation des fichiers du jeu..."));
  Pause(200);
  DR.SetDRDir(Main.DRInstallDirPath());
  Main.SetDRInstallDirPatched(Patched(DR));
  HandOff([&] { Main.UpdateUI(); });
  HandOff([] { FormCheck->hide(); });
}

void TFormThread::StartSetup(bool Install) {
  TFormMain& Main = *FormMain;
  TZDRPatcher& DR = *Main.DRPatcher();
  CheckText(Install ? QStringLiteral("Validation des fichiers d'installation...")
                    : QStringLiteral("Validation des fichiers de désinstallation..."));
  HandOff([] { FormCheck->show(); });
  Pause(100);
  bool SourcesOk = false;
  try {
    SourcesOk = Install ? DR.CheckInstall() : DR.CheckUninstall();
  } catch (const std::exception& E) {
    const QString Message = MessageOf(E);
    HandOff([&] { Main.ActionFailed(Message); });
  }
  HandOff([] { FormCheck->hide(); });
  if (!SourcesOk) {
    HandOff([&] { Install ? Main.OnInstallError(true) : Main.OnUninstallError(true); });
    return;
  }
  HandOff([&] {
    Main.SetProgLabel(Install ? QStringLiteral("Démarrage de l'installation...")
                              : QStringLiteral("Démarrage de la désinstallation..."));
    Main.UpdateUI();
  });
  Pause(200);
  // An input/output failure after the checks is logged, and the run goes on to its
  // error outcome instead of leaving the window in its progress view for ever.
  try {
    Install ? DR.Patch() : DR.UnPatch();
  } catch (const std::exception& E) {
    const QString Message = MessageOf(E);
    HandOff([&] { Main.ActionFailed(Message); });
  }
  const bool Failed = FormLog->ErrorsCount() != 0;
  HandOff([&] {
    if (Install)
      Failed ? Main.OnInstallError(false) : Main.OnInstallSuccess();
    else
      Failed ? Main.OnUninstallError(false) : Main.OnUninstallSuccess();
  });
}
