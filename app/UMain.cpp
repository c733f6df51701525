#include "app/UMain.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "app/UCheck.h"
#include "app/ZArchiveStart.h"
#include "app/ZHandOff.h"
#include "app/ZRunDialogs.h"
#include "app/ZSettings.h"
#include "log/ULog.h"
#include "platform/ZProcess.h"
#include "ui/ZAccessible.h"
#include "ui/ZDialogs.h"
#include "ui/ZFolderDialog.h"
#include "ui/ZWindows.h"

TFormMain* FormMain = nullptr;
TFormCheck* FormCheck = nullptr;
TFormLog* FormLog = nullptr;

void DestroyProgramWindows() {
  delete FormLog;
  delete FormCheck;
  delete FormMain;
  FormLog = nullptr;
  FormCheck = nullptr;
  FormMain = nullptr;
}

namespace {

// The application's own window of the forced end: its close request closes the
// main window and is itself refused, so the forced close then ends the process.
class TZApplicationWindow : public QWidget {
 protected:
  void closeEvent(QCloseEvent* Event) override {
    if (FormMain) FormMain->close();
    Event->ignore();
  }
};

}  // namespace

// --- creation

TFormMain::TFormMain(TZSessionOptions Options, QWidget* Parent)
    : QWidget(Parent), TZMainControls(CreateMainControls(this)), FProgramDir(Options.ProgramDir) {
  WireControls();
  CreateSession(std::move(Options));
}

TFormMain::~TFormMain() = default;

