// A label that can opt out of the application style. With DisableTheme true the
// caption is drawn with plain text drawing (QPainter::drawText with the label's own
// font and its own colour, see SetColor); the style's text drawing (which a style
// sheet or a dark palette may recolour) is then never used. With DisableTheme false
// it paints as a QLabel does. User-interface thread only.
#pragma once

#include <QColor>
#include <QLabel>

class TSZLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(bool DisableTheme READ DisableTheme WRITE SetDisableTheme)

 public:
  explicit TSZLabel(QWidget* Parent = nullptr);
  explicit TSZLabel(const QString& Text, QWidget* Parent = nullptr);

  bool DisableTheme() const { return FDisableTheme; }
  // Same value: nothing happens. The change shows at the next repaint.
  void SetDisableTheme(bool Value);

  // The label's own text colour, used by the plain drawing. Until it is set, the
  // palette's window-text colour at the time of painting is used.
  QColor Color() const { return FColor; }
  void SetColor(const QColor& Value);

  // Applies the renderer choice again, then requests a repaint.
  void Invalidate();

  // A label given a focus policy shows a dotted frame of its colour while it has the
  // keyboard focus.
  // True while the caption is drawn with plain text drawing.
  bool UsesPlainRenderer() const { return FPlainRenderer; }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  void ApplyThemeSetting(bool ThemeAllowed);

  bool FDisableTheme = false;
  bool FPlainRenderer = false;
  QColor FColor;
};
