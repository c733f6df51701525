#include "ui/ZWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QWidget>

namespace {

// A window whose close handling refuses, as the main window does in its progress view.
class TStubborn : public QWidget {
 protected:
  void closeEvent(QCloseEvent* Event) override { Event->ignore(); }
};

TEST(ForceCloseWindow, NoWindowGivesFalse) { EXPECT_FALSE(ForceCloseWindow(nullptr)); }

TEST(ForceCloseWindow, AWindowThatClosesGivesFalse) {
  QWidget Hides;
  Hides.show();
  EXPECT_FALSE(ForceCloseWindow(&Hides));
  EXPECT_FALSE(Hides.isVisible());

  QPointer<QWidget> Deletes = new QWidget;
  Deletes->setAttribute(Qt::WA_DeleteOnClose);
  Deletes->show();
  EXPECT_FALSE(ForceCloseWindow(Deletes));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Deletes.isNull());
}

// Refusing the close ends the process at once with exit code 0; the rest of the
// program (here: the line after the call) never runs.
TEST(ForceCloseWindowDeathTest, AWindowThatStaysEndsTheProcessWithCodeZero) {
  EXPECT_EXIT(
      {
        TStubborn Window;
        Window.show();
        ForceCloseWindow(&Window);
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
