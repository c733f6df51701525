/*
 * Draws the dark check panel and ties its visibility to the owner's input. SetText sizes the
 * label, then FitText fits the window and the bar to it; SetProgress only fills and reveals that
 * bar, so a text has to come first. Show and hide events drive the owner's locking and the
 * placement, with FShownBefore choosing between desktop and owner.
 */
#include "app/UCheck.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "ui/SZLabel.h"
#include "ui/ZAccessible.h"
#include "ui/ZFonts.h"
#include "ui/ZProgressBar.h"

namespace {

constexpr int KClientWidth = 249;
constexpr int KClientHeight = 48;

}  // namespace

TFormCheck::TFormCheck(QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint), FOwner(Owner) {
  setFixedSize(KClientWidth, KClientHeight);
  QPalette Pal = palette();
  Pal.setColor(QPalette::Window, QColor(32, 32, 32));
  Pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(Pal);
  setAutoFillBackground(true);
  setFont(ProgramFont(11));

  FLblText = new TSZLabel(this);
  FLblText->setObjectName(QStringLiteral("LblText"));
  FLblText->setFont(ProgramFont(15));
  FLblText->SetColor(Qt::white);
  FLblText->setTextFormat(Qt::PlainText);
  FLblText->move(8, 17);
  FProgress = new TZProgressBar(this);
  FProgress->setTextVisible(false);
  FProgress->setRange(0, 1000);
  FProgress->setAccessibleName(QStringLiteral("Progression de la vérification"));
  FProgress->hide();
  setAccessibleName(QStringLiteral("Vérification"));
  FormCreate();
}

void TFormCheck::FormCreate() { FLblText->SetDisableTheme(true); }

void TFormCheck::SetText(const QString& Text) {
  FLblText->setText(Text);
  // FitText reads the label's width, so the label must take its new size first.
  FLblText->adjustSize();
  FProgress->hide();
  FitText();
  AnnounceTextChange(FLblText);
}

void TFormCheck::SetProgress(qint64 Done, qint64 Total) {
  // A Total of zero or less counts as finished and fills the bar. Otherwise 3 of 8 gives 375,
  // described as "37 %" because the division by 10 truncates.
  const int Permille = Total > 0 ? int(std::clamp<qint64>(Done * 1000 / Total, 0, 1000)) : 1000;
  FProgress->setValue(Permille);
  FProgress->setAccessibleDescription(QStringLiteral("%1 %").arg(Permille / 10));
  FProgress->show();
}

// Wide enough for its text, centred where the narrower window was centred.
void TFormCheck::FitText() {
  const int Width = std::max(KClientWidth, FLblText->width() + 2 * 8);
  if (Width != width()) {
    // Taken before the resize, which would shift the centre. A label 300 wide gives a window of
    // 316, and a shorter text later shrinks it back to 249 at the least.
    const QPoint Centre = geometry().center();
    setFixedSize(Width, KClientHeight);
    move(Centre.x() - Width / 2, y());
  }
  // Outside the condition because the bar gets its geometry only here, even when the width stays
  // 249.
  FProgress->setGeometry(8, KClientHeight - 9, width() - 16, 4);
}

QString TFormCheck::Text() const { return FLblText->text(); }

void TFormCheck::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Spontaneous events come from the window system, such as a restore after minimising, and must
  // not recentre the panel.
  if (!Event->spontaneous()) FormShow();
}

void TFormCheck::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (!Event->spontaneous()) FormHide();
}

void TFormCheck::closeEvent(QCloseEvent* Event) {
  Event->accept();  // a close request only hides this window
}

void TFormCheck::FormShow() {
  if (FOwner) {
    FOwner->setEnabled(false);
    setEnabled(true);  // an owned window is not part of its owner's input
  }
  // Without an owner this branch is always taken, so CentreOverOwner can use FOwner unchecked.
  if (!FShownBefore || !FOwner)
    CentreOnDesktop();
  else
    CentreOverOwner();
  FShownBefore = true;
}

void TFormCheck::FormHide() {
  if (FOwner) FOwner->setEnabled(true);
}

void TFormCheck::CentreOnDesktop() {
  const QScreen* Screen = FOwner ? FOwner->screen() : QGuiApplication::primaryScreen();
  if (!Screen) return;
  const QRect Desk = Screen->availableGeometry();
  const QRect Outer = frameGeometry();
  move(Desk.left() + (Desk.width() - Outer.width()) / 2,
       Desk.top() + (Desk.height() - Outer.height()) / 2);
}

void TFormCheck::CentreOverOwner() {
  const QRect Main = FOwner->frameGeometry();
  const QRect Outer = frameGeometry();
  move(Main.left() + (Main.width() - Outer.width()) / 2,
       Main.top() + (Main.height() - Outer.height()) / 2);
}
