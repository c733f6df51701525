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
#include "app/UThread.h"
#include "app/ZHandOff.h"
#include "app/ZSettings.h"
#include "log/ULog.h"
#include "platform/ZProcess.h"
#include "ui/SZLabel.h"
#include "ui/ZDialogs.h"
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

QFont Tahoma(int PixelSize) {
  QFont Font(QStringLiteral("Tahoma"));
  Font.setPixelSize(PixelSize);
  return Font;
}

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
  FFirstStart = true;
  CreateControls();
  SetTexts();
  CreatePatcher();
  WireEvents();
  ResetFields();
}

TFormMain::~TFormMain() = default;

void TFormMain::CreateControls() {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(505, 303);
  setFont(Tahoma(11));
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
  QFont InfoFont = Tahoma(14);
  InfoFont.setUnderline(true);
  InfoFont.setStyleStrategy(QFont::PreferAntialias);
  LblInstallDirInfo = Label(208, 89, Qt::white, InfoFont);
  LblCopyright = Label(385, 285, GrayText, Tahoma(11));
  LblInstallDirPath = Label(209, 117, Silver, Tahoma(12));
  ImgDRStatusNo = Picture(":/res/status_no.png", 178, 112, 24, 24);
  ImgDRStatusNo->hide();
  ImgDRStatusYes = Picture(":/res/status_yes.png", 178, 112, 24, 24);
  LblProgressInfo = Label(208, 89, Silver, Tahoma(13));
  LblProgressInfo->setAutoFillBackground(true);
  QPalette Progress = LblProgressInfo->palette();
  Progress.setColor(QPalette::Window, GrayText);
  LblProgressInfo->setPalette(Progress);
  LblProgressInfo->hide();

  BtnInstall = new QPushButton(this);
  BtnInstall->setGeometry(208, 152, 257, 33);
  BtnInstall->setFont(Tahoma(16));
  BtnInstall->setEnabled(false);
  connect(BtnInstall, &QPushButton::clicked, this, [this] { BtnInstallClick(); });
  BtnUninstall = new QPushButton(this);
  BtnUninstall->setGeometry(208, 193, 257, 33);
  BtnUninstall->setEnabled(false);
  connect(BtnUninstall, &QPushButton::clicked, this, [this] { BtnUninstallClick(); });

  EditInstallDirPath = new QLineEdit(this);
  EditInstallDirPath->setGeometry(208, 114, 257, 22);
  QFont EditFont = Tahoma(12);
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

void TFormMain::CreatePatcher() { FDRPatcher = std::make_unique<TZDRPatcher>(); }

// The engine fires on the action thread; each handler runs whole on the
// user-interface thread through the blocking hand-off.
void TFormMain::WireEvents() {
  FDRPatcher->OnCheckRequirementsError() = [this](TZDRPatcher*, TZDRPatcherError E,
                                                  const QString& F) {
    UIHandOff().Run([&] { DRPatcherCheckRequirementsError(E, F); });
  };
  TZTextPatcher& TP = FDRPatcher->TextPatcher();
  TP.OnCopyFileStart() = [this](TZTextPatcher*, const QString& S, const QString& D) {
    UIHandOff().Run([&] { TextPatcherCopyFileStart(S, D); });
  };
  TP.OnCopyFileError() = [this](TZTextPatcher*, TZTextPatcherError E, const QString& F, qint64) {
    UIHandOff().Run([&] { TextPatcherCopyFileError(E, F); });
  };
  TP.OnCopyFileProgress() = [this](TZTextPatcher*, qint32 C, qint32 T) {
    UIHandOff().Run([&] { TextPatcherCopyFileProgress(C, T); });
  };
  TP.OnCopyFileComplete() = [this](TZTextPatcher*, qint32, qint32) {
    UIHandOff().Run([&] { TextPatcherCopyFileComplete(); });
  };
  TP.OnPatchFileStart() = [this](TZTextPatcher*, const QString& P, const QString& F) {
    UIHandOff().Run([&] { TextPatcherPatchFileStart(P, F); });
  };
  TP.OnPatchFileError() = [this](TZTextPatcher*, TZTextPatcherError E, const QString& F, qint32 L) {
    UIHandOff().Run([&] { TextPatcherPatchFileError(E, F, L); });
  };
  TP.OnPatchFileProgress() = [this](TZTextPatcher*, qint32 C, qint32 T) {
    UIHandOff().Run([&] { TextPatcherPatchFileProgress(C, T); });
  };
  TP.OnPatchFileComplete() = [this](TZTextPatcher*, qint32, qint32) {
    UIHandOff().Run([&] { TextPatcherPatchFileComplete(); });
  };
  TP.OnDeleteFileStart() = [this](TZTextPatcher*, const QString& F) {
    UIHandOff().Run([&] { TextPatcherDeleteFileStart(F); });
  };
  TP.OnDeleteFileError() = [this](TZTextPatcher*, TZTextPatcherError E, const QString& F) {
    UIHandOff().Run([&] { TextPatcherDeleteFileError(E, F); });
  };
  TP.OnDeleteFileComplete() = [this](TZTextPatcher*, const QString&) {
    UIHandOff().Run([&] { TextPatcherDeleteFileComplete(); });
  };
  TP.OnReadPatchStart() = [this](TZTextPatcher*, const QString& P) {
    UIHandOff().Run([&] { TextPatcherReadPatchStart(P); });
  };
  TP.OnReadPatchError() = [this](TZTextPatcher*, TZTextPatcherError E, const QString& F, qint32 L) {
    UIHandOff().Run([&] { TextPatcherReadPatchError(E, F, L); });
  };
  TP.OnReadPatchProgress() = [this](TZTextPatcher*, qint32 C, qint32 T) {
    UIHandOff().Run([&] { TextPatcherReadPatchProgress(C, T); });
  };
  TP.OnReadPatchComplete() = [this](TZTextPatcher*, qint32, qint32) {
    UIHandOff().Run([&] { TextPatcherReadPatchComplete(); });
  };
}

void TFormMain::ResetFields() {
  FUIMode = false;
  FProgLabel.clear();
  FCurProgress = 0;
  FTotProgress = 0;
}

// --- showing and closing

void TFormMain::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  FormShow();
}

