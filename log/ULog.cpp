#include "log/ULog.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include "platform/ZOsErrorText.h"
#include "platform/ZToolkitSettings.h"
#include "ui/SZLabel.h"
#include "ui/SZRichEdit.h"
#include "ui/ZDialogs.h"
#include "ui/ZFonts.h"
#include "util/ZAtomicFile.h"
#include "util/ZCodePage.h"

namespace {

// Messages of the log window.
const char16_t* const KCannotCreateFile = u"Impossible de créer le fichier \"%1\". %2";
const char* const KStartMarker = "=== Logging started: %1  %2 ===";
const char* const KStopMarker = "=== Logging stopped: %1  %2 ===";

// The four kinds of line.
const QColor KClGreen(0, 128, 0);
const QColor KClRed(255, 0, 0);
const QColor KClTeal(0, 128, 128);
const QColor KClSilver(192, 192, 192);
const char16_t* const KTahoma = u"Tahoma";
const char16_t* const KMsSansSerif = u"MS Sans Serif";
constexpr int KLineSize = 8;  // points

constexpr int KTagCopy = 1000;
constexpr int KTagSelectAll = 1001;
constexpr int KTagFile = 2000;
constexpr int KTagSaveAs = 2001;
const char* const KTagProperty = "Tag";

constexpr int KClientWidth = 502;
constexpr int KClientHeight = 252;
// Written to the file in pieces of about this size, so that saving a large log does
// not hold a second copy of it in memory.
constexpr qsizetype KWriteChunk = 1 << 20;

QFrame* Panel(QWidget* Parent, const char* Name) {
  auto* P = new QFrame(Parent);
  P->setObjectName(QLatin1String(Name));
  P->setFrameShape(QFrame::NoFrame);
  return P;
}

QAction* Item(QObject* Parent, const char* Name, int Tag) {
  auto* A = new QAction(Parent);
  A->setObjectName(QLatin1String(Name));
  A->setProperty(KTagProperty, Tag);
  return A;
}

QString Prefixed(const char* Prefix, const QString& M) {
  QString Line;
  Line.reserve(8 + M.size());
  Line += QLatin1String(Prefix);
  Line += M;
  return Line;
}

// The look of a kind of line, made once for each kind: an installation writes one line
// per 2 KiB copied.
TZCharAttributes LineLook(const QColor& Color, const char16_t* FontName, TZFontStyles FontStyle) {
  TZCharAttributes Look;
  Look.Color = Color;
  Look.FontSize = KLineSize;
  Look.FontName = QString::fromUtf16(FontName);
  Look.Bold = FontStyle & ZFsBold;
  Look.Italic = FontStyle & ZFsItalic;
  Look.Underline = FontStyle & ZFsUnderline;
  Look.StrikeOut = FontStyle & ZFsStrikeOut;
  return Look;
}

}  // namespace

QFileDialog* TFormLog::SaveLogDialog() {
  // Made on first use: a file dialog starts a file-system watcher thread, which a
  // log that is never saved does not need.
  if (!FSaveLogDialog) {
    KeepToolkitSettingsAway();
    FSaveLogDialog = new QFileDialog(this);
    FSaveLogDialog->setObjectName(QStringLiteral("SaveLogDialog"));
    FSaveLogDialog->setAcceptMode(QFileDialog::AcceptSave);
    // Saving over an existing file asks first (the dialog's own question).
    FSaveLogDialog->setNameFilter(QStringLiteral("Journal (*.log)"));
    FSaveLogDialog->setDefaultSuffix(QStringLiteral("log"));
  }
  return FSaveLogDialog;
}

int MenuTag(const QAction* Item) { return Item ? Item->property(KTagProperty).toInt() : 0; }

TFormLog::TFormLog(QWidget* MainWindow) : QMainWindow(nullptr), FMainWindow(MainWindow) {
  CreateComponents();
  FormCreate();
  PlaceOnDesktop();
}

// The save dialog writes its settings as it is destroyed: inside the guard.
TFormLog::~TFormLog() {
  const TZToolkitSettingsGuard Guard;
  delete FSaveLogDialog;
}

