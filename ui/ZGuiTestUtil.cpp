/*
 * Polls for a modal dialog on a timer and hands it to a test's callback, and searches an image for
 * a colour.
 */
#include "ui/ZGuiTestUtil.h"

#include <QApplication>
#include <QColor>
#include <QTimer>
#include <cstdlib>
#include <memory>

void WhenModal(std::function<void(QWidget*)> Act) {
  auto* Poll = new QTimer(qApp);
  // Counts empty polls: 5000 / 25 = 200, so the 201st gives up, after about five seconds.
  auto Ticks = std::make_shared<int>(0);
  QObject::connect(Poll, &QTimer::timeout, [Poll, Ticks, Act = std::move(Act)] {
    if (QWidget* Modal = QApplication::activeModalWidget()) {
      // Stopped before Act, which may run an event loop where a further tick would call it again.
      Poll->stop();
      Poll->deleteLater();
      Act(Modal);
    } else if (++*Ticks > 5000 / KPollInterval) {
      Poll->stop();  // no dialog came: the test's own checks will say so
      Poll->deleteLater();
    }
  });
  Poll->start(KPollInterval);
}

bool HasPixelNear(const QImage& Image, QColor Color, int Tolerance) {
  const QImage Rgb = Image.convertToFormat(QImage::Format_RGB32);
  for (int Y = 0; Y < Rgb.height(); ++Y)
    for (int X = 0; X < Rgb.width(); ++X) {
      const QColor C = Rgb.pixelColor(X, Y);
      if (std::abs(C.red() - Color.red()) <= Tolerance &&
          std::abs(C.green() - Color.green()) <= Tolerance &&
          std::abs(C.blue() - Color.blue()) <= Tolerance)
        return true;
    }
  return false;
}