void TFormMain::FormShow() {
  if (!FFirstStart) return;
  RunAction(QStringLiteral("FirstStartCheck"));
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

void TFormMain::FormClose() { FDRPatcher.reset(); }

// --- views

void TFormMain::UpdateUI() {
  if (FUIMode)
    UpdateProgressUI();
  else
    UpdateInstallDirUI();
}

void TFormMain::UpdateInstallDirUI() {
  LblInstallDirPath->setText(ShortenedDirPath(FDRInstallDirPath));
  LblInstallDirPath->adjustSize();
  LblInstallDirPath->setToolTip(FDRInstallDirPath);
  ImgDRStatusNo->setVisible(!FDRInstallDirValid);
  ImgDRStatusYes->setVisible(FDRInstallDirValid);
  ImgDRStatusNo->setToolTip(KHintNo);
  ImgDRStatusYes->setToolTip(KHintYes);
  SetCommandState(BtnInstall, FDRInstallDirValid && !FDRInstallDirPatched);
  SetCommandState(BtnUninstall, FDRInstallDirValid && FDRInstallDirPatched);
}

void TFormMain::UpdateProgressUI() {
  // The label shows a shortened text for long names; the tool tip holds the whole
  // one, so this compares like with like and skips the relayout when nothing changed.
  if (LblProgressInfo->toolTip() != FProgLabel ||
      LblProgressInfo->text().isEmpty() != FProgLabel.isEmpty()) {
    LblProgressInfo->setText(ShortenedProgressText(FProgLabel));
    LblProgressInfo->adjustSize();
    LblProgressInfo->setToolTip(FProgLabel);
  }
  if (PBMain->value() != FCurProgress) PBMain->setValue(FCurProgress);
  if (PBMain->maximum() != FTotProgress) PBMain->setMaximum(FTotProgress);
}

void TFormMain::SwitchUIMode() {
  const bool ToProgress = !FUIMode;
  LblInstallDirInfo->setVisible(!ToProgress);
  LblInstallDirPath->setVisible(!ToProgress);
  EditInstallDirPath->hide();
  ImgDRStatusYes->setVisible(!ToProgress && FDRInstallDirValid);
  ImgDRStatusNo->setVisible(!ToProgress && !FDRInstallDirValid);
  LblProgressInfo->setVisible(ToProgress);
  PBMain->setVisible(ToProgress);
  FUIMode = ToProgress;
}

// --- commands

void TFormMain::BtnInstallClick() {
  if (FActionRunning) return;
  if (FDRInstallDirPatched) return;
  SwitchUIMode();
  BtnInstall->setEnabled(false);
  BtnUninstall->setEnabled(false);
  RunAction(QStringLiteral("StartInstall"));
}

void TFormMain::BtnUninstallClick() {
  if (FActionRunning) return;
  if (!FDRInstallDirPatched) return;
  SwitchUIMode();
  BtnInstall->setEnabled(false);
  BtnUninstall->setEnabled(false);
  RunAction(QStringLiteral("StartUninstall"));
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
  RunAction(QStringLiteral("GamePathEdited"));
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

void TFormMain::RunAction(const QString& Action) {
  if (FActionRunning) return;  // one action at a time
  FActionRunning = true;
  setProperty("ZeltActionRunning", true);
  TFormThread::Run(Action);
  setProperty("ZeltActionRunning", false);
  FActionRunning = false;
  // Ending the loops ends every nested one at once too, so it waits for the action.
  if (FTerminateRequested && FEventTerminate) FEventTerminate();
}

// --- the engine's events

void TFormMain::WriteInfo(const QString& Line) { FormLog->WriteInfo(Line); }
void TFormMain::WriteError(const QString& Line) { FormLog->WriteError(Line); }

void TFormMain::Refresh() {
  FProgLabel = FReport.ProgLabel();
  FCurProgress = FReport.CurProgress();
  FTotProgress = FReport.TotProgress();
  UpdateUI();
}

void TFormMain::ActionFailed(const QString& Message) { FReport.UnexpectedError(Message); }

void TFormMain::TextPatcherCopyFileStart(const QString& SourceFile, const QString& DestFile) {
  FReport.CopyFileStart(SourceFile, DestFile);
}
void TFormMain::TextPatcherCopyFileError(TZTextPatcherError Error, const QString& Filename) {
  FReport.CopyFileError(Error, Filename);
}
void TFormMain::TextPatcherCopyFileProgress(qint32 Current, qint32 Total) {
  FReport.CopyFileProgress(Current, Total);
}
void TFormMain::TextPatcherCopyFileComplete() { FReport.CopyFileComplete(); }
void TFormMain::TextPatcherPatchFileStart(const QString& PatchFile, const QString& FileToPatch) {
  FReport.PatchFileStart(PatchFile, FileToPatch);
}
void TFormMain::TextPatcherPatchFileError(TZTextPatcherError Error, const QString& Filename,
                                          qint32 LineNumber) {
  FReport.PatchFileError(Error, Filename, LineNumber);
}
void TFormMain::TextPatcherPatchFileProgress(qint32 Current, qint32 Total) {
  FReport.PatchFileProgress(Current, Total);
}
void TFormMain::TextPatcherPatchFileComplete() { FReport.PatchFileComplete(); }
void TFormMain::TextPatcherDeleteFileStart(const QString& Filename) {
  FReport.DeleteFileStart(Filename);
}
void TFormMain::TextPatcherDeleteFileError(TZTextPatcherError Error, const QString& Filename) {
  FReport.DeleteFileError(Error, Filename);
}
void TFormMain::TextPatcherDeleteFileComplete() { FReport.DeleteFileComplete(); }
void TFormMain::TextPatcherReadPatchStart(const QString& PatchFile) {
  FReport.ReadPatchStart(PatchFile);
}
void TFormMain::TextPatcherReadPatchError(TZTextPatcherError Error, const QString& Filename,
                                          qint32 LineNumber) {
  FReport.ReadPatchError(Error, Filename, LineNumber);
}
void TFormMain::TextPatcherReadPatchProgress(qint32 Current, qint32 Total) {
  FReport.ReadPatchProgress(Current, Total);
}
void TFormMain::TextPatcherReadPatchComplete() { FReport.ReadPatchComplete(); }

// --- requirements error and outcome

void TFormMain::DRPatcherCheckRequirementsError(TZDRPatcherError Error, const QString& Filename) {
  QString Message = DRPatcherErrorMessage(Error);
  if (Error == 1000 || Error == 1001) Message = FillTemplate(Message, {FileNameOf(Filename)});
  FormCheck->close();
  CustomMessageDlg(Message, TZMsgDlgType::Error, MsgDlgButtons({TZMsgDlgBtn::OK}),
                   {QStringLiteral("OK")});
  FormCriticalClose();
}

void TFormMain::StartupFailed(const QString& Message) {
  FormCheck->close();
  CustomMessageDlg(Message, TZMsgDlgType::Error, MsgDlgButtons({TZMsgDlgBtn::OK}),
                   {QStringLiteral("OK")});
  FormCriticalClose();
}

void TFormMain::FormCriticalClose() {
  FDRPatcher.reset();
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