void TFormLog::CreateComponents() {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(ProgramFont(11));

  auto* Client = new QWidget(this);
  auto* Rows = new QVBoxLayout(Client);
  Rows->setContentsMargins(0, 0, 0, 0);
  Rows->setSpacing(0);
  FPanelT = Panel(Client, "PanelT");
  FPanelT->setFixedHeight(5);
  FPanelB = Panel(Client, "PanelB");
  FPanelB->setFixedHeight(22);
  FPanelR = Panel(Client, "PanelR");
  FPanelR->setFixedWidth(5);
  FPanelL = Panel(Client, "PanelL");
  FPanelL->setFixedWidth(5);

  FMemoLog = new TSZRichEdit(Client);
  FMemoLog->setObjectName(QStringLiteral("MemoLog"));
  FMemoLog->setFont(ProgramFont(11));
  FMemoLog->setContextMenuPolicy(Qt::CustomContextMenu);
  FMemoLog->setAccessibleName(QStringLiteral("Journal"));
  connect(FMemoLog, &QWidget::customContextMenuRequested, this, &TFormLog::MemoLogContextPopup);

  auto* Middle = new QHBoxLayout;
  Middle->setSpacing(0);
  Middle->addWidget(FPanelL);
  Middle->addWidget(FMemoLog, 1);
  Middle->addWidget(FPanelR);
  Rows->addWidget(FPanelT);
  Rows->addLayout(Middle, 1);
  Rows->addWidget(FPanelB);
  setCentralWidget(Client);

  FMemoLogPM = new QMenu(this);
  FMemoLogPM->setObjectName(QStringLiteral("MemoLogPM"));
  FPMCopy = Item(FMemoLog, "PMCopy", KTagCopy);
  FPMCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  FPMSelectAll = Item(FMemoLog, "PMSelectAll", KTagSelectAll);
  FPMSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  for (QAction* A : {FPMCopy, FPMSelectAll}) {
    A->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FMemoLog->addAction(A);  // the shortcuts work while the view has the focus
    FMemoLogPM->addAction(A);
  }
  connect(FMemoLogPM, &QMenu::triggered, this, &TFormLog::MemoLogPMItemClick);

  QMenuBar* MemoLogMM = menuBar();
  MemoLogMM->setObjectName(QStringLiteral("MemoLogMM"));
  FMMFile = MemoLogMM->addMenu(QString());
  FMMFile->setObjectName(QStringLiteral("MMFile"));
  FMMFile->menuAction()->setProperty(KTagProperty, KTagFile);
  FMMSaveAs = Item(FMMFile, "MMSaveAs", KTagSaveAs);
  FMMFile->addAction(FMMSaveAs);
  connect(FMMFile, &QMenu::triggered, this, &TFormLog::MemoLogMMItemClick);
  // Escape closes the window, as its close box does.
  auto* Escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(Escape, &QShortcut::activated, this, &QWidget::close);

  FLblBottomInfo = new TSZLabel(FPanelB);
  FLblBottomInfo->setObjectName(QStringLiteral("LblBottomInfo"));
  QFont BottomFont = ProgramFont(11);
  BottomFont.setStyleStrategy(QFont::NoAntialias);
  FLblBottomInfo->setFont(BottomFont);
  FLblBottomInfo->SetColor(KClSilver);
  FLblBottomInfo->setTextFormat(Qt::PlainText);
  FLblBottomInfo->move(8, 3);

  setMinimumSize(400, 250);
}

void TFormLog::PlaceOnDesktop() {
  // The client area below the menu bar; the bar's height is known once it has its
  // caption.
  resize(KClientWidth, KClientHeight + menuBar()->sizeHint().height());
  if (const QScreen* Screen = QGuiApplication::primaryScreen()) {
    const QRect Desk = Screen->availableGeometry();
    move(Desk.left() + (Desk.width() - width()) / 2, Desk.top() + (Desk.height() - height()) / 2);
  }
}

