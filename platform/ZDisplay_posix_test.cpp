// The display servers as the start asks them: an X server at DISPLAY's socket (in
// Linux's abstract namespace or in /tmp/.X11-unix), a Wayland compositor at
// WAYLAND_DISPLAY beneath XDG_RUNTIME_DIR; a socket that no server listens on is none.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>
#include <map>

#include "platform/ZDisplay.h"

namespace {

// A server listening on Path ('@' first: the abstract namespace) while it lives.
class TZListener {
 public:
  explicit TZListener(const QByteArray& Path) {
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::memcpy(Address.sun_path, Path.constData(), std::size_t(Path.size()));
    if (Path.startsWith('@')) Address.sun_path[0] = '\0';
    FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const socklen_t Length = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(Path.size()));
    FListening = FSocket >= 0 &&
                 ::bind(FSocket, reinterpret_cast<const sockaddr*>(&Address), Length) == 0 &&
                 ::listen(FSocket, 4) == 0;
  }
  ~TZListener() {
    if (FSocket >= 0) ::close(FSocket);
  }
  TZListener(const TZListener&) = delete;
  TZListener& operator=(const TZListener&) = delete;
  bool Listening() const { return FListening; }

 private:
  int FSocket = -1;
  bool FListening = false;
};

class DisplayServers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* Name :
         {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"}) {
      if (qEnvironmentVariableIsSet(Name)) FSaved[Name] = qgetenv(Name);
      qunsetenv(Name);
    }
  }
  void TearDown() override {
    for (const char* Name :
         {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
      qunsetenv(Name);
    for (const auto& [Name, Value] : FSaved) qputenv(Name.c_str(), Value);
  }

  // A display number that nothing listens on, in the abstract namespace and in /tmp.
  static QByteArray FreeDisplay() {
    for (int N = 7300 + int(::getpid() % 500);; ++N) {
      const QByteArray Number = QByteArray::number(N);
      qputenv("DISPLAY", ':' + Number);
      if (!DisplayHere().X11) return Number;
    }
  }

  std::map<std::string, QByteArray> FSaved;
};

TEST_F(DisplayServers, AnXServerIsFoundAtItsSocket) {
  EXPECT_FALSE(DisplayHere().X11);  // no DISPLAY
  const QByteArray Number = FreeDisplay();
  qputenv("DISPLAY", ':' + Number);
  EXPECT_FALSE(DisplayHere().X11);
  TZListener Server('@' + QByteArray("/tmp/.X11-unix/X") + Number);
  ASSERT_TRUE(Server.Listening());
  for (const QByteArray& Display : {':' + Number, ':' + Number + ".0", "unix:" + Number + ".1"}) {
    SCOPED_TRACE(Display.toStdString());
    qputenv("DISPLAY", Display);
    EXPECT_TRUE(DisplayHere().X11);
  }
  // Not a display's name; a remote one, which only Qt can judge.
  for (const char* Display : {"", "garbage", ":", ":x"}) {
    qputenv("DISPLAY", Display);
    EXPECT_FALSE(DisplayHere().X11) << Display;
  }
  qputenv("DISPLAY", "elsewhere.example:0");
  EXPECT_TRUE(DisplayHere().X11);
}

TEST_F(DisplayServers, AWaylandCompositorIsFoundBeneathTheRuntimeFolder) {
  QTemporaryDir Runtime;
  const QByteArray Dir = QFile::encodeName(Runtime.path());
  EXPECT_FALSE(DisplayHere().Wayland);
  qputenv("XDG_RUNTIME_DIR", Dir);
  EXPECT_FALSE(DisplayHere().Wayland);
  {
    // Without WAYLAND_DISPLAY the client library takes wayland-0.
    TZListener Default(Dir + "/wayland-0");
    ASSERT_TRUE(Default.Listening());
    EXPECT_TRUE(DisplayHere().Wayland);
    qputenv("WAYLAND_DISPLAY", "wayland-7");
    EXPECT_FALSE(DisplayHere().Wayland);
  }
  TZListener Named(Dir + "/wayland-7");
  ASSERT_TRUE(Named.Listening());
  EXPECT_TRUE(DisplayHere().Wayland);
  qputenv("WAYLAND_DISPLAY", Dir + "/wayland-7");  // a path of its own
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_TRUE(DisplayHere().Wayland);
  // The socket file of a compositor that is gone answers nothing.
  qputenv("WAYLAND_DISPLAY", Dir + "/wayland-0");
  EXPECT_FALSE(DisplayHere().Wayland);
  // A socket handed over by the compositor.
  qputenv("WAYLAND_SOCKET", "5");
  EXPECT_TRUE(DisplayHere().Wayland);
}

TEST_F(DisplayServers, TheForcedPlatformIsRead) {
  qputenv("QT_QPA_PLATFORM", "wayland");
  const TZDisplayHere Here = DisplayHere();
  EXPECT_EQ(Here.Forced, QByteArray("wayland"));
  EXPECT_EQ(Here.Fallback, QByteArray("xcb"));
  EXPECT_TRUE(Here.NeedsServer);
}

}  // namespace