void TFormMain::WireControls() {
  LblCopyright->installEventFilter(this);
  connect(BtnInstall, &QPushButton::clicked, this, [this] { BtnInstallClick(); });
  connect(BtnUninstall, &QPushButton::clicked, this, [this] { BtnUninstallClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(BtnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
  // For screen readers the path is a button (it opens the editing), the copyright line
  // a link.
  ExposeAsControl(LblInstallDirPath, QAccessible::Button, [this] { FDirEdit.LabelClick(); });
  ExposeAsControl(LblCopyright, QAccessible::Link, [this] { LblCopyrightClick(); });
  // Editing ends nothing in the progress view or while an action runs.
  FDirEdit.CanEdit() = [this] { return !FUIMode && !FActionRunning && !FClosing; };
  FDirEdit.OnEdited() = [this](const QString&) {
    RunAction(TZAction::GamePathEdited);
    FocusOfferedCommand();
    // A press that ended the editing reaches its button only now.
    QTimer::singleShot(0, this, [this] { FinishPressAfterRecheck(); });
  };
}

// The session's report writes into the log window and refreshes this window, on the
// user-interface thread through the hand-off.
void TFormMain::CreateSession(TZSessionOptions Options) {
  TZReportSink& Sink = *this;
  FSession = std::make_unique<TZSetupSession>(FActionEvents, Sink, UIHandOff(), std::move(Options));
}

// --- showing and closing

void TFormMain::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  FormShow();
}

void TFormMain::FormShow() {
  if (!FFirstStart) return;
  RunAction(TZAction::FirstStartCheck);
  if (const QScreen* Screen = screen())
    move(Screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  FocusOfferedCommand();
}

void TFormMain::FocusOfferedCommand() {
  if (FUIMode || FClosing) return;
  for (QPushButton* Command : {BtnInstall, BtnUninstall})
    if (Command->isEnabled()) return Command->setFocus(Qt::TabFocusReason);
  LblInstallDirPath->setFocus(Qt::TabFocusReason);
}

void TFormMain::keyPressEvent(QKeyEvent* Event) {
  const int Key = Event->key();
  if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && Event->modifiers() == Qt::NoModifier) {
    auto* Focused = qobject_cast<QPushButton*>(focusWidget());
    for (QPushButton* Button : {Focused, BtnInstall, BtnUninstall})
      if (Button && Button->isEnabled() && Button->isVisible()) {
        Button->click();
        return Event->accept();
      }
  }
  QWidget::keyPressEvent(Event);
}

void TFormMain::closeEvent(QCloseEvent* Event) {
  if (!FormCloseQuery()) {
    Event->ignore();
    // The close box during an installation or a removal offers to stop it (the program
    // itself asks to close only once the walk is over).
    if (BtnCancel->isVisible()) BtnCancelClick();
    return;
  }
  // From here on no action may start: they all use the session that closing releases.
  FClosing = true;
  FormClose();
  Event->accept();
  // The main window's end is the program's end (the hidden log window must not keep
  // the loop running).
  RequestTerminate();
}

// Also refused while an action runs: it uses the game patcher that closing releases.
bool TFormMain::FormCloseQuery() { return !FUIMode && !FActionRunning; }

void TFormMain::FormClose() { FSession.reset(); }

// --- views

void TFormMain::UpdateUI() {
  if (FUIMode)
    UpdateProgressUI();
  else
    UpdateInstallDirUI();
}

void TFormMain::UpdateInstallDirUI() {
  ShowGameState(FSession ? FSession->GameState() : TZGameDirState::NoFolder,
                FSession ? FSession->InstalledState() : TZInstalledState{});
}

void TFormMain::ShowGameState(TZGameDirState State, const TZInstalledState& Installed) {
  const bool Valid = State == TZGameDirState::Valid;
  QFont PathFont = LblInstallDirPath->font();
  PathFont.setItalic(DRInstallDirPath().isEmpty());  // the hint, not a folder
  LblInstallDirPath->setFont(PathFont);
  LblInstallDirPath->setText(PathLabelText(DRInstallDirPath(), LblInstallDirPath->fontMetrics(),
                                           LblInstallDirPath->contentsRect().width() - 2));
  LblInstallDirPath->adjustSize();
  LblInstallDirPath->setToolTip(DRInstallDirPath());
  LblInstallDirPath->setAccessibleDescription(
      DRInstallDirPath().isEmpty() ? LblInstallDirPath->text() : DRInstallDirPath());
  ShowStatus(*this, State, Installed);
  if (const int Other = FSession ? OtherSteamGame(FSession->SteamGame(), FSession->GameDir()) : -1;
      Other >= 0) {
    const QString Also = QStringLiteral(
                             "Duskreach se trouve aussi dans %1 : « Parcourir… » s'y "
                             "ouvre.")
                             .arg(SteamGameDirText(FSession->SteamGame(), Other));
    const QString Hint = LblDirStatus->toolTip();
    LblDirStatus->setToolTip(Hint.isEmpty() ? Also : Hint + u'\n' + Also);
  }
  // Both where both make sense: a folder partly installed can be completed or removed,
  // another version installed replaced or removed.
  BtnInstall->setText(Caption(Valid && Installed.Upgrade ? KCaptionUpgrade : KCaptionInstall));
  SetCommandState(BtnInstall, Valid && Installed.CanInstall);
  SetCommandState(BtnUninstall, Valid && Installed.CanUninstall);
}

void TFormMain::UpdateProgressUI() {
  if (!FSession) return;
  const TZReport& Report = FSession->Report();
  const QString& Label = Report.ProgLabel();
  // The label shows a shortened text for long names; the tool tip holds the whole
  // one, so this compares like with like and skips the relayout when nothing changed.
  if (LblProgressInfo->toolTip() != Label || LblProgressInfo->text().isEmpty() != Label.isEmpty()) {
    LblProgressInfo->setText(ShortenedProgressText(Label));
    LblProgressInfo->adjustSize();
    LblProgressInfo->setToolTip(Label);
    PBMain->setAccessibleDescription(Label);
  }
  if (PBMain->value() != Report.CurProgress()) PBMain->setValue(Report.CurProgress());
  if (PBMain->maximum() != Report.TotProgress()) PBMain->setMaximum(Report.TotProgress());
  const int Overall =
      Report.WalkTotal() > 0 ? int(Report.WalkDone() * 1000 / Report.WalkTotal()) : 0;
  if (PBOverall->value() != Overall) {
    PBOverall->setValue(Overall);
    PBOverall->setAccessibleDescription(QStringLiteral("%1 %").arg(Overall / 10));
  }
}

void TFormMain::SwitchUIMode() {
  const bool ToProgress = !FUIMode;
  LblInstallDirInfo->setVisible(!ToProgress);
  LblInstallDirPath->setVisible(!ToProgress);
  EditInstallDirPath->hide();
  ImgDRStatusYes->setVisible(!ToProgress && DRInstallDirValid());
  ImgDRStatusNo->setVisible(!ToProgress && !DRInstallDirValid());
  LblDirStatus->setVisible(!ToProgress);
  LblProgressInfo->setVisible(ToProgress);
  PBMain->setVisible(ToProgress);
  PBOverall->setVisible(ToProgress);
  BtnBrowse->setVisible(!ToProgress);
  FUIMode = ToProgress;
}

// --- commands

void TFormMain::BtnInstallClick() {
  if (FSession && FSession->CanInstall()) StartSetup(TZAction::StartInstall);
}

void TFormMain::BtnUninstallClick() {
  if (FSession && FSession->CanUninstall()) StartSetup(TZAction::StartUninstall);
}

void TFormMain::BtnCancelClick() {
  if (!FSession || FAskingStop || !BtnCancel->isVisible() || FSession->Patcher().StopRequested())
    return;
  FAskingStop = true;
  const bool Stop = AskStopWalk(FSetupInstall);
  FAskingStop = false;
  // The walk may have ended while the question was open: then there is nothing to stop.
  if (!Stop || !FSession || !BtnCancel->isVisible()) return;
  FSession->RequestStop();
  BtnCancel->setEnabled(false);
}

void TFormMain::ShowWalkRunning(bool Running) {
  BtnCancel->setEnabled(Running);
  BtnCancel->setVisible(Running);
  // Where Return, Space and the keyboard's focus frame are during the walk.
  if (Running) BtnCancel->setFocus(Qt::TabFocusReason);
}

void TFormMain::StartSetup(TZAction Action) {
  if (FActionRunning) return;
  FSetupInstall = Action == TZAction::StartInstall;
  SwitchUIMode();
  // Both disabled, and so both plain: the bold caption marks the button on offer.
  SetCommandState(BtnInstall, false);
  SetCommandState(BtnUninstall, false);
  RunAction(Action);
}

// A press on a command button that ended the editing reached the button after the
// re-check; a release made while the re-check held the window disabled was lost. The
// click then acts now, once, if the button is still enabled (else it is dropped); the
// button is drawn released either way. A button still held waits for its release.
void TFormMain::FinishPressAfterRecheck() {
  for (QPushButton* Button : {BtnInstall, BtnUninstall}) {
    if (!Button->isDown() || (QGuiApplication::mouseButtons() & Qt::LeftButton)) continue;
    Button->setDown(false);
    if (Button->isEnabled() && !FActionRunning && !FClosing) Button->click();
  }
}

// --- the copyright label

bool TFormMain::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == LblCopyright) {
    const QEvent::Type Type = Event->type();
    if (Type == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
      LblCopyrightClick();
    if (Type == QEvent::KeyPress) {
      const int Key = static_cast<QKeyEvent*>(Event)->key();
      if (Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Space) {
        LblCopyrightClick();
        return true;
      }
    }
    if (Type == QEvent::Enter) LblCopyrightMouseEnter();
    if (Type == QEvent::Leave) LblCopyrightMouseLeave();
  }
  return QWidget::eventFilter(Watched, Event);
}

void TFormMain::LblCopyrightMouseEnter() { setCursor(Qt::PointingHandCursor); }
void TFormMain::LblCopyrightMouseLeave() { setCursor(Qt::ArrowCursor); }

void TFormMain::LblCopyrightClick() {
  QDesktopServices::openUrl(QUrl(QString::fromUtf16(KWebPageAddress)));
}

// --- choosing the folder with the system's dialog

void TFormMain::BtnBrowseClick() {
  if (FUIMode || FActionRunning || FClosing) return;
  // Where the game is in two Steams, the dialog opens on the one not in use.
  const int Other = FSession ? OtherSteamGame(FSession->SteamGame(), FSession->GameDir()) : -1;
  const QString Start = Other >= 0
                            ? SteamGameDirOf(FSession->SteamGame().Folders[std::size_t(Other)])
                        : DRInstallDirPath().isEmpty() ? QDir::homePath()
                                                       : DRInstallDirPath();
  const QString Folder = ChooseFolder(this, QStringLiteral("Dossier de Duskreach"), Start);
  if (!Folder.isEmpty()) FDirEdit.Choose(Folder);
}

// --- actions

void TFormMain::RunAction(TZAction Action) {
  if (FActionRunning || FClosing || !FSession) return;  // one action at a time
  FActionRunning = true;
  setProperty("ZeltActionRunning", true);
  TFormThread::Run(Action, *this);
  setProperty("ZeltActionRunning", false);
  FActionRunning = false;
  // Ending the loops ends every nested one at once too, so it waits for the action.
  if (FTerminateRequested && FEventTerminate) FEventTerminate();
}

// --- what the actions ask of the windows

bool TFormMain::TakeFirstStart() {
  const bool First = FFirstStart;
  FFirstStart = false;
  return First;
}

void TFormMain::ShowCheck(const QString& Text) {
  FormCheck->SetText(Text);
  FormCheck->show();
}

void TFormMain::HideCheck() { FormCheck->hide(); }

void TFormMain::ShowCheckProgress(qint64 Done, qint64 Total) {
  FormCheck->SetProgress(Done, Total);
}

void TFormMain::ShowGameDir(const QString& Shown) {
  FDirEdit.SetShown(Shown);
  UpdateUI();
}

void TFormMain::StartFailed(const TZStartResult& Result) {
  if (!Result.Failure.isEmpty()) StartupFailed(Result.Failure);
  // No data folder where the program looked for it by itself: a program opened inside
  // its zip archive needs the whole archive unpacked, which the folders searched (a
  // temporary one) would not tell the player.
  if (Result.Error == ZDRPError::ListNotFound && !Result.Searched.isEmpty() &&
      StartedInsideArchive(FProgramDir))
    StartupFailed(UnpackArchiveFirstMessage());
  StartupFailed(RequirementsErrorText(Result.Error, Result.Filename, Result.Searched));
}

void TFormMain::ShowSteamMissing() { ::ShowSteamMissing(); }
void TFormMain::ShowRecovered(bool Install) { ::ShowRecovered(Install); }
bool TFormMain::AskWaitForFolder(const QString& GameDir) { return ::AskWaitForFolder(GameDir); }

void TFormMain::CloseOnBusyFolder() {
  FormCheck->close();
  FormCriticalClose();
}

void TFormMain::ShowOutcome(bool Install, TZOutcome Outcome) {
  switch (Outcome) {
    case TZOutcome::Success: return Install ? OnInstallSuccess() : OnUninstallSuccess();
    case TZOutcome::CorruptSources: return Install ? OnInstallError(true) : OnUninstallError(true);
    case TZOutcome::Stopped: ShowRunStopped(Install); return EndProgram();
    case TZOutcome::RemovedExceptKept:
      if (ShowRunKept(FSession ? FSession->LastWalkText(Install) : QString()))
        return FormLog->show();
      return EndProgram();
    default:
      // Errors logged; or a refusal, which the buttons never allow: the error outcome
      // then too, rather than a progress view that never ends.
      return Install ? OnInstallError(false) : OnUninstallError(false);
  }
}

// --- the report's sink

void TFormMain::WriteInfo(const QString& Line) { FormLog->WriteInfo(Line); }
void TFormMain::WriteError(const QString& Line) { FormLog->WriteError(Line); }
void TFormMain::Refresh() { UpdateUI(); }

// --- requirements error and outcome

void TFormMain::DRPatcherCheckRequirementsError(TZDRPatcherError Error, const QString& Filename) {
  StartupFailed(RequirementsErrorText(Error, Filename));
}

void TFormMain::StartupFailed(const QString& Message) {
  FormCheck->close();
  ShowStartFailure(Message);
  FormCriticalClose();
}

void TFormMain::FormCriticalClose() {
  FSession.reset();
  FActionRunning = false;  // the main window may close now: nothing uses the patcher
  static TZApplicationWindow* ApplicationWindow = new TZApplicationWindow;
  ForceCloseWindow(ApplicationWindow);
  // The forced close ends the process; it only returns when the window went away.
  EndOwnProcessNow(0);
}

void TFormMain::ShowOutcomeError(bool Install, bool Critical) {
  if (Critical) {
    ShowCorruptData(FSession ? FSession->BadSource() : QString());
  } else {
    const TZReport* Report = FSession ? &FSession->Report() : nullptr;
    if (ShowRunErrors(Install, FSession ? FSession->LastWalkText(Install) : QString(),
                      Report ? Report->FirstError() : QString(),
                      Report && Report->FirstErrorIsPermission()))
      return FormLog->show();
  }
  EndProgram();
}

void TFormMain::ShowOutcomeSuccess(bool Install) {
  ShowRunSuccess(Install, FSession ? FSession->LastUpgradeText() : QString());
  EndProgram();
}

void TFormMain::OnInstallError(bool Critical) { ShowOutcomeError(true, Critical); }
void TFormMain::OnUninstallError(bool Critical) { ShowOutcomeError(false, Critical); }
void TFormMain::OnInstallSuccess() { ShowOutcomeSuccess(true); }
void TFormMain::OnUninstallSuccess() { ShowOutcomeSuccess(false); }

void TFormMain::EndProgram() {
  close();
  RequestTerminate();
}

void TFormMain::RequestTerminate() {
  FTerminateRequested = true;
  if (!FActionRunning && FEventTerminate) FEventTerminate();
}