void TFormLog::FormCreate() {
  FInfoMsgCount = 0;
  FErrorMsgCount = 0;
  FDebugMsgCount = 0;
  FLogFileName =
      QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".log");
  setWindowTitle(QStringLiteral("Logs"));
  FMMFile->setTitle(QStringLiteral("&Fichier"));
  FMMSaveAs->setText(QStringLiteral("&Enregistrer sous..."));
  FPMCopy->setText(QStringLiteral("Copier"));
  FPMSelectAll->setText(QStringLiteral("Sélectionner tout"));
  UpdateBottomInfo();
  FMemoLog->SetDisableTheme(true);
  FLblBottomInfo->SetDisableTheme(true);
  WriteSystem(MarkerText(KStartMarker));
}

QString TFormLog::MarkerText(const char* Format) const {
  const QLocale Locale = QLocale::system();
  const QDateTime Now = QDateTime::currentDateTime();
  return QString::fromLatin1(Format).arg(Locale.toString(Now.date(), QLocale::ShortFormat),
                                         Locale.toString(Now.time(), QLocale::LongFormat));
}

void TFormLog::AppendStyledLine(const QString& Text, const QColor& Color, const QString& FontName,
                                int FontSize, TZFontStyles FontStyle) {
  TZCharAttributes Attributes;
  Attributes.Color = Color;
  Attributes.FontSize = FontSize;
  Attributes.FontName = FontName;
  Attributes.Bold = FontStyle & ZFsBold;
  Attributes.Italic = FontStyle & ZFsItalic;
  Attributes.Underline = FontStyle & ZFsUnderline;
  Attributes.StrikeOut = FontStyle & ZFsStrikeOut;
  FMemoLog->AppendLine(Text, Attributes);
}

void TFormLog::WriteInfo(const QString& M) {
  static const TZCharAttributes Look = LineLook(KClGreen, KTahoma, 0);
  FMemoLog->AppendLine(Prefixed("[INFO ] ", M), Look);
  ++FInfoMsgCount;
  UpdateBottomInfo();
}

void TFormLog::WriteError(const QString& M) {
  static const TZCharAttributes Look = LineLook(KClRed, KTahoma, 0);
  FMemoLog->AppendLine(Prefixed("[ERROR] ", M), Look);
  ++FErrorMsgCount;
  UpdateBottomInfo();
}

void TFormLog::WriteDebug(const QString& M) {
  static const TZCharAttributes Look = LineLook(KClTeal, KTahoma, 0);
  FMemoLog->AppendLine(Prefixed("[DEBUG] ", M), Look);
  ++FDebugMsgCount;
  UpdateBottomInfo();
}

void TFormLog::WriteSystem(const QString& M) {
  AppendStyledLine(M, KClSilver, QString::fromUtf16(KMsSansSerif), KLineSize, ZFsBold);
}

void TFormLog::UpdateBottomInfo() {
  // "Info(s) : %1 | Erreur(s) : %2 | Debug : %3", in one allocation: written per line.
  QString Text;
  Text.reserve(64);
  Text += QLatin1String("Info(s) : ");
  Text += QString::number(FInfoMsgCount);
  Text += QLatin1String(" | Erreur(s) : ");
  Text += QString::number(FErrorMsgCount);
  Text += QLatin1String(" | Debug : ");
  Text += QString::number(FDebugMsgCount);
  FLblBottomInfo->setText(Text);
  // Sizing the label lays its text out, which costs more than the rest of a write:
  // done once per turn of the event loop, not once per line.
  if (FBottomSizeQueued) return;
  FBottomSizeQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FBottomSizeQueued = false;
        FLblBottomInfo->adjustSize();
      },
      Qt::QueuedConnection);
}

void TFormLog::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (!Event->spontaneous()) FormShow();
}

