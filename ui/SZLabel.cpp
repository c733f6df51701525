#include "ui/SZLabel.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace {

// Themed drawing needs a style to draw with; without one only plain drawing exists.
bool StyleServicesEnabled() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

}  // namespace

TSZLabel::TSZLabel(QWidget* Parent) : QLabel(Parent) { ApplyThemeSetting(true); }

TSZLabel::TSZLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {
  ApplyThemeSetting(true);
}

void TSZLabel::SetDisableTheme(bool Value) {
  if (Value == FDisableTheme) return;
  FDisableTheme = Value;
  ApplyThemeSetting(!Value);
}

void TSZLabel::SetColor(const QColor& Value) {
  FColor = Value;
  update();
}

void TSZLabel::Invalidate() {
  ApplyThemeSetting(!FDisableTheme);
  update();
}

void TSZLabel::ApplyThemeSetting(bool ThemeAllowed) {
  FPlainRenderer = true;
  if (ThemeAllowed && StyleServicesEnabled()) FPlainRenderer = false;
}

void TSZLabel::changeEvent(QEvent* Event) {
  // A new style or palette must not bring back themed drawing for an opted-out label.
  if (Event->type() == QEvent::StyleChange || Event->type() == QEvent::PaletteChange)
    ApplyThemeSetting(!FDisableTheme);
  QLabel::changeEvent(Event);
}

void TSZLabel::paintEvent(QPaintEvent* Event) {
  const QColor Pen = FColor.isValid() ? FColor : palette().color(QPalette::WindowText);
  if (!FPlainRenderer || text().isEmpty()) {
    QLabel::paintEvent(Event);
  } else {
    QPainter Painter(this);
    Painter.setFont(font());
    Painter.setPen(Pen);
    const int Flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
    Painter.drawText(contentsRect().adjusted(margin(), margin(), -margin(), -margin()), Flags,
                     text());
  }
  // A label that the keyboard reaches shows that it has the focus, in its own colour
  // (the style's focus frame may not show on the artwork).
  if (hasFocus()) {
    QPainter Painter(this);
    Painter.setPen(QPen(Pen, 1, Qt::DotLine));
    Painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}
