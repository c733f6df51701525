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
// hand-off (app/ZHandOff.h): log lines and refreshes are posted to this thread without
// the action waiting for them, in the order of the events; what waits for an answer
// (the dialogs) is run through it and waited for, after every line posted before.
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/UMainView.h"
#include "app/UThread.h"
#include "app/ZGameDirEdit.h"
#include "patcher/game/ZSetupSession.h"
#include "patcher/report/ZReport.h"
#include "ui/SZLabel.h"

class TFormCheck;
class TFormLog;

class TFormMain : public QWidget,
                  private TZMainControls,
                  private TZActionHost,
                  private TZReportSink {
  Q_OBJECT

 public:
  // Options: the session's (the program passes its own folder and the game version).
  explicit TFormMain(TZSessionOptions Options = {}, QWidget* Parent = nullptr);
  ~TFormMain() override;

  bool FirstStart() const { return FFirstStart; }
  // Null once released (FormClose, FormCriticalClose).
  TZSetupSession* Session() const { return FSession.get(); }
  // The game folder as the path label shows it (the folder itself is the session's).
  const QString& DRInstallDirPath() const { return FDirEdit.Shown(); }
  // What the session found in the game folder.
  bool DRInstallDirValid() const { return FSession && FSession->GameValid(); }
  bool DRInstallDirPatched() const { return FSession && FSession->GamePatched(); }
  // False: directory view; true: progress view.
  bool UIMode() const { return FUIMode; }

  // Refreshes the current view: the directory view from the session's findings, the
  // progress view from the report's figures.
  void UpdateUI();
  // The directory view for a folder with these findings.
  void ShowGameState(TZGameDirState State, const TZInstalledState& Installed);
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
  QPushButton* BrowseButton() const { return BtnBrowse; }
  QLineEdit* InstallDirPathEdit() const { return EditInstallDirPath; }
  QProgressBar* ProgressBar() const { return PBMain; }
  QProgressBar* OverallProgressBar() const { return PBOverall; }
  TSZLabel* DirStatusLabel() const { return LblDirStatus; }
  QPushButton* CancelButton() const { return BtnCancel; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  // Return presses the focused button, else the command on offer (the default button).
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Creation steps: the controls (app/UMainView.h), what they do, the session.
  void WireControls();
  void CreateSession(TZSessionOptions Options);

  // The window's own handlers.
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void BtnInstallClick();
  void BtnUninstallClick();
  // "Annuler" and the close box while an installation or a removal runs: asks once
  // whether to stop it; yes: the walk stops and undoes itself.
  void BtnCancelClick();
  void LblCopyrightMouseEnter();
  void LblCopyrightMouseLeave();
  void LblCopyrightClick();
  void BtnBrowseClick();
  // The keyboard focus on the command on offer, else on the path (drawn as the
  // keyboard's focus: the player sees where Return and Space go).
  void FocusOfferedCommand();

  void FinishPressAfterRecheck();
  void UpdateInstallDirUI();
  void UpdateProgressUI();
  // Switches to the progress view and runs StartInstall or StartUninstall.
  void StartSetup(TZAction Action);
  // Starts the background action and returns once it has ended, handling window
  // messages and hand-offs meanwhile.
  void RunAction(TZAction Action);
  void ShowOutcomeError(bool Install, bool Critical);
  void ShowOutcomeSuccess(bool Install);
  // After an outcome: close (refused in the progress view), then end the program.
  void EndProgram();

  // TZActionHost: what the actions ask of the windows.
  TZSetupSession& SetupSession() override { return *FSession; }
  bool TakeFirstStart() override;
  QString EditedGameDir() const override { return FDirEdit.Shown(); }
  void ShowCheck(const QString& Text) override;
  void HideCheck() override;
  void ShowCheckProgress(qint64 Done, qint64 Total) override;
  void ShowGameDir(const QString& Shown) override;
  void StartFailed(const TZStartResult& Result) override;
  void ShowSteamMissing() override;
  void ShowRecovered(bool Install) override;
  bool AskWaitForFolder(const QString& GameDir) override;
  void CloseOnBusyFolder() override;
  void ShowOutcome(bool Install, TZOutcome Outcome) override;
  void ShowWalkRunning(bool Running) override;

  // TZReportSink: the report's lines go to the log window, its refreshes here.
  void WriteInfo(const QString& Line) override;
  void WriteError(const QString& Line) override;
  void Refresh() override;

  // The program's own folder (the session's ProgramDir): a start without data may be a
  // start from inside the zip archive (app/ZArchiveStart.h).
  QString FProgramDir;
  bool FUIMode = false;
  bool FFirstStart = true;
  TZActionEvents FActionEvents{*this};
  // The installation (true) or removal under way, once its action has started.
  bool FSetupInstall = false;
  bool FAskingStop = false;
  std::unique_ptr<TZSetupSession> FSession;
  // Editing the folder in place of the path label (the edit box and its handlers).
  TZGameDirEdit FDirEdit{
      this, LblInstallDirPath, EditInstallDirPath, {ImgBackground, LblInstallDirInfo}};
  bool FTerminateRequested = false;
  // exit(), not quit(): quit() asks every window to close first, and the main
  // window refuses in its progress view.
  std::function<void()> FEventTerminate = [] { QCoreApplication::exit(0); };
  bool FActionRunning = false;
  // Set once a close was accepted: nothing may start any more.
  bool FClosing = false;
};

// The program's three windows, created in this order by the program entry.
extern TFormMain* FormMain;
extern TFormCheck* FormCheck;
extern TFormLog* FormLog;

// Deletes the three windows (the log, the check, the main window) and clears their
// pointers.
void DestroyProgramWindows();
