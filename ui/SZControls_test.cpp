#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyleFactory>
#include <memory>
#include <vector>

#include "ui/SZLabel.h"
#include "ui/SZRichEdit.h"
#include "ui/ZFonts.h"
#include "ui/ZGuiTestUtil.h"

namespace {

const QColor KBlue(0, 0, 255);
const QColor KGreen(0, 160, 0);

// An application style sheet that recolours text, as a user theme would.
class StyleSheet : public ::testing::Test {
 protected:
  void TearDown() override { qApp->setStyleSheet(QString()); }
};

QImage Shot(QWidget& W) {
  W.show();
  QApplication::processEvents();
  return W.grab().toImage();
}

TEST_F(StyleSheet, AnOptedOutLabelDrawsInItsOwnColourEvenAfterAStyleChange) {
  qApp->setStyleSheet(QStringLiteral("QLabel { color: rgb(0,0,255); background: white; }"));
  for (const bool Opt : {false, true}) {
    SCOPED_TRACE(Opt);
    // setStyle() does not take the style: keep them alive longer than the label.
    std::vector<std::unique_ptr<QStyle>> Styles;
    TSZLabel Lbl(QStringLiteral("WWWW MMMM"));
    QFont F = Lbl.font();
    F.setPixelSize(24);
    F.setBold(true);
    Lbl.setFont(F);
    Lbl.SetColor(KGreen);
    Lbl.SetDisableTheme(Opt);
    Lbl.resize(200, 40);
    for (int Round = 0; Round < 2; ++Round) {
      const QImage Image = Shot(Lbl);
      EXPECT_EQ(HasPixelNear(Image, KGreen, 30), Opt);
      EXPECT_EQ(HasPixelNear(Image, KBlue, 30), !Opt);
      EXPECT_EQ(Lbl.UsesPlainRenderer(), Opt);
      Styles.emplace_back(QStyleFactory::create(QStringLiteral("Windows")));
      Lbl.setStyle(Styles.back().get());  // a theme change
    }
  }
}

TZCharAttributes Big(QColor Color) { return {Color, QStringLiteral("Tahoma"), 20, true}; }

// Without the hook a style sheet recolours the lines; the first opt-out registers it,
// and from then on every rich edit keeps its line colours with the style's background.
TEST_F(StyleSheet, TheHookKeepsLineColoursWithTheStylesBackground) {
  qApp->setStyleSheet(
      QStringLiteral("TSZRichEdit { color: rgb(0,0,255); background: rgb(40,40,40); }"));
  ASSERT_FALSE(TSZRichEdit::StyleHookRegistered());
  TSZRichEdit Plain;
  Plain.resize(300, 100);
  Plain.AppendLine(QStringLiteral("WWWW MMMM"), Big(KGreen));
  QImage Image = Shot(Plain);
  EXPECT_TRUE(HasPixelNear(Image, KBlue, 30));
  EXPECT_FALSE(HasPixelNear(Image, KGreen, 30));

  TSZRichEdit OptedOut;
  OptedOut.SetDisableTheme(true);
  EXPECT_TRUE(TSZRichEdit::StyleHookRegistered());
  TSZRichEdit Second;  // a second opt-out does not register again (that would throw)
  EXPECT_NO_THROW(Second.SetDisableTheme(true));
  Second.SetDisableTheme(false);
  EXPECT_TRUE(TSZRichEdit::StyleHookRegistered());  // never unregistered

  Image = Shot(Plain);  // the hook covers every TSZRichEdit
  EXPECT_TRUE(HasPixelNear(Image, KGreen, 30));
  EXPECT_FALSE(HasPixelNear(Image, KBlue, 30));
  EXPECT_EQ(Image.pixelColor(Image.width() / 2, Image.height() - 20), QColor(40, 40, 40));
}

TEST(SZRichEdit, UnderADarkPaletteLinesKeepTheirColourOnTheDarkBase) {
  TSZRichEdit View;
  View.SetDisableTheme(true);
  QPalette Dark = View.palette();
  Dark.setColor(QPalette::Base, QColor(20, 20, 20));
  Dark.setColor(QPalette::Text, QColor(230, 230, 230));
  View.setPalette(Dark);
  View.resize(300, 100);
  View.AppendLine(QStringLiteral("WWWW MMMM"), Big(KGreen));
  const QImage Image = Shot(View);
  EXPECT_TRUE(HasPixelNear(Image, KGreen, 30));
  EXPECT_EQ(Image.pixelColor(Image.width() / 2, Image.height() - 20), QColor(20, 20, 20));
}

TEST(SZRichEdit, LineBreaksMakeRowsAndRowsReachTheViewInOneBatch) {
  TSZRichEdit View;
  const TZCharAttributes Red{QColor(255, 0, 0), QStringLiteral("Tahoma"), 8};
  int Inserts = 0;
  QObject::connect(View.model(), &QAbstractItemModel::rowsInserted, [&] { ++Inserts; });
  View.AppendLine(QStringLiteral("a\nb\r\nc\rd"), Red);
  View.AppendLine(QStringLiteral("\n"), Red);
  ASSERT_EQ(View.LineCount(), 6);
  const char* Expected[] = {"a", "b", "c", "d", "", ""};
  for (int I = 0; I < 6; ++I) {
    EXPECT_EQ(View.Line(I), QLatin1String(Expected[I]));
    EXPECT_EQ(View.LineAttributes(I), Red);
  }
  EXPECT_EQ(View.model()->rowCount(), 0);  // not yet: one insertion per event-loop turn
  QApplication::processEvents();
  EXPECT_EQ(View.model()->rowCount(), 6);
  EXPECT_EQ(Inserts, 1);
}

TEST(SZRichEdit, SelectedTextTakesEachSelectedLineOnceInOrder) {
  TSZRichEdit View;
  for (const char* L : {"zero", "un", "deux", "trois", "quatre"})
    View.AppendLine(QLatin1String(L), {Qt::black, QStringLiteral("Tahoma"), 8});
  View.Model().FlushPending();
  EXPECT_FALSE(View.HasSelection());
  EXPECT_EQ(View.SelectedText(), QString());
  auto* Sel = View.selectionModel();
  auto Range = [&](int A, int B) {
    return QItemSelection(View.model()->index(A, 0), View.model()->index(B, 0));
  };
  Sel->select(Range(3, 4), QItemSelectionModel::Select);  // out of order and overlapping
  Sel->select(Range(1, 3), QItemSelectionModel::Select);
  EXPECT_EQ(View.SelectedText(), QStringLiteral("un\ndeux\ntrois\nquatre"));
}

// By scrolling, or whole in the row's tool tip.
TEST(SZRichEdit, TheLongestLineIsReachableByScrolling) {
  TSZRichEdit View;
  View.resize(200, 100);
  const TZCharAttributes A{Qt::black, QStringLiteral("Tahoma"), 8};
  View.AppendLine(QStringLiteral("court"), A);
  const QString Long(300, u'm');
  View.AppendLine(Long, A);
  View.show();
  QApplication::processEvents();
  const int Needed = QFontMetrics(A.Font()).horizontalAdvance(Long);
  EXPECT_GE(View.horizontalScrollBar()->maximum() + View.viewport()->width(), Needed);
  EXPECT_EQ(View.model()->index(1, 0).data(Qt::ToolTipRole).toString(), Long);
}

}  // namespace

namespace {

// The message dialogs, which set no font of their own, use the face of the program's
// windows.
TEST(ProgramFont, IsTheFaceOfEveryWindow) {
  const QFont Saved = QApplication::font();
  UseProgramFontForEveryWindow();
  const QString Face = QFontInfo(ProgramFont(11)).family();
  EXPECT_EQ(QFontInfo(QApplication::font("QMessageBox")).family(), Face);
  QMessageBox Box;
  EXPECT_EQ(QFontInfo(Box.font()).family(), Face);
  EXPECT_EQ(QApplication::font().pointSizeF(), Saved.pointSizeF());
  QApplication::setFont(Saved);
}

}  // namespace
