/*
 * Builds the fixed-size main window in its directory view and turns a folder's state into what the
 * window shows. CreateMainControls makes the widgets as children of the window, links their tab
 * order, then fills in the texts and the screen reader names, and hands the pointers back in a
 * TZMainControls. ShowStatus changes the marks, their hints and the status line together, taking
 * its sentence from GameDirStatusText. Nothing is stored here between calls: what was shown before
 * is read back from the widgets.
 */
#include "app/UMainView.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>

#include "app/ZSettings.h"
#include "ui/SZLabel.h"
#include "ui/ZAccessible.h"
#include "ui/ZDialogs.h"
#include "ui/ZFonts.h"
#include "ui/ZProgressBar.h"

namespace {

// The same hint serves NotFound, NotTheGame and OtherVersion; only the status line tells them
// apart.
const char16_t* const KHintNo =
    u"Le dossier indiqué est invalide ou ne contient pas la bonne version de Duskreach (1.0)";
const char16_t* const KHintYes =
    u"Le dossier indiqué est valide et contient la bonne version de Duskreach (1.0)";
const char16_t* const KHintNoFolder = u"Aucun dossier n'est indiqué";

// Stands in the path label when the path is empty, so the label's text must not be read back as a
// folder.
const char16_t* const KNoFolderHint = u"Indiquez le dossier du jeu";

// The path line: the path (or the edit box in its place), then "Parcourir…".
constexpr int KPathWidth = 172;
// The path label runs from 209 to 381 (209 + 172), which leaves 4 pixels before the button.
constexpr int KBrowseLeft = 385;

const QColor KSilver(192, 192, 192);
const QColor KGrayText(109, 109, 109);
// The status line on the dark artwork: green when the folder is right, amber when not.
const QColor KStatusGood(150, 220, 150);
// Also the colour of a valid folder whose translation has changed files.
const QColor KStatusBad(255, 190, 120);

// The artwork for a screen of Ratio device pixels per pixel: the picture drawn at twice
// its size ("@2x") where the screen is scaled, brought to the screen's own pixels so that
// nothing is enlarged or thinned out while painting.
QPixmap Artwork(const QString& Resource, qreal Ratio) {
  QPixmap Plain(Resource);
  if (Ratio <= 1.0) return Plain;
  const qsizetype Dot = Resource.lastIndexOf(u'.');
  QPixmap Large(Resource.left(Dot) + QStringLiteral("@2x") + Resource.mid(Dot));
  if (Large.isNull()) return Plain;
  // The plain picture sets the size: 24 pixels at a ratio of 1.5 give 36 device pixels, so the
  // large one of 48 is scaled down; at a ratio of 2 it fits and is used untouched.
  const QSize Device = (QSizeF(Plain.size()) * Ratio).toSize();
  QPixmap Fitted = Large.size() == Device
                       ? Large
                       : Large.scaled(Device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Brings the logical size back to the plain picture's: 36 device pixels at 1.5 take up 24 on the
  // window.
  Fitted.setDevicePixelRatio(Ratio);
  return Fitted;
}

// Window owns the label as its parent. The ratio is read once, when the label is made.
QLabel* Picture(QWidget* Window, const char* Resource, int X, int Y, int W, int H) {
  auto* Img = new QLabel(Window);
  Img->setPixmap(Artwork(QString::fromLatin1(Resource), Window->devicePixelRatioF()));
  Img->setGeometry(X, Y, W, H);
  return Img;
}

// Sets the place but no size: SetTexts fits the two labels of fixed text, and CreateMainControls
// fixes the path and status labels itself.
TSZLabel* Label(QWidget* Window, int X, int Y, const QColor& Color, const QFont& Font) {
  auto* Lbl = new TSZLabel(Window);
  Lbl->move(X, Y);
  Lbl->SetColor(Color);
  QPalette Palette = Lbl->palette();
  Palette.setColor(QPalette::WindowText, Color);
  Lbl->setPalette(Palette);
  Lbl->setFont(Font);
  return Lbl;
}

QFont WithStyle(QFont Font, QFont::StyleStrategy Strategy, bool Underline = false) {
  Font.setStyleStrategy(Strategy);
  Font.setUnderline(Underline);
  return Font;
}

void SetTexts(const TZMainControls& C) {
  C.BtnInstall->setText(Caption(KCaptionInstall));
  C.BtnUninstall->setText(Caption(KCaptionUninstall));
  C.BtnBrowse->setText(Caption(KCaptionBrowse));
  C.BtnBrowse->setToolTip(QStringLiteral("Choisir le dossier du jeu"));
  // The starting view, before a folder is checked. Both marks lie at the same place, so one has to
  // be hidden from the outset.
  ShowStatus(C, TZGameDirState::Valid, TZTranslationFindings{});
  C.BtnCancel->setText(Caption(KCaptionCancel));
  C.LblCopyright->setText(QString::fromUtf16(KCopyrightLine));
  // Has to follow setText, since the size is worked out from the text and font then set.
  C.LblCopyright->adjustSize();
  C.LblInstallDirInfo->setText(QStringLiteral("Dossier d'installation de Duskreach :"));
  C.LblInstallDirInfo->adjustSize();
  for (TSZLabel* Themeless :
       {C.LblInstallDirInfo, C.LblInstallDirPath, C.LblCopyright, C.LblDirStatus})
    Themeless->SetDisableTheme(true);
}

// What screen readers say of the controls that have no caption of their own, or
// whose caption is not what they are.
void SetAccessibleTexts(const TZMainControls& C) {
  C.LblInstallDirPath->setAccessibleName(QStringLiteral("Dossier du jeu"));
  C.EditInstallDirPath->setAccessibleName(QStringLiteral("Dossier du jeu"));
  C.EditInstallDirPath->setAccessibleDescription(
      QStringLiteral("Entrée : valider le dossier ; Échap : revenir au dossier affiché"));
  // The marks are pictures without text, so the name says which one it is; ShowStatus puts the
  // hint in the description.
  C.ImgDRStatusYes->setAccessibleName(QStringLiteral("Dossier valide"));
  C.ImgDRStatusNo->setAccessibleName(QStringLiteral("Dossier non valide"));
  C.PBMain->setAccessibleName(QStringLiteral("Progression du fichier"));
  C.PBOverall->setAccessibleName(QStringLiteral("Progression de l'ensemble"));
  C.LblDirStatus->setAccessibleName(QStringLiteral("État du dossier"));
  C.LblCopyright->setAccessibleDescription(QStringLiteral("Ouvre le site web du projet"));
}

}  // namespace

// Meant for one call on a window not yet shown: setWindowFlags hides a visible window, and a
// second call would add a second set of controls.
TZMainControls CreateMainControls(QWidget* Window) {
  // Customised: the window manager shows the buttons listed, and no maximise button
  // (the window has a fixed size).
  Window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  Window->setFixedSize(505, 303);
  // Children without a font of their own, such as BtnUninstall and BtnBrowse, inherit this one.
  Window->setFont(ProgramFont(11));
  Window->setWindowIcon(QIcon(QStringLiteral(":/res/icon.png")));
  Window->setWindowTitle(QString::fromUtf16(KApplicationTitle));

  TZMainControls C;
  // Made first because later siblings are stacked above earlier ones; made last, it would cover
  // the controls.
  C.ImgBackground = Picture(Window, ":/res/background.jpg", 0, 0, 506, 310);
  C.LblInstallDirInfo =
      Label(Window, 208, 89, Qt::white, WithStyle(ProgramFont(14), QFont::PreferAntialias, true));
  C.LblCopyright = Label(Window, 385, 285, KGrayText, ProgramFont(11));
  C.LblCopyright->setFocusPolicy(Qt::StrongFocus);
  C.LblInstallDirPath = Label(Window, 209, 117, KSilver, ProgramFont(12));
  // The whole line before "Parcourir…" is the place to click, whatever the folder's
  // length; Tab reaches it.
  C.LblInstallDirPath->setFixedWidth(KPathWidth);
  C.LblInstallDirPath->setFocusPolicy(Qt::StrongFocus);
  C.ImgDRStatusNo = Picture(Window, ":/res/status_no.png", 178, 112, 24, 24);
  C.ImgDRStatusYes = Picture(Window, ":/res/status_yes.png", 178, 112, 24, 24);
  // Silver on the artwork itself, as the other labels: no box over the picture.
  C.LblProgressInfo = Label(Window, 208, 89, KSilver, ProgramFont(13));
  C.LblProgressInfo->hide();

  C.BtnInstall = new QPushButton(Window);
  C.BtnInstall->setGeometry(208, 152, 257, 33);
  C.BtnInstall->setFont(ProgramFont(16));
  // Both commands start disabled, so neither can be pressed before a folder's state is shown.
  C.BtnInstall->setEnabled(false);
  C.BtnUninstall = new QPushButton(Window);
  C.BtnUninstall->setGeometry(208, 193, 257, 33);
  C.BtnUninstall->setEnabled(false);

  C.BtnBrowse = new QPushButton(Window);
  C.BtnBrowse->setGeometry(KBrowseLeft, 113, 465 - KBrowseLeft, 24);

  C.EditInstallDirPath = new QLineEdit(Window);
  // 171 pixels wide, ending at 379, six before the button.
  C.EditInstallDirPath->setGeometry(208, 114, KBrowseLeft - 6 - 208, 22);
  C.EditInstallDirPath->setFont(WithStyle(ProgramFont(12), QFont::NoAntialias));
  C.EditInstallDirPath->hide();

  C.PBMain = new TZProgressBar(Window);
  C.PBMain->setGeometry(208, 117, 257, 14);
  // Qt's own bar shows 0 to 0 as busy; here it means that no file is under way and is to look
  // empty, which rests on TZProgressBar.
  C.PBMain->setRange(0, 0);
  C.PBMain->setTextVisible(false);
  C.PBMain->hide();
  C.PBOverall = new TZProgressBar(Window);
  C.PBOverall->setGeometry(208, 136, 257, 8);
  // Counts in thousandths: 375 is 37.5 %.
  C.PBOverall->setRange(0, 1000);
  C.PBOverall->setValue(0);
  C.PBOverall->setTextVisible(false);
  C.PBOverall->hide();

  C.LblDirStatus = Label(Window, 208, 232, KStatusGood, ProgramFont(12));
  C.LblDirStatus->setWordWrap(true);
  C.LblDirStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  C.LblDirStatus->setFixedSize(257, 48);

  // Where the status line is in the directory view.
  C.BtnCancel = new QPushButton(Window);
  C.BtnCancel->setGeometry(345, 240, 120, 28);
  C.BtnCancel->hide();

  QWidget::setTabOrder(C.BtnInstall, C.BtnUninstall);
  QWidget::setTabOrder(C.BtnUninstall, C.LblInstallDirPath);
  QWidget::setTabOrder(C.LblInstallDirPath, C.EditInstallDirPath);
  QWidget::setTabOrder(C.EditInstallDirPath, C.BtnBrowse);
  QWidget::setTabOrder(C.BtnBrowse, C.LblCopyright);
  QWidget::setTabOrder(C.LblCopyright, C.PBMain);
  QWidget::setTabOrder(C.PBMain, C.BtnCancel);
  // Must wait until the controls exist, as both functions use the pointers without testing them.
  SetTexts(C);
  SetAccessibleTexts(C);
  return C;
}

void ShowStatus(const TZMainControls& C, TZGameDirState State, const TZTranslationFindings& Found) {
  const bool Valid = State == TZGameDirState::Valid;
  C.ImgDRStatusNo->setVisible(!Valid);
  C.ImgDRStatusYes->setVisible(Valid);
  const QString HintNo =
      QString::fromUtf16(State == TZGameDirState::NoFolder ? KHintNoFolder : KHintNo);
  C.ImgDRStatusNo->setToolTip(HintNo);
  C.ImgDRStatusNo->setAccessibleDescription(HintNo);
  C.ImgDRStatusYes->setToolTip(QString::fromUtf16(KHintYes));
  C.ImgDRStatusYes->setAccessibleDescription(QString::fromUtf16(KHintYes));
  const QString Status = GameDirStatusText(State, Found);
  // Compared before setText, or the texts would always be equal and no change would be announced.
  // A re-check that gives the same sentence stays silent.
  const bool Changed = C.LblDirStatus->text() != Status;
  C.LblDirStatus->setText(Status);
  const bool Clean = Found.State != TZTranslationState::Changed;
  // The mark judges the folder alone, the colour also the translation: a valid folder with changed
  // files shows the "yes" mark beside an amber line.
  C.LblDirStatus->SetColor(Valid && Clean ? KStatusGood : KStatusBad);
  // Emptied for any other state, so that the files of an earlier folder do not linger in the hint.
  C.LblDirStatus->setToolTip(Valid ? ChangedEntryLines(Found).join(u'\n') : QString());
  if (Changed) AnnounceTextChange(C.LblDirStatus);
}

QString GameDirStatusText(TZGameDirState State, const TZTranslationFindings& Found) {
  // Found counts only for Valid. Without a default label, compilers can warn when a new state has
  // no sentence.
  switch (State) {
    case TZGameDirState::Valid: return TranslationStateText(Found);
    case TZGameDirState::NoFolder:
      return QStringLiteral(
          "Aucun dossier indiqué : cliquez sur le chemin ou sur « Parcourir… » pour "
          "indiquer le dossier du jeu.");
    case TZGameDirState::NotFound:
      return QStringLiteral(
          "Dossier introuvable : cliquez sur le chemin ou sur « Parcourir… » pour le "
          "corriger.");
    case TZGameDirState::NotTheGame:
      return QStringLiteral(
          "Ce dossier ne contient pas Duskreach 1.0 : cliquez sur le chemin ou sur "
          "« Parcourir… » pour le changer.");
    case TZGameDirState::OtherVersion:
      return QStringLiteral(
          "Autre version de Duskreach que la 1.0 : installez la version 1.0 du jeu, puis "
          "relancez le programme.");
  }
  return QString();
}

void SetCommandState(QPushButton* Button, bool Enabled) {
  Button->setEnabled(Enabled);
  Button->setDefault(Enabled);  // drawn as the button that Return presses
  // Starting from the present font keeps the button's size, and setting both flags either way
  // takes the emphasis off again when it is disabled.
  QFont Font = Button->font();
  Font.setBold(Enabled);
  Font.setUnderline(Enabled);
  Button->setFont(Font);
}

// For display only: a shortened path contains an ellipsis and no longer names the folder.
QString PathLabelText(const QString& Path, const QFontMetrics& Metrics, int Width) {
  return Path.isEmpty() ? QString::fromUtf16(KNoFolderHint)
                        : Metrics.elidedText(Path, Qt::ElideMiddle, Width);
}

// 30 + 3 + 13 is 46, so a shortened text is exactly at the limit and a second pass leaves it
// alone. A text of 47 characters loses four and gains three dots.
QString ShortenedProgressText(const QString& Text) {
  return Text.size() > 46 ? Text.left(30) + QStringLiteral("...") + Text.right(13) : Text;
}
