#include "app/UMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include "app/UCheck.h"
#include "app/ZHandOff.h"
#include "app/ZSettings.h"
#include "log/ULog.h"
#include "platform/ZProcess.h"
#include "ui/SZLabel.h"
#include "ui/ZDialogs.h"
#include "ui/ZFonts.h"
#include "ui/ZWindows.h"

TFormMain* FormMain = nullptr;
TFormCheck* FormCheck = nullptr;
TFormLog* FormLog = nullptr;

namespace {

const QString KHintNo = QStringLiteral(
    "Le répertoire spécifié est invalide ou ne contient pas la bonne version de Duskreach (1.0)");
const QString KHintYes = QStringLiteral(
    "Le répertoire spécifié est valide et contient la bonne version de Duskreach (1.0)");

const QString KLocalFilesCorrupt = QStringLiteral(
    "Les fichiers locaux sont corrompus et/ou ont été modifiés et ne peuvent donc pas\n\rêtre "
    "utilisés pour des raisons de sécurité.\n\rVeuillez retélécharger l'archive présent sur notre "
    "site internet puis relancez le patcheur.\n\r\n\rFermeture du programme.");
const QString KInstallErrors = QStringLiteral(
    "Une ou plusieurs erreurs critiques se sont produites lors de l'installation.\n\rConsultez les "
    "logs pour plus d'informations.\n\r\n\rSi les erreurs persistent, essayez l'installation "
    "manuelle (voir le fichier \"lisez-moi.txt\").");
const QString KUninstallErrors = QStringLiteral(
    "Une ou plusieurs erreurs critiques se sont produites lors de la désinstallation.\n\rConsultez "
    "les logs pour plus d'informations.\n\r\n\rSi les erreurs persistent, essayez la "
    "désinstallation manuelle (voir le fichier \"lisez-moi.txt\").");
const QString KVisitUs = QStringLiteral(
    "\n\r\n\rN'oubliez pas de visiter régulièrement notre site web pour d'éventuelles mises à "
    "jour :\n\r");

// The button that stays enabled is marked by a bold, underlined caption.
void SetCommandState(QPushButton* Button, bool Enabled) {
  Button->setEnabled(Enabled);
  QFont Font = Button->font();
  Font.setBold(Enabled);
  Font.setUnderline(Enabled);
  Button->setFont(Font);
}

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

QString ShortenedDirPath(const QString& Path) {
  return Path.size() >= 40 ? Path.left(36) + QStringLiteral("...") : Path;
}

QString ShortenedProgressText(const QString& Text) {
  return Text.size() > 46 ? Text.left(30) + QStringLiteral("...") + Text.right(13) : Text;
}

// --- creation

TFormMain::TFormMain(QWidget* Parent) : QWidget(Parent) {
  CreateControls();
  SetTexts();
  CreateSession();
}

TFormMain::~TFormMain() = default;

void TFormMain::CreateControls() {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(505, 303);
  setFont(ProgramFont(11));
  setWindowIcon(QIcon(QStringLiteral(":/res/icon.png")));

  auto Picture = [this](const char* Resource, int X, int Y, int W, int H) {
    auto* Img = new QLabel(this);
    Img->setPixmap(QPixmap(QString::fromLatin1(Resource)));
    Img->setGeometry(X, Y, W, H);
    return Img;
  };
  auto Label = [this](int X, int Y, const QColor& Color, const QFont& Font) {
    auto* Lbl = new TSZLabel(this);
    Lbl->move(X, Y);
    Lbl->SetColor(Color);
    QPalette Palette = Lbl->palette();
    Palette.setColor(QPalette::WindowText, Color);
    Lbl->setPalette(Palette);
    Lbl->setFont(Font);
    Lbl->installEventFilter(this);
    return Lbl;
  };
  const QColor Silver(192, 192, 192);
  const QColor GrayText(109, 109, 109);

  ImgBackground = Picture(":/res/background.jpg", 0, 0, 506, 310);
  ImgBackground->installEventFilter(this);
  QFont InfoFont = ProgramFont(14);
  InfoFont.setUnderline(true);
  InfoFont.setStyleStrategy(QFont::PreferAntialias);
  LblInstallDirInfo = Label(208, 89, Qt::white, InfoFont);
  LblCopyright = Label(385, 285, GrayText, ProgramFont(11));
  LblInstallDirPath = Label(209, 117, Silver, ProgramFont(12));
  ImgDRStatusNo = Picture(":/res/status_no.png", 178, 112, 24, 24);
  ImgDRStatusNo->hide();
  ImgDRStatusYes = Picture(":/res/status_yes.png", 178, 112, 24, 24);
  LblProgressInfo = Label(208, 89, Silver, ProgramFont(13));
  LblProgressInfo->setAutoFillBackground(true);
  QPalette Progress = LblProgressInfo->palette();
  Progress.setColor(QPalette::Window, GrayText);
  LblProgressInfo->setPalette(Progress);
  LblProgressInfo->hide();

  BtnInstall = new QPushButton(this);
  BtnInstall->setGeometry(208, 152, 257, 33);
  BtnInstall->setFont(ProgramFont(16));
  BtnInstall->setEnabled(false);
  connect(BtnInstall, &QPushButton::clicked, this, [this] { BtnInstallClick(); });
  BtnUninstall = new QPushButton(this);
  BtnUninstall->setGeometry(208, 193, 257, 33);
  BtnUninstall->setEnabled(false);
  connect(BtnUninstall, &QPushButton::clicked, this, [this] { BtnUninstallClick(); });

  EditInstallDirPath = new QLineEdit(this);
  EditInstallDirPath->setGeometry(208, 114, 257, 22);
  QFont EditFont = ProgramFont(12);
  EditFont.setStyleStrategy(QFont::NoAntialias);
  EditInstallDirPath->setFont(EditFont);
  EditInstallDirPath->installEventFilter(this);
  EditInstallDirPath->hide();

  PBMain = new QProgressBar(this);
  PBMain->setGeometry(208, 117, 257, 14);
  PBMain->setRange(0, 0);
  PBMain->setTextVisible(false);
  PBMain->hide();

  setTabOrder(BtnInstall, BtnUninstall);
  setTabOrder(BtnUninstall, EditInstallDirPath);
  setTabOrder(EditInstallDirPath, PBMain);
}

void TFormMain::SetTexts() {
  setWindowTitle(QString::fromUtf16(KApplicationTitle));
  BtnInstall->setText(QStringLiteral("Installer"));
  BtnUninstall->setText(QStringLiteral("Désinstaller"));
  ImgDRStatusNo->setToolTip(KHintNo);
  ImgDRStatusYes->setToolTip(KHintYes);
  LblCopyright->setText(QString::fromUtf16(KCopyrightLine));
  LblCopyright->adjustSize();
  LblInstallDirInfo->setText(QStringLiteral("Dossier d'installation de Duskreach :"));
  LblInstallDirInfo->adjustSize();
  LblInstallDirInfo->SetDisableTheme(true);
  LblInstallDirPath->SetDisableTheme(true);
  LblCopyright->SetDisableTheme(true);
}

// The session's report writes into the log window and refreshes this window, on the
// user-interface thread through the hand-off.
void TFormMain::CreateSession() {
  TZReportSink& Sink = *this;
  FSession = std::make_unique<TZSetupSession>(FActionEvents, Sink, UIHandOff());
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
}

void TFormMain::closeEvent(QCloseEvent* Event) {
  if (!FormCloseQuery()) {
    Event->ignore();
    return;
  }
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

void TFormMain::UpdateInstallDirUI() { ShowGameState(DRInstallDirValid(), DRInstallDirPatched()); }

void TFormMain::ShowGameState(bool Valid, bool Patched) {
  LblInstallDirPath->setText(ShortenedDirPath(FDRInstallDirPath));
  LblInstallDirPath->adjustSize();
  LblInstallDirPath->setToolTip(FDRInstallDirPath);
  ImgDRStatusNo->setVisible(!Valid);
  ImgDRStatusYes->setVisible(Valid);
  ImgDRStatusNo->setToolTip(KHintNo);
  ImgDRStatusYes->setToolTip(KHintYes);
  SetCommandState(BtnInstall, Valid && !Patched);
  SetCommandState(BtnUninstall, Valid && Patched);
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
  }
  if (PBMain->value() != Report.CurProgress()) PBMain->setValue(Report.CurProgress());
  if (PBMain->maximum() != Report.TotProgress()) PBMain->setMaximum(Report.TotProgress());
}

void TFormMain::SwitchUIMode() {
  const bool ToProgress = !FUIMode;
  LblInstallDirInfo->setVisible(!ToProgress);
  LblInstallDirPath->setVisible(!ToProgress);
  EditInstallDirPath->hide();
  ImgDRStatusYes->setVisible(!ToProgress && DRInstallDirValid());
  ImgDRStatusNo->setVisible(!ToProgress && !DRInstallDirValid());
  LblProgressInfo->setVisible(ToProgress);
  PBMain->setVisible(ToProgress);
  FUIMode = ToProgress;
}

// --- commands

void TFormMain::BtnInstallClick() {
  if (!DRInstallDirPatched()) StartSetup(TZAction::StartInstall);
}

void TFormMain::BtnUninstallClick() {
  if (DRInstallDirPatched()) StartSetup(TZAction::StartUninstall);
}

void TFormMain::StartSetup(TZAction Action) {
  if (FActionRunning) return;
  SwitchUIMode();
  BtnInstall->setEnabled(false);
  BtnUninstall->setEnabled(false);
  RunAction(Action);
}

// --- editing the game folder

bool TFormMain::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type Type = Event->type();
  const bool Click = Type == QEvent::MouseButtonRelease &&
                     static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton;
  if (Watched == EditInstallDirPath) {
    if (Type == QEvent::KeyPress)
      return EditInstallDirPathKeyDown(static_cast<QKeyEvent*>(Event)->key());
    if (Type == QEvent::FocusOut) EditInstallDirPathExit();
  } else if (Watched == ImgBackground || Watched == LblInstallDirInfo) {
    if (Click) EditInstallDirPathExit();
  } else if (Watched == LblInstallDirPath) {
    if (Click) LblInstallDirPathClick();
    if (Type == QEvent::Enter) LblInstallDirPathMouseEnter();
    if (Type == QEvent::Leave) LblInstallDirPathMouseLeave();
  } else if (Watched == LblCopyright) {
    if (Click) LblCopyrightClick();
    if (Type == QEvent::Enter) LblCopyrightMouseEnter();
    if (Type == QEvent::Leave) LblCopyrightMouseLeave();
  }
  return QWidget::eventFilter(Watched, Event);
}

