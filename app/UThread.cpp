#include "app/UThread.h"

#include <QCoreApplication>

#include "app/ZHandOff.h"

namespace {

template <typename TWork>
void HandOff(TWork&& Work) {
  UIHandOff().Run(std::forward<TWork>(Work));
}

void Pause(int Milliseconds) { QThread::msleep(Milliseconds); }

const char16_t* CheckText(TZCheckStep Step) {
  switch (Step) {
    case TZCheckStep::LocalFiles: return u"Validation des fichiers locaux...";
    case TZCheckStep::GameVersion: return u"Validation de la version du jeu...";
    case TZCheckStep::GameFiles: return u"Validation des fichiers du jeu...";
    case TZCheckStep::InstallFiles: return u"Validation des fichiers d'installation...";
    case TZCheckStep::UninstallFiles: return u"Validation des fichiers de désinstallation...";
  }
  return u"";
}

}  // namespace

// --- the session's steps

// The check window shows each check's text (showing it again while it is shown changes
// nothing); a pause follows, shorter after the first check of an action.
void TZActionEvents::CheckStep(TZCheckStep Step) {
  FShownPermille = -1;
  HandOff([&] { FHost.ShowCheck(QString::fromUtf16(CheckText(Step))); });
  const bool First = Step == TZCheckStep::LocalFiles || Step == TZCheckStep::InstallFiles ||
                     Step == TZCheckStep::UninstallFiles;
  Pause(First ? 100 : 200);
}

void TZActionEvents::CheckProgress(qint64 Done, qint64 Total) {
  const qint64 Permille = Total > 0 ? Done * 1000 / Total : 1000;
  if (Permille == FShownPermille) return;
  FShownPermille = Permille;
  UIHandOff().Post([this, Done, Total] { FHost.ShowCheckProgress(Done, Total); });
}

void TZActionEvents::WalkStarting(bool Install) {
  HandOff([&] {
    FHost.HideCheck();
    FHost.ShowWalkRunning(true);
  });
  FHost.SetupSession().Report().ShowProgress(
      Install ? QStringLiteral("Démarrage de l'installation...")
              : QStringLiteral("Démarrage de la désinstallation..."));
  Pause(200);
}

// How long the window waits for a game folder held by another process before it asks
// again (milliseconds); it goes on as soon as the folder is free.
constexpr int KFolderWait = 10000;

int TZActionEvents::WaitForFolder(const QString& GameDir, int) {
  bool Wait = false;
  HandOff([&] { Wait = FHost.AskWaitForFolder(GameDir); });
  if (!Wait) return 0;
  HandOff([&] {
    FHost.ShowCheck(
        QStringLiteral("Attente de la fin de l'autre installation ou "
                       "désinstallation..."));
  });
  return KFolderWait;
}

// --- the thread

TFormThread::TFormThread(TZAction Action, TZActionHost& Host, std::shared_ptr<TZEnd> End)
    : FThrAction(Action), FHost(Host), FEnd(End) {
  // Deleted on the user-interface thread once the thread has finished (QThread's
  // destructor waits for a thread that is still finishing).
  connect(this, &QThread::finished, QCoreApplication::instance(), [this, End] {
    // The body stored Ended before it returned, so the flag is acquired here first:
    // Qt's event queue orders the body before this call too, but through a mutex that
    // ThreadSanitizer cannot see, and ServeUntil may hand this call out (while it
    // handles window messages) before it has read the flag itself.
    [[maybe_unused]] const bool BodyEnded = End->Ended.load(std::memory_order_acquire);
    Q_ASSERT(BodyEnded);
    delete this;
    End->Released.store(true);
  });
}

void TFormThread::run() {
  Execute();
  FEnd->Ended.store(true);
  UIHandOff().Wake();
}

void TFormThread::Run(TZAction Action, TZActionHost& Host) {
  auto End = std::make_shared<TZEnd>();
  auto* Thread = new TFormThread(Action, Host, End);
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
  switch (FThrAction) {
    case TZAction::FirstStartCheck: return FirstStartCheck();
    case TZAction::GamePathEdited: return GamePathEdited();
    case TZAction::StartInstall: return StartSetup(true);
    case TZAction::StartUninstall: return StartSetup(false);
  }
}

void TFormThread::FirstStartCheck() {
  if (!FHost.TakeFirstStart()) return;
  TZSetupSession& Session = FHost.SetupSession();
  const TZStartResult Started = Session.Start();
  if (Started.Busy) {
    HandOff([&] { FHost.CloseOnBusyFolder(); });  // ends the program
    requestInterruption();
    return;
  }
  if (Started.Fatal()) {
    HandOff([&] { FHost.StartFailed(Started); });  // ends the program
    requestInterruption();
    return;
  }
  if (!Started.Ok()) {
    // No Steam: the player types the folder; the window opens without one.
    HandOff([&] { FHost.HideCheck(); });
    HandOff([&] { FHost.ShowSteamMissing(); });
  }
  HandOff([&] { FHost.ShowGameDir(Session.GameDir()); });
  HandOff([&] { FHost.HideCheck(); });
  if (Session.Recovered()) HandOff([&] { FHost.ShowRecovered(Session.RecoveredInstall()); });
}

void TFormThread::GamePathEdited() {
  const QString Typed = FHost.EditedGameDir();
  TZSetupSession& Session = FHost.SetupSession();
  Session.ChangeGameDir(Typed);
  if (Session.GaveUpOnBusyFolder()) return HandOff([&] { FHost.CloseOnBusyFolder(); });
  HandOff([&] { FHost.ShowGameDir(Typed); });
  HandOff([&] { FHost.HideCheck(); });
  if (Session.Recovered()) HandOff([&] { FHost.ShowRecovered(Session.RecoveredInstall()); });
}

void TFormThread::StartSetup(bool Install) {
  TZSetupSession& Session = FHost.SetupSession();
  const TZOutcome Outcome = Install ? Session.Install() : Session.Uninstall();
  HandOff([&] {
    if (Outcome == TZOutcome::CorruptSources) FHost.HideCheck();
    FHost.ShowWalkRunning(false);
  });
  if (Outcome == TZOutcome::Busy) return HandOff([&] { FHost.CloseOnBusyFolder(); });
  HandOff([&] { FHost.ShowOutcome(Install, Outcome); });
}
