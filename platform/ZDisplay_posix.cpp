#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "platform/ZDisplay.h"

namespace {

// Whether a server listens on the local socket Path (a leading '@' names one in
// Linux's abstract namespace). A server too busy to take the connection at once
// still counts.
bool Answers(const QByteArray& Path) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  if (Path.isEmpty() || std::size_t(Path.size()) >= sizeof Address.sun_path) return false;
  std::memcpy(Address.sun_path, Path.constData(), std::size_t(Path.size()));
  if (Path.startsWith('@')) Address.sun_path[0] = '\0';
  const int Socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (Socket < 0) return false;
  const socklen_t Length = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(Path.size()));
  const bool Connected =
      ::connect(Socket, reinterpret_cast<const sockaddr*>(&Address), Length) == 0 ||
      errno == EAGAIN || errno == EINPROGRESS;
  ::close(Socket);
  return Connected;
}

// DISPLAY is [host]:number[.screen]; a local one ("", "unix") is asked at its socket,
// a remote one (ssh's forwarding through localhost:10 included) is left to Qt.
bool X11Answers(const QByteArray& Display) {
  if (Display.startsWith('/')) return Answers(Display);  // a socket's own path
  const qsizetype Colon = Display.lastIndexOf(':');
  if (Colon < 0) return false;
  const QByteArray Host = Display.left(Colon);
  const QByteArray Number = Display.mid(Colon + 1).split('.').first();
  bool Numeric = false;
  Number.toUInt(&Numeric);
  if (!Numeric) return false;
  if (!Host.isEmpty() && Host != "unix") return true;
  const QByteArray Socket = "/tmp/.X11-unix/X" + Number;
  return Answers('@' + Socket) || Answers(Socket);
}

// As the Wayland client library finds its compositor: a socket handed over
// (WAYLAND_SOCKET), else WAYLAND_DISPLAY (default "wayland-0"), relative to
// XDG_RUNTIME_DIR unless it is a path.
bool WaylandAnswers() {
  if (!qgetenv("WAYLAND_SOCKET").isEmpty()) return true;
  QByteArray Name = qgetenv("WAYLAND_DISPLAY");
  if (Name.isEmpty()) Name = "wayland-0";
  if (Name.startsWith('/')) return Answers(Name);
  const QByteArray Runtime = qgetenv("XDG_RUNTIME_DIR");
  return !Runtime.isEmpty() && Answers(Runtime + '/' + Name);
}

}  // namespace

TZDisplayHere DisplayHere() {
  TZDisplayHere Here;
  Here.Forced = qgetenv("QT_QPA_PLATFORM");
  Here.Fallback = "xcb";
  Here.NeedsServer = true;
  Here.X11 = X11Answers(qgetenv("DISPLAY"));
  Here.Wayland = WaylandAnswers();
  return Here;
}
