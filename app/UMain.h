// TFormMain: the installer's main window (single instance FormMain).
//
// Two views: the directory view (game folder, status mark, "Installer" and
// "Désinstaller") and the progress view (progress label and bar), shown from the start
// of an installation or removal to the end of the program. The window owns the game
// patcher for the program's whole life and releases it exactly once (FormClose or
// FormCriticalClose).
//
// Threads: everything here runs on the user-interface thread. The background actions
// (app/UThread.h) write the Dir... fields directly, then hand off UpdateUI; the
// engine's events reach the TextPatcher... handlers through the blocking hand-off
// (app/ZHandOff.h), so log lines and refreshes keep the order of the events.
#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <functional>
#include <memory>

#include "patcher/game/ZDRPatcher.h"
#include "report/ZReport.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TFormCheck;
class TFormLog;
class TSZLabel;

class TFormMain : public QWidget, private TZReportSink {
  Q_OBJECT

 public:
  explicit TFormMain(QWidget* Parent = nullptr);
  ~TFormMain() override;

  bool FirstStart() const { return FFirstStart; }
  void SetFirstStart(bool Value) { FFirstStart = Value; }
  // Null once released (FormClose, FormCriticalClose).
  TZDRPatcher* DRPatcher() const { return FDRPatcher.get(); }
  const QString& DRInstallDirPath() const { return FDRInstallDirPath; }
  void SetDRInstallDirPath(const QString& Value) { FDRInstallDirPath = Value; }
  bool DRInstallDirValid() const { return FDRInstallDirValid; }
  void SetDRInstallDirValid(bool Value) { FDRInstallDirValid = Value; }
  bool DRInstallDirPatched() const { return FDRInstallDirPatched; }
  void SetDRInstallDirPatched(bool Value) { FDRInstallDirPatched = Value; }
  const QString& ProgLabel() const { return FProgLabel; }
  void SetProgLabel(const QString& Value) { FProgLabel = Value; }
  qint32 CurProgress() const { return FCurProgress; }
  qint32 TotProgress() const { return FTotProgress; }
  // False: directory view; true: progress view.
  bool UIMode() const { return FUIMode; }

  // Refreshes the current view from the fields.
  void UpdateUI();
  void SwitchUIMode();

  // Outcome handlers, called by the actions through the hand-off. Each ends the
  // program, or shows the log window after "Voir les logs".
  void OnInstallError(bool Critical);
  void OnUninstallError(bool Critical);
  void OnInstallSuccess();
  void OnUninstallSuccess();
  // Releases the game patcher and ends the process at once with exit code 0.
  [[noreturn]] void FormCriticalClose();

  // An unforeseen failure of the start-up check: the message, then the forced end.
  [[noreturn]] void StartupFailed(const QString& Message);
  // An unforeseen failure inside an action: two error lines in the log.
  void ActionFailed(const QString& Message);

  // True once an outcome asked the program to end; carried out by RunAction when
  // the action thread has ended (or by the program entry before its message loop).
  bool TerminateRequested() const { return FTerminateRequested; }
  // Asks the program to end: at once, or when the running action has ended.
  void RequestTerminate();

  // What ending the program does: QCoreApplication::exit(0) unless replaced (the
  // in-process tests record it instead, as it would end their later dialogs too).
  std::function<void()>& OnTerminate() { return FEventTerminate; }

  // The engine's event handlers (user-interface thread).
  void DRPatcherCheckRequirementsError(TZDRPatcherError Error, const QString& Filename);
  void TextPatcherCopyFileStart(const QString& SourceFile, const QString& DestFile);
  void TextPatcherCopyFileError(TZTextPatcherError Error, const QString& Filename);
  void TextPatcherCopyFileProgress(qint32 Current, qint32 Total);
  void TextPatcherCopyFileComplete();
  void TextPatcherPatchFileStart(const QString& PatchFile, const QString& FileToPatch);
  void TextPatcherPatchFileError(TZTextPatcherError Error, const QString& Filename,
                                 qint32 LineNumber);
  void TextPatcherPatchFileProgress(qint32 Current, qint32 Total);
  void TextPatcherPatchFileComplete();
  void TextPatcherDeleteFileStart(const QString& Filename);
  void TextPatcherDeleteFileError(TZTextPatcherError Error, const QString& Filename);
  void TextPatcherDeleteFileComplete();
  void TextPatcherReadPatchStart(const QString& PatchFile);
  void TextPatcherReadPatchError(TZTextPatcherError Error, const QString& Filename,
                                 qint32 LineNumber);
  void TextPatcherReadPatchProgress(qint32 Current, qint32 Total);
  void TextPatcherReadPatchComplete();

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
  void CreatePatcher();
  void WireEvents();
  void ResetFields();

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
  // Starts the background action and returns once it has ended, handling window
  // messages and hand-offs meanwhile.
  void RunAction(const QString& Action);
  void ShowOutcomeError(const QString& Message, bool Critical);
  void ShowOutcomeSuccess(const QString& Message);
  // After an outcome: close (refused in the progress view), then end the program.
  void EndProgram();

  // TZReportSink: the report's lines go to the log window, its refreshes here.
  void WriteInfo(const QString& Line) override;
  void WriteError(const QString& Line) override;
  void Refresh() override;

  bool FUIMode = false;
  bool FFirstStart = true;
  std::unique_ptr<TZDRPatcher> FDRPatcher;
  QString FDRInstallDirPath;
  bool FDRInstallDirValid = false;
  bool FDRInstallDirPatched = false;
  QString FProgLabel;
  qint32 FCurProgress = 0;
  qint32 FTotProgress = 0;
  // The progress state of the engine's events (label text, bar, the copy's
  // refresh counter of a copy).
  TZReport FReport{*this};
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
