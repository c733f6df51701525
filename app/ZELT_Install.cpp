// The installer's entry: the application, its three windows, the message loop.
#include <QApplication>
#include <QIcon>
#include <cstdio>

#include "app/UCheck.h"
#include "app/UMain.h"
#include "app/ZQtTranslations.h"
#include "app/ZSettings.h"
#include "app/ZTestAnswers.h"
#include "app/ZTestGameVersion.h"
#include "log/ULog.h"
#include "platform/ZDisplay.h"
#include "platform/ZProcess.h"
#include "ui/ZDialogs.h"
#include "ui/ZFonts.h"

namespace {

// The program's three windows, deleted before the application they belong to (Qt's
// platform code must not be torn down under live windows: under Wine the end of the
// program then crashed now and then).
struct TZWindows {
  TZWindows() = default;
  TZWindows(const TZWindows&) = delete;
  TZWindows& operator=(const TZWindows&) = delete;
  ~TZWindows() { DestroyProgramWindows(); }
};

// No window can open: the player is told so on standard error.
void TellNoDisplay() {
  std::fprintf(stderr, "%s\n", QString::fromUtf16(KNoDisplayMessage).toUtf8().constData());
  std::fflush(stderr);
}

QtMessageHandler PreviousMessages = nullptr;

// While the application is made. Qt ends the process after a fatal message, which there
// comes from a window system that would not open after all (a display that refuses
// the connection, a platform plugin that cannot load): Qt's own line, then the
// player's, and the end with 1 instead of an abort.
void StartMessages(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (Type != QtFatalMsg) {
    if (PreviousMessages)
      PreviousMessages(Type, Context, Text);
    else
      std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(Type, Context, Text)));
    return;
  }
  std::fprintf(stderr, "%s\n", qUtf8Printable(Text));
  TellNoDisplay();
  EndOwnProcessNow(1);
}

int Run(int argc, char** argv) {
  PreviousMessages = qInstallMessageHandler(StartMessages);
  QApplication App(argc, argv);
  qInstallMessageHandler(PreviousMessages);
  const TZWindows Windows;
  // The task-bar button belongs to the main window: Qt has no hidden application
  // window to own it.
  // The title as the application's name only: a display name would be appended to
  // every window title by the X11 and Wayland platforms ("Logs — Duskreach ...").
  App.setApplicationName(QString::fromUtf16(KApplicationTitle));
  App.setWindowIcon(QIcon(QStringLiteral(":/res/icon.png")));
  UseProgramFontForEveryWindow();
  // Qt's own texts (the edit box's menu, the save dialog) in French too.
  LoadQtTranslations(QCoreApplication::applicationDirPath());
  TZTestAnswers::InstallFromEnvironment();

  TZSessionOptions Options;
  // The data folder may lie beside the program when it is started from elsewhere.
  Options.ProgramDir = QCoreApplication::applicationDirPath();
  Options.ProgramVersion = QStringLiteral("ZELT_Install ") + QString::fromUtf16(KProgramVersion);
  const TZProgramGameVersion Game = ProgramGameVersion();
  if (!Game.Error.isEmpty()) {
    CustomMessageDlg(Game.Error, TZMsgDlgType::Error, MsgDlgButtons({TZMsgDlgBtn::OK}),
                     {QStringLiteral("OK")});
    return 0;
  }
  Options.GameVersion = Game.Version;

  FormMain = new TFormMain(std::move(Options));
  FormCheck = new TFormCheck(FormMain);
  FormLog = new TFormLog(FormMain);
  FormLog->OnTerminate() = [] { FormMain->RequestTerminate(); };
  if (!Game.TestManifest.isEmpty()) {
    std::fprintf(stderr, "[test] game version from %s\n", qPrintable(Game.TestManifest));
    FormMain->setWindowTitle(FormMain->windowTitle() + TestManifestTitleMark());
  }

  FormMain->show();
  // An outcome may already have asked for the end while the first showing ran.
  if (FormMain->TerminateRequested()) return 0;
  const int Code = App.exec();
  return Code;
}

}  // namespace

// The application is gone once Run returns; what is left is ending the process.
int main(int argc, char** argv) {
  // Checked before the application is made: Qt would abort inside its constructor.
  const TZDisplayPlan Display = PlanDisplay(DisplayHere());
  if (!Display.CanStart) {
    TellNoDisplay();
    EndProcess(1);
  }
  if (Display.Platforms) qputenv("QT_QPA_PLATFORM", *Display.Platforms);
  EndProcess(Run(argc, argv));
}