void TFormMain::LblInstallDirPathClick() {
  if (FActionRunning) return;
  EditInstallDirPath->setText(FDRInstallDirPath);
  LblInstallDirPath->hide();
  EditInstallDirPath->show();
  EditInstallDirPath->setFocus(Qt::MouseFocusReason);
}

// Enter and Escape both end the editing; Escape keeps the typed text too.
bool TFormMain::EditInstallDirPathKeyDown(int Key) {
  if (Key != Qt::Key_Return && Key != Qt::Key_Enter && Key != Qt::Key_Escape) return false;
  EditInstallDirPathExit();
  return true;
}

void TFormMain::EditInstallDirPathExit() {
  if (FUIMode || FActionRunning || !LblInstallDirPath->isHidden()) return;
  const QString Text = EditInstallDirPath->text();
  // The label comes back before the edit box goes: hiding the focused edit box
  // loses its focus, which calls this handler again, now with nothing to do.
  LblInstallDirPath->show();
  EditInstallDirPath->hide();
  if (Text == FDRInstallDirPath) return;
  QString Dir = Text;
  if (Dir.endsWith(QDir::separator())) Dir.chop(1);
  FDRInstallDirPath = Dir;
  RunAction(TZAction::GamePathEdited);
}

// --- pointer feedback and web page

