#include "app/UCheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QScreen>

#include "ui/SZLabel.h"
#include "ui/ZGuiTestUtil.h"

namespace {

QPoint CentredIn(const QRect& Outer, const QSize& Size) {
  return {Outer.left() + (Outer.width() - Size.width()) / 2,
          Outer.top() + (Outer.height() - Size.height()) / 2};
}

TEST(FormCheck, LooksAsTheSmallDarkPanelWithItsLabel) {
  QWidget Main;
  TFormCheck Check(&Main);
  EXPECT_EQ(Check.size(), QSize(249, 48));
  EXPECT_TRUE(Check.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(Check.windowType(), Qt::Tool);  // owned: no task-bar entry, stays in front
  EXPECT_EQ(Check.parentWidget(), &Main);
  TSZLabel* Lbl = Check.LblText();
  EXPECT_TRUE(Lbl->DisableTheme());
  EXPECT_EQ(Lbl->pos(), QPoint(8, 17));
  EXPECT_EQ(Lbl->font().family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(Lbl->font().pixelSize(), 15);
  EXPECT_EQ(Lbl->Color(), QColor(Qt::white));

  Check.SetText(QStringLiteral("Validation des fichiers locaux..."));
  const QImage Shot = Check.grab().toImage();
  EXPECT_EQ(Shot.pixelColor(1, 1), QColor(32, 32, 32));
  EXPECT_TRUE(HasPixelNear(Shot, Qt::white, 40));
  // A text wider than the window widens it: no step is cut ("Validation des fichiers
  // de désinstallation..." is, at 249 pixels), and the height stays.
  const QString Long = QStringLiteral("Validation des fichiers de désinstallation...");
  Check.SetText(Long);
  EXPECT_EQ(Check.height(), 48);
  EXPECT_GE(Check.width(), Lbl->fontMetrics().horizontalAdvance(Long) + 16);
  EXPECT_EQ(Check.Text(), Long);
  // The progress of a check shows under the text, and goes with the next step.
  EXPECT_FALSE(Check.Progress()->isVisibleTo(&Check));
  Check.SetProgress(512, 1024);
  EXPECT_TRUE(Check.Progress()->isVisibleTo(&Check));
  EXPECT_EQ(Check.Progress()->value(), 500);
  EXPECT_LE(Check.Progress()->geometry().right(), Check.width());
  Check.SetText(QStringLiteral("Validation des fichiers locaux..."));
  EXPECT_FALSE(Check.Progress()->isVisibleTo(&Check));
}

TEST(FormCheck, ShowingDisablesAndCentresHidingOrClosingEnables) {
  QWidget Main;
  Main.setGeometry(50, 40, 500, 300);
  Main.show();
  TFormCheck Check(&Main);

  // First showing: centred on the desktop.
  Check.show();
  EXPECT_FALSE(Main.isEnabled());
  EXPECT_EQ(Check.frameGeometry().topLeft(),
            CentredIn(Main.screen()->availableGeometry(), Check.frameGeometry().size()));
  Check.hide();
  EXPECT_TRUE(Main.isEnabled());

  // Later showings: centred over the main window, wherever it went.
  for (const QPoint To : {QPoint(120, 90), QPoint(10, 200)}) {
    Main.move(To);
    Check.show();
    EXPECT_FALSE(Main.isEnabled());
    EXPECT_EQ(Check.frameGeometry().topLeft(),
              CentredIn(Main.frameGeometry(), Check.frameGeometry().size()));
    Check.close();  // as the requirements error path does: hides
    EXPECT_FALSE(Check.isVisible());
    EXPECT_TRUE(Main.isEnabled());
  }
}

}  // namespace
