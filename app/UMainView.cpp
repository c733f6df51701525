#include "app/UMainView.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>

#include "app/ZSettings.h"
#include "ui/SZLabel.h"
#include "ui/ZFonts.h"
#include "ui/ZProgressBar.h"

namespace {

const char16_t* const KHintNo =
    u"Le répertoire spécifié est invalide ou ne contient pas la bonne version de Duskreach (1.0)";
const char16_t* const KHintYes =
    u"Le répertoire spécifié est valide et contient la bonne version de Duskreach (1.0)";

const char16_t* const KNoFolderHint = u"Cliquez ici pour indiquer le dossier du jeu";

const QColor KSilver(192, 192, 192);
const QColor KGrayText(109, 109, 109);
// The status line on the dark artwork: green when the folder is right, amber when not.
const QColor KStatusGood(150, 220, 150);
const QColor KStatusBad(255, 190, 120);

QLabel* Picture(QWidget* Window, const char* Resource, int X, int Y, int W, int H) {
  auto* Img = new QLabel(Window);
  Img->setPixmap(QPixmap(QString::fromLatin1(Resource)));
  Img->setGeometry(X, Y, W, H);
  return Img;
}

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
  C.BtnInstall->setText(QStringLiteral("Installer"));
  C.BtnUninstall->setText(QStringLiteral("Désinstaller"));
  ShowStatus(C, TZGameDirState::Valid, TZTranslationFindings{});
  C.BtnCancel->setText(QStringLiteral("Annuler"));
  C.LblCopyright->setText(QString::fromUtf16(KCopyrightLine));
  C.LblCopyright->adjustSize();
  C.LblInstallDirInfo->setText(QStringLiteral("Dossier d'installation de Duskreach :"));
  C.LblInstallDirInfo->adjustSize();
  for (TSZLabel* Themeless :
       {C.LblInstallDirInfo, C.LblInstallDirPath, C.LblCopyright, C.LblDirStatus})
    Themeless->SetDisableTheme(true);
}

}  // namespace

TZMainControls CreateMainControls(QWidget* Window) {
  Window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint);
  Window->setFixedSize(505, 303);
  Window->setFont(ProgramFont(11));
  Window->setWindowIcon(QIcon(QStringLiteral(":/res/icon.png")));
  Window->setWindowTitle(QString::fromUtf16(KApplicationTitle));

  TZMainControls C;
  C.ImgBackground = Picture(Window, ":/res/background.jpg", 0, 0, 506, 310);
  C.LblInstallDirInfo =
      Label(Window, 208, 89, Qt::white, WithStyle(ProgramFont(14), QFont::PreferAntialias, true));
  C.LblCopyright = Label(Window, 385, 285, KGrayText, ProgramFont(11));
  C.LblInstallDirPath = Label(Window, 209, 117, KSilver, ProgramFont(12));
  // The whole line is the place to click, whatever the folder's length.
  C.LblInstallDirPath->setMinimumWidth(256);
  C.ImgDRStatusNo = Picture(Window, ":/res/status_no.png", 178, 112, 24, 24);
  C.ImgDRStatusYes = Picture(Window, ":/res/status_yes.png", 178, 112, 24, 24);
  // Silver on the artwork itself, as the other labels: no box over the picture.
  C.LblProgressInfo = Label(Window, 208, 89, KSilver, ProgramFont(13));
  C.LblProgressInfo->hide();

  C.BtnInstall = new QPushButton(Window);
  C.BtnInstall->setGeometry(208, 152, 257, 33);
  C.BtnInstall->setFont(ProgramFont(16));
  C.BtnInstall->setEnabled(false);
  C.BtnUninstall = new QPushButton(Window);
  C.BtnUninstall->setGeometry(208, 193, 257, 33);
  C.BtnUninstall->setEnabled(false);

  C.EditInstallDirPath = new QLineEdit(Window);
  C.EditInstallDirPath->setGeometry(208, 114, 257, 22);
  C.EditInstallDirPath->setFont(WithStyle(ProgramFont(12), QFont::NoAntialias));
  C.EditInstallDirPath->hide();

  C.PBMain = new TZProgressBar(Window);
  C.PBMain->setGeometry(208, 117, 257, 14);
  C.PBMain->setRange(0, 0);
  C.PBMain->setTextVisible(false);
  C.PBMain->hide();

  C.LblDirStatus = Label(Window, 208, 232, KStatusGood, ProgramFont(12));
  C.LblDirStatus->setWordWrap(true);
  C.LblDirStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  C.LblDirStatus->setFixedSize(257, 48);

  // Where the status line is in the directory view.
  C.BtnCancel = new QPushButton(Window);
  C.BtnCancel->setGeometry(345, 240, 120, 28);
  C.BtnCancel->hide();

  QWidget::setTabOrder(C.BtnInstall, C.BtnUninstall);
  QWidget::setTabOrder(C.BtnUninstall, C.EditInstallDirPath);
  QWidget::setTabOrder(C.EditInstallDirPath, C.PBMain);
  QWidget::setTabOrder(C.PBMain, C.BtnCancel);
  SetTexts(C);
  return C;
}

void ShowStatus(const TZMainControls& C, TZGameDirState State, const TZTranslationFindings& Found) {
  const bool Valid = State == TZGameDirState::Valid;
  C.ImgDRStatusNo->setVisible(!Valid);
  C.ImgDRStatusYes->setVisible(Valid);
  C.ImgDRStatusNo->setToolTip(QString::fromUtf16(KHintNo));
  C.ImgDRStatusYes->setToolTip(QString::fromUtf16(KHintYes));
  C.LblDirStatus->setText(GameDirStatusText(State, Found));
  const bool Clean = Found.State != TZTranslationState::Changed;
  C.LblDirStatus->SetColor(Valid && Clean ? KStatusGood : KStatusBad);
  C.LblDirStatus->setToolTip(Valid ? ChangedEntryLines(Found).join(u'\n') : QString());
}

QString GameDirStatusText(TZGameDirState State, const TZTranslationFindings& Found) {
  switch (State) {
    case TZGameDirState::Valid: return TranslationStateText(Found);
    case TZGameDirState::NoFolder:
      return QStringLiteral(
          "Aucun dossier indiqué : cliquez sur le chemin pour saisir le "
          "dossier du jeu.");
    case TZGameDirState::NotFound:
      return QStringLiteral("Dossier introuvable : cliquez sur le chemin pour le corriger.");
    case TZGameDirState::NotTheGame:
      return QStringLiteral(
          "Ce dossier ne contient pas Duskreach 1.0 : cliquez sur le chemin "
          "pour le changer.");
    case TZGameDirState::OtherVersion:
      return QStringLiteral(
          "Ce dossier contient une autre version de Duskreach que la 1.0 : "
          "cliquez sur le chemin pour le changer.");
  }
  return QString();
}

void SetCommandState(QPushButton* Button, bool Enabled) {
  Button->setEnabled(Enabled);
  QFont Font = Button->font();
  Font.setBold(Enabled);
  Font.setUnderline(Enabled);
  Button->setFont(Font);
}

QString ShortenedDirPath(const QString& Path) {
  return Path.size() >= 40 ? Path.left(36) + QStringLiteral("...") : Path;
}

QString PathLabelText(const QString& Path) {
  return Path.isEmpty() ? QString::fromUtf16(KNoFolderHint) : ShortenedDirPath(Path);
}

QString ShortenedProgressText(const QString& Text) {
  return Text.size() > 46 ? Text.left(30) + QStringLiteral("...") + Text.right(13) : Text;
}