void TFormLog::FormShow() {
  WriteSystem(MarkerText(KStopMarker));
  // The end of the log (the stop marker, the last errors) is what the user opened it for.
  FMemoLog->Model().FlushPending();
  FMemoLog->scrollToBottom();
  if (!FMainWindow) return;
  FMainWindow->setEnabled(false);
  setEnabled(true);  // in case the main window was made this window's parent
  // Over the main window for as long as it is shown: a window manager keeps a transient
  // window above its parent (a click on the disabled main window raises both), and on
  // Windows this makes the main window its owner.
  if (QWindow* Own = windowHandle(); Own && FMainWindow->windowHandle())
    Own->setTransientParent(FMainWindow->windowHandle());
  FMainWindow->installEventFilter(this);
  const QRect Main = FMainWindow->frameGeometry();
  const QRect Outer = frameGeometry();
  move(Main.left() + (Main.width() - Outer.width()) / 2,
       Main.top() + (Main.height() - Outer.height()) / 2);
}

// The disabled main window, activated (a click on it, a task-bar entry), hands the
// activation to this window, which comes to the front again: nothing else takes input.
bool TFormLog::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FMainWindow && Event->type() == QEvent::WindowActivate && isVisible() &&
      !FMainWindow->isEnabled()) {
    raise();
    activateWindow();
  }
  return QMainWindow::eventFilter(Watched, Event);
}

void TFormLog::closeEvent(QCloseEvent* Event) {
  Event->accept();  // the window hides
  FormClose();
}

void TFormLog::FormClose() {
  if (FMainWindow) {
    FMainWindow->setEnabled(true);
    FMainWindow->close();
  }
  if (FEventTerminate)
    FEventTerminate();
  else
    QCoreApplication::quit();
}

void TFormLog::MemoLogContextPopup(const QPoint& Pos) {
  FPMCopy->setEnabled(FMemoLog->HasSelection());
  FPMSelectAll->setEnabled(true);
  FMemoLogPM->popup(FMemoLog->viewport()->mapToGlobal(Pos));
}

void TFormLog::MemoLogPMItemClick(QAction* Sender) {
  if (!Sender) return;
  switch (MenuTag(Sender)) {
    case KTagCopy: FMemoLog->CopySelection(); break;
    case KTagSelectAll: FMemoLog->SelectAllLines(); break;
    default: break;
  }
}

void TFormLog::MemoLogMMItemClick(QAction* Sender) {
  if (!Sender || MenuTag(Sender) != KTagSaveAs) return;
  QFileDialog* Dialog = SaveLogDialog();
  Dialog->selectFile(FLogFileName);
  // Within the screen, whatever its size and scale.
  if (const QScreen* Screen = screen()) {
    const QSize Room = Screen->availableGeometry().size() * 9 / 10;
    Dialog->resize(Dialog->sizeHint().boundedTo(Room).expandedTo(QSize(400, 300)).boundedTo(Room));
  }
  if (Dialog->exec() != QDialog::Accepted) return;
  const QStringList Chosen = Dialog->selectedFiles();
  if (!Chosen.isEmpty()) SaveLogToFile(Chosen.first());
}

bool TFormLog::SaveLogToFile(const QString& FileName) {
  QString Name = FileName;
  if (!Name.endsWith(QStringLiteral(".log"), Qt::CaseSensitive)) Name += QStringLiteral(".log");
  Name = QDir::toNativeSeparators(QFileInfo(Name).absoluteFilePath());

  TZAtomicFile File(Name);
  TZOsError Error;
  bool Ok = File.Open(&Error);
  QByteArray Chunk;
  for (int I = 0, N = FMemoLog->LineCount(); Ok && I < N; ++I) {
    Chunk += ToAnsi(FMemoLog->Line(I));
    Chunk += "\r\n";
    if (Chunk.size() >= KWriteChunk || I == N - 1) {
      Ok = File.Write(Chunk, &Error);
      Chunk.clear();
    }
  }
  Ok = Ok && File.Commit(&Error);
  if (Ok) return true;
  QString Cause = OsErrorDescription(Error.Code);
  if (!Cause.isEmpty()) Cause[0] = Cause[0].toUpper();
  CustomMessageDlg(QString::fromUtf16(KCannotCreateFile).arg(Name, Cause + u'.'),
                   TZMsgDlgType::Error, MsgDlgButtons({TZMsgDlgBtn::OK}), {});
  return false;
}
