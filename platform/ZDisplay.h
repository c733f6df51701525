// Whether the program's windows can start, worked out before the application object is
// made: Qt ends the process (SIGABRT, a message in English on standard error) inside
// that object's constructor when no platform plugin of those it tries can start, which
// a player never sees.
//
// The platforms come from QT_QPA_PLATFORM, a list separated by ';' whose names may
// carry options after ':' ("wayland;xcb", "xcb:nograb"), else from Qt's default
// (this system's own platform, Wayland first in a Wayland session). A forced list
// that lacks this system's own platform gets it added at its end: a platform that the
// program does not carry (the Linux archive carries xcb alone) or that cannot start
// then falls back to it instead of ending the process. On POSIX xcb and Wayland need
// a display server: when every platform tried is one of those and neither server
// answers, nothing can start. Platforms that need none (offscreen, minimal, vnc,
// eglfs, linuxfb, ...), and names this program does not know, are left to Qt.
#pragma once

#include <QByteArray>
#include <optional>

// What this process has to start its windows with.
struct TZDisplayHere {
  QByteArray Forced;         // QT_QPA_PLATFORM, empty when not set
  QByteArray Fallback;       // this system's own platform: "xcb", "windows"
  bool NeedsServer = false;  // xcb and Wayland need a display server (POSIX)
  bool X11 = false;          // an X server answers at DISPLAY
  bool Wayland = false;      // a Wayland compositor answers (WAYLAND_DISPLAY, WAYLAND_SOCKET)
};

struct TZDisplayPlan {
  bool CanStart = true;
  // The value to give QT_QPA_PLATFORM before the application is made; none: leave it.
  std::optional<QByteArray> Platforms;
};

// The plan for Here. Pure.
TZDisplayPlan PlanDisplay(const TZDisplayHere& Here);

// This process's environment, with its display servers asked whether they answer (a
// connection opened and closed at once, nothing sent). Windows: a desktop is always
// there. Never throws.
TZDisplayHere DisplayHere();
