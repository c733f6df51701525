// TFormMain: the installer's main window (single instance FormMain).
//
// Two views: the directory view (game folder, status mark, "Installer" and
// "Désinstaller") and the progress view (progress label and bar), shown from the start
// of an installation or removal to the end of the program. The window owns the setup
// session (the game patcher, the game folder and the report) for the program's whole
// life and releases it exactly once (FormClose or FormCriticalClose).
//
// Threads: everything here runs on the user-interface thread. The background actions
// (app/UThread.h) drive the session and hand their results to this window, the
// TZActionHost; the engine's events reach the log window and the progress view
// through the session's report, whose sink this window is and whose executor is the
// blocking hand-off (app/ZHandOff.h), so log lines and refreshes keep the order of the
// events.
#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/UThread.h"
#include "patcher/game/ZSetupSession.h"
#include "report/ZReport.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TFormCheck;
class TFormLog;
class TSZLabel;

class TFormMain : public QWidget, private TZActionHost, private TZReportSink {
  Q_OBJECT

 public:
  explicit TFormMain(QWidget* Parent = nullptr);
  ~TFormMain() override;

  bool FirstStart() const { return FFirstStart; }
  // Null once released (FormClose, FormCriticalClose).
  TZSetupSession* Session() const { return FSession.get(); }
  // The game folder as the path label shows it (the folder itself is the session's).
  const QString& DRInstallDirPath() const { return FDRInstallDirPath; }
  // What the session found in the game folder.
  bool DRInstallDirValid() const { return FSession && FSession->GameValid(); }
  bool DRInstallDirPatched() const { return FSession && FSession->GamePatched(); }
  // False: directory view; true: progress view.
  bool UIMode() const { return FUIMode; }

  // Refreshes the current view: the directory view from the session's findings, the
  // progress view from the report's figures.
  void UpdateUI();
  // The directory view for a folder with these findings.
  void ShowGameState(bool Valid, bool Patched);
  void SwitchUIMode();

  // Outcome handlers, called by the actions through the hand-off. Each ends the
  // program, or shows the log window after "Voir les logs".
  void OnInstallError(bool Critical);
  void OnUninstallError(bool Critical);
  void OnInstallSuccess();
  void OnUninstallSuccess();
  // A failed requirements check: the check window closes, the message, the forced end.
  [[noreturn]] void DRPatcherCheckRequirementsError(TZDRPatcherError Error,
                                                    const QString& Filename);
  // An unforeseen failure of the start-up check: the message, then the forced end.
  [[noreturn]] void StartupFailed(const QString& Message);
  // Releases the session and ends the process at once with exit code 0.
  [[noreturn]] void FormCriticalClose();

  // True once an outcome asked the program to end; carried out by RunAction when
  // the action thread has ended (or by the program entry before its message loop).
  bool TerminateRequested() const { return FTerminateRequested; }
  // Asks the program to end: at once, or when the running action has ended.
  void RequestTerminate();

  // What ending the program does: QCoreApplication::exit(0) unless replaced (the
  // in-process tests record it instead, as it would end their later dialogs too).
  std::function<void()>& OnTerminate() { return FEventTerminate; }

  // The window's controls, for the program's tests.
  QLabel* BackgroundImage() const { return ImgBackground; }
  TSZLabel* InstallDirInfoLabel() const { return LblInstallDirInfo; }
  TSZLabel* InstallDirPathLabel() const { return LblInstallDirPath; }
  TSZLabel* ProgressInfoLabel() const { return LblProgressInfo; }
  TSZLabel* CopyrightLabel() const { return LblCopyright; }
  QLabel* StatusNoImage() const { return ImgDRStatusNo; }
  QLabel* StatusYesImage() const { return ImgDRStatusYes; }
  QPushButton* InstallButton() const { return BtnInstall; }
  QPushButton* UninstallButton() const { return BtnUninstall; }
  QLineEdit* InstallDirPathEdit() const { return EditInstallDirPath; }
  QProgressBar* ProgressBar() const { return PBMain; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Creation steps.
  void CreateControls();
  void SetTexts();
  void CreateSession();

  // The window's own handlers.
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void BtnInstallClick();
  void BtnUninstallClick();
  void LblInstallDirPathClick();
  bool EditInstallDirPathKeyDown(int Key);
  void EditInstallDirPathExit();
  void LblInstallDirPathMouseEnter();
  void LblInstallDirPathMouseLeave();
  void LblCopyrightMouseEnter();
  void LblCopyrightMouseLeave();
  void LblCopyrightClick();

  void UpdateInstallDirUI();
  void UpdateProgressUI();
  // Switches to the progress view and runs StartInstall or StartUninstall.
  void StartSetup(TZAction Action);
  // Starts the background action and returns once it has ended, handling window
  // messages and hand-offs meanwhile.
  void RunAction(TZAction Action);
  void ShowOutcomeError(const QString& Message, bool Critical);
  void ShowOutcomeSuccess(const QString& Message);
  // After an outcome: close (refused in the progress view), then end the program.
  void EndProgram();

  // TZActionHost: what the actions ask of the windows.
  TZSetupSession& SetupSession() override { return *FSession; }
  bool TakeFirstStart() override;
  QString EditedGameDir() const override { return FDRInstallDirPath; }
  void ShowCheck(const QString& Text) override;
  void HideCheck() override;
  void ShowGameDir(const QString& Shown) override;
  void StartFailed(const TZStartResult& Result) override;
  void ShowOutcome(bool Install, TZOutcome Outcome) override;

  // TZReportSink: the report's lines go to the log window, its refreshes here.
  void WriteInfo(const QString& Line) override;
  void WriteError(const QString& Line) override;
  void Refresh() override;

  bool FUIMode = false;
  bool FFirstStart = true;
  TZActionEvents FActionEvents{*this};
  std::unique_ptr<TZSetupSession> FSession;
  QString FDRInstallDirPath;
  bool FTerminateRequested = false;
  // exit(), not quit(): quit() asks every window to close first, and the main
  // window refuses in its progress view.
  std::function<void()> FEventTerminate = [] { QCoreApplication::exit(0); };
  bool FActionRunning = false;

  QLabel* ImgBackground = nullptr;
  TSZLabel* LblInstallDirInfo = nullptr;
  TSZLabel* LblCopyright = nullptr;
  TSZLabel* LblInstallDirPath = nullptr;
  QLabel* ImgDRStatusNo = nullptr;
  QLabel* ImgDRStatusYes = nullptr;
  TSZLabel* LblProgressInfo = nullptr;
  QPushButton* BtnInstall = nullptr;
  QPushButton* BtnUninstall = nullptr;
  QLineEdit* EditInstallDirPath = nullptr;
  QProgressBar* PBMain = nullptr;
};

// The program's three windows, created in this order by the program entry.
extern TFormMain* FormMain;
extern TFormCheck* FormCheck;
extern TFormLog* FormLog;

// What the labels show: a game folder of 40 characters or more becomes its first 36
// and "..."; a progress text of more than 46 becomes its first 30, "..." and its last 13.
QString ShortenedDirPath(const QString& Path);
QString ShortenedProgressText(const QString& Text);
