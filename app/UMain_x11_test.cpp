// The keyboard roads of the program on a real X server with a window manager
// (scripts/x11-test.sh openbox): real key presses from xdotool, as a player without a
// mouse makes them. The focus is shown where Return and Space will act, the path opens
// for typing, the access keys press their buttons, the dialogs take Return, and Escape
// closes the log window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/UCheck.h"
#include "app/UMain.h"
#include "log/ULog.h"
#include "platform/ZTestSteam.h"
#include "testsupport/ZTestUtil.h"
#include "tools/ZDemo.h"
#include "ui/SZLabel.h"

namespace {

// One step of a road: once Ready holds, xdotool presses Keys ("type:" and a text types
// the text, then the keys after a "|" are pressed).
struct TZStep {
  const char* What;
  std::function<bool()> Ready;
  QString Keys;
};

bool XdoTool(const QStringList& Args) {
  return QProcess::execute(QStringLiteral("xdotool"), Args) == 0;
}

// Runs the steps in order from the event loop (the program's own modal loops
// included), each once its condition holds; the names of the steps done, in order.
class TZRoad : public QObject {
 public:
  explicit TZRoad(std::vector<TZStep> Steps) : FSteps(std::move(Steps)) {
    connect(&FPoll, &QTimer::timeout, this, [this] { Next(); });
    FPoll.start(100);
  }
  QStringList Done;
  bool Failed = false;

 private:
  void Next() {
    if (FAt >= FSteps.size() || Failed) return;
    const TZStep& Step = FSteps[FAt];
    if (!Step.Ready()) return;
    QTest::qWait(150);  // the window manager's focus, after the window is up
    for (const QString& Part : Step.Keys.split(u'|')) {
      const bool Typing = Part.startsWith(QStringLiteral("type:"));
      if (!XdoTool(Typing ? QStringList{QStringLiteral("type"), QStringLiteral("--delay"),
                                        QStringLiteral("5"), Part.mid(5)}
                          : QStringList{QStringLiteral("key"), Part}))
        Failed = true;
    }
    Done << QString::fromLatin1(Step.What);
    ++FAt;
  }

  std::vector<TZStep> FSteps;
  std::size_t FAt = 0;
  QTimer FPoll;
};

QMessageBox* ShownMessage() {
  auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  return Box && Box->isVisible() && Box->isActiveWindow() ? Box : nullptr;
}

bool Takes(QWidget* Widget) {
  return FormMain && FormMain->isActiveWindow() && FormMain->isEnabled() &&
         !FormMain->property("ZeltActionRunning").toBool() && Widget->hasFocus();
}

class KeyboardOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(qgetenv("ZELT_TEST_WM"), QByteArray("openbox"))
        << "run through scripts/x11-test.sh openbox";
    ASSERT_TRUE(Tmp.isValid());
    QString Error;
    ASSERT_TRUE(MakeDemo(Tmp.path(), &Error)) << Error.toStdString();
    OldCwd = QDir::currentPath();
    QDir::setCurrent(Tmp.path() + QStringLiteral("/archive"));
    Steam = std::make_unique<TZTestSteam>(Tmp.path());
  }
  void TearDown() override {
    DestroyProgramWindows();
    QDir::setCurrent(OldCwd);
    Steam.reset();
  }

  // The program entry's steps, the end of the program recorded; then the road, and the
  // program's end waited for.
  void Drive(std::vector<TZStep> Steps) {
    TZRoad Road(std::move(Steps));
    FormMain = new TFormMain(TZSessionOptions{QString(), DemoGameVersion()});
    FormMain->OnTerminate() = [this] { ++Ended; };
    FormCheck = new TFormCheck(FormMain);
    FormLog = new TFormLog(FormMain);
    FormLog->OnTerminate() = [] { FormMain->RequestTerminate(); };
    FormMain->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ended > 0 || Road.Failed; }, 60000))
        << "steps done: " << Road.Done.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(Road.Failed) << "xdotool (Debian package xdotool) failed";
    Done = Road.Done;
  }

  QString Game() const { return Tmp.path() + QStringLiteral("/sourcemods/DRX"); }
  bool Installed() const {
    return QFile::exists(Game() + QStringLiteral("/resource/drx_french.txt"));
  }

  QTemporaryDir Tmp;
  QString OldCwd;
  std::unique_ptr<TZTestSteam> Steam;
  int Ended = 0;
  QStringList Done;
};

// The folder found: the focus is on "Installer" from the start, Return installs and
// Return closes the success dialog.
TEST_F(KeyboardOnX11, ReturnInstallsFromTheStart) {
  Drive({{"Return on Installer", [] { return Takes(FormMain->InstallButton()); },
          QStringLiteral("Return")},
         {"Return on the success dialog", [] { return ShownMessage() != nullptr; },
          QStringLiteral("Return")}});
  EXPECT_EQ(Ended, 1);
  EXPECT_EQ(Done.size(), 2);
  EXPECT_TRUE(Installed());
}

// Without Steam: the warning takes Return; the focus is on the path, Return opens it
// for typing, Escape gives the shown folder back, Space opens it again; the typed
// folder is confirmed with Return, the focus goes to "Installer", Alt+I installs.
TEST_F(KeyboardOnX11, TheFolderIsTypedAndInstalledWithoutTheMouse) {
  Steam->RemoveSteam();
  const QString Folder = QDir::toNativeSeparators(Game());
  auto Editing = [] {
    return FormMain && FormMain->InstallDirPathEdit()->isVisible() &&
           FormMain->InstallDirPathEdit()->hasFocus();
  };
  Drive(
      {{"Return on the warning", [] { return ShownMessage() != nullptr; },
        QStringLiteral("Return")},
       {"Return on the path", [] { return Takes(FormMain->InstallDirPathLabel()); },
        QStringLiteral("Return")},
       {"Escape in the edit box", Editing, QStringLiteral("type:/ailleurs|Escape")},
       {"Space on the path", [] { return Takes(FormMain->InstallDirPathLabel()); },
        QStringLiteral("space")},
       {"the folder typed", Editing, QStringLiteral("type:") + Folder + QStringLiteral("|Return")},
       {"Alt+I", [] { return Takes(FormMain->InstallButton()); }, QStringLiteral("alt+i")},
       {"Return on the success dialog", [] { return ShownMessage() != nullptr; },
        QStringLiteral("Return")}});
  EXPECT_EQ(Ended, 1);
  EXPECT_EQ(Done.size(), 7) << Done.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(Installed());
}

// A failed installation: Space presses the focused "Installer", Alt+V chooses "Voir
// les logs", and Escape closes the log window, which ends the program.
TEST_F(KeyboardOnX11, AltVShowsTheLogAndEscapeClosesIt) {
  const QString Target = Game() + QStringLiteral("/scripts/titles.txt");
  ASSERT_TRUE(QFile::setPermissions(Target, QFileDevice::ReadOwner));
  Drive({{"Space on Installer", [] { return Takes(FormMain->InstallButton()); },
          QStringLiteral("space")},
         {"Alt+V on the error dialog", [] { return ShownMessage() != nullptr; },
          QStringLiteral("alt+v")},
         {"Escape on the log window",
          [] { return FormLog && FormLog->isVisible() && FormLog->isActiveWindow(); },
          QStringLiteral("Escape")}});
  EXPECT_EQ(Ended, 1);
  EXPECT_EQ(Done.size(), 3) << Done.join(QStringLiteral(", ")).toStdString();
  EXPECT_FALSE(FormLog->isVisible());
  QFile::setPermissions(Target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace
