// The installer's entry: the application, its three windows, the message loop.
#include <QApplication>
#include <QIcon>

#include "app/UCheck.h"
#include "app/UMain.h"
#include "app/ZSettings.h"
#include "app/ZTestAnswers.h"
#include "log/ULog.h"
#include "platform/ZProcess.h"

namespace {

int Run(int argc, char** argv) {
  QApplication App(argc, argv);
  // The task-bar button belongs to the main window: Qt has no hidden application
  // window to own it.
  // The title as the application's name only: a display name would be appended to
  // every window title by the X11 and Wayland platforms ("Logs — Duskreach ...").
  App.setApplicationName(QString::fromUtf16(KApplicationTitle));
  App.setWindowIcon(QIcon(QStringLiteral(":/res/icon.png")));
  TZTestAnswers::InstallFromEnvironment();

  FormMain = new TFormMain;
  FormCheck = new TFormCheck(FormMain);
  FormLog = new TFormLog(FormMain);
  FormLog->OnTerminate() = [] { FormMain->RequestTerminate(); };

  FormMain->show();
  // An outcome may already have asked for the end while the first showing ran.
  if (FormMain->TerminateRequested()) return 0;
  const int Code = App.exec();
  return Code;
}

}  // namespace

// The application is gone once Run returns; what is left is ending the process.
int main(int argc, char** argv) { EndProcess(Run(argc, argv)); }