void TFormMain::LblInstallDirPathMouseEnter() { setCursor(Qt::IBeamCursor); }
void TFormMain::LblInstallDirPathMouseLeave() { setCursor(Qt::ArrowCursor); }
void TFormMain::LblCopyrightMouseEnter() { setCursor(Qt::PointingHandCursor); }
void TFormMain::LblCopyrightMouseLeave() { setCursor(Qt::ArrowCursor); }

void TFormMain::LblCopyrightClick() {
  QDesktopServices::openUrl(QUrl(QString::fromUtf16(KWebPageAddress)));
}

// --- actions

void TFormMain::RunAction(TZAction Action) {
  if (FActionRunning || !FSession) return;  // one action at a time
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

void TFormMain::ShowGameDir(const QString& Shown) {
  FDRInstallDirPath = Shown;
  UpdateUI();
}

void TFormMain::StartFailed(const TZStartResult& Result) {
  if (!Result.Failure.isEmpty()) StartupFailed(Result.Failure);
  DRPatcherCheckRequirementsError(Result.Error, Result.Filename);
}

void TFormMain::ShowOutcome(bool Install, TZOutcome Outcome) {
  switch (Outcome) {
    case TZOutcome::Success: return Install ? OnInstallSuccess() : OnUninstallSuccess();
    case TZOutcome::CorruptSources: return Install ? OnInstallError(true) : OnUninstallError(true);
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
  CustomMessageDlg(Message, TZMsgDlgType::Error, MsgDlgButtons({TZMsgDlgBtn::OK}),
                   {QStringLiteral("OK")});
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

void TFormMain::ShowOutcomeError(const QString& Message, bool Critical) {
  if (Critical) {
    CustomMessageDlg(KLocalFilesCorrupt, TZMsgDlgType::Error, MsgDlgButtons({TZMsgDlgBtn::OK}),
                     {QStringLiteral("OK")});
    EndProgram();
    return;
  }
  const int Answer = CustomMessageDlg(Message, TZMsgDlgType::Error,
                                      MsgDlgButtons({TZMsgDlgBtn::OK, TZMsgDlgBtn::All}),
                                      {QStringLiteral("Fermer"), QStringLiteral("Voir les logs")});
  if (Answer == ZMrAll) {
    FormLog->show();
    return;
  }
  EndProgram();
}

void TFormMain::ShowOutcomeSuccess(const QString& Message) {
  CustomMessageDlg(Message + KVisitUs + QString::fromUtf16(KWebPageAddress),
                   TZMsgDlgType::Information, MsgDlgButtons({TZMsgDlgBtn::OK}),
                   {QStringLiteral("OK")});
  EndProgram();
}

void TFormMain::OnInstallError(bool Critical) { ShowOutcomeError(KInstallErrors, Critical); }
void TFormMain::OnUninstallError(bool Critical) { ShowOutcomeError(KUninstallErrors, Critical); }
void TFormMain::OnInstallSuccess() {
  ShowOutcomeSuccess(QStringLiteral("L'installation s'est déroulée avec succès."));
}
void TFormMain::OnUninstallSuccess() {
  ShowOutcomeSuccess(QStringLiteral("La désinstallation s'est déroulée avec succès."));
}

void TFormMain::EndProgram() {
  close();
  RequestTerminate();
}

void TFormMain::RequestTerminate() {
  FTerminateRequested = true;
  if (!FActionRunning && FEventTerminate) FEventTerminate();
}
