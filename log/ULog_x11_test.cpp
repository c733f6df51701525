// The log window on a real X server (scripts/x11-test.sh), with and without a window
// manager: shown over the disabled main window after "Voir les logs", it stays above
// it when the player clicks the main window, which the window manager would otherwise
// raise over it (the log could then be hidden behind a window that takes no input).
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWindow>
#include <memory>

#include "log/ULog.h"

namespace {

xcb_connection_t* Connection() {
  auto* X11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return X11 ? X11->connection() : nullptr;
}

xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root; }

// The root's child that holds Window: the window itself, or the frame that a window
// manager put around it.
xcb_window_t TopLevelOf(xcb_window_t Window) {
  for (;;) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> Tree(
        xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), Window), nullptr), &free);
    if (!Tree || Tree->parent == Tree->root || Tree->parent == XCB_NONE) return Window;
    Window = Tree->parent;
  }
}

// Position of Window among the root's children, bottom first (X's stacking order).
int StackingIndex(xcb_window_t Window) {
  const xcb_window_t Top = TopLevelOf(Window);
  std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> Tree(
      xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), Root()), nullptr), &free);
  if (!Tree) return -1;
  const xcb_window_t* Children = xcb_query_tree_children(Tree.get());
  for (int I = 0; I < xcb_query_tree_children_length(Tree.get()); ++I)
    if (Children[I] == Top) return I;
  return -1;
}

// A real click of the X server's pointer (the window manager sees it as a player's).
void ClickAt(const QPoint& Global) {
  ASSERT_EQ(QProcess::execute(
                QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(Global.x()),
                 QString::number(Global.y()), QStringLiteral("click"), QStringLiteral("1")}),
            0)
      << "xdotool (Debian package xdotool) is needed";
  QTest::qWait(400);  // the window manager's restacking, and Qt's events
}

// A window manager frames and maps a new window in its own time, which a loaded machine
// stretches well beyond QTest's default of five seconds.
constexpr int ExposeTimeoutMs = 30000;

bool LogAbove(QWidget& Log, QWidget& Main) {
  return StackingIndex(Log.winId()) > StackingIndex(Main.winId());
}

TEST(LogWindowOnX11, StaysAboveTheDisabledMainWindow) {
  ASSERT_NE(Connection(), nullptr) << "run through scripts/x11-test.sh (QT_QPA_PLATFORM=xcb)";
  QWidget Main;
  Main.setWindowTitle(QStringLiteral("Main"));
  Main.setFixedSize(505, 303);
  Main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main, ExposeTimeoutMs));
  TFormLog Log(&Main);
  Log.show();  // as after "Voir les logs": the main window is disabled
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Log, ExposeTimeoutMs));
  ASSERT_FALSE(Main.isEnabled());
  // Shown last, so on top once the window manager has framed it (in its own time).
  ASSERT_TRUE(QTest::qWaitFor([&] { return LogAbove(Log, Main); }, 5000));

  // A point of the main window's client area that the log window does not cover.
  QPoint Free(-1, -1);
  for (int Y = Main.height() - 1; Y >= 0 && Free.x() < 0; --Y) {
    const QPoint Global = Main.mapToGlobal(QPoint(Main.width() / 2, Y));
    if (!Log.frameGeometry().contains(Global)) Free = Global;
  }
  ASSERT_GE(Free.x(), 0) << "the log window covers the whole main window";
  for (int Click = 0; Click < 2; ++Click) {
    ClickAt(Free);
    // Once the window manager has raised the main window (which ClickAt waits for),
    // the log window is above it again at once, or never.
    EXPECT_TRUE(QTest::qWaitFor([&] { return LogAbove(Log, Main); }, 3000))
        << "click " << Click << " with window manager " << qgetenv("ZELT_TEST_WM").constData();
  }
  EXPECT_TRUE(Log.isVisible());
  Log.SetMainWindow(nullptr);  // closing must not end the test's application
}

}  // namespace
