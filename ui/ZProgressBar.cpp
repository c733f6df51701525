#include "ui/ZProgressBar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

void TZProgressBar::paintEvent(QPaintEvent* Event) {
  if (minimum() != 0 || maximum() != 0) return QProgressBar::paintEvent(Event);
  // Drawn as 0 of 1: an empty bar, and no busy animation is started.
  QStylePainter Painter(this);
  QStyleOptionProgressBar Option;
  initStyleOption(&Option);
  Option.maximum = 1;
  Option.progress = 0;
  Painter.drawControl(QStyle::CE_ProgressBar, Option);
}
