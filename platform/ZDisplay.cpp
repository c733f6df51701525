#include "platform/ZDisplay.h"

#include <QList>

namespace {

// The platform names of a QT_QPA_PLATFORM list, without their options.
QList<QByteArray> NamesOf(const QByteArray& Platforms) {
  QList<QByteArray> Names;
  for (const QByteArray& Item : Platforms.split(';')) {
    const qsizetype Options = Item.indexOf(':');
    const QByteArray Name = (Options < 0 ? Item : Item.left(Options)).trimmed();
    if (!Name.isEmpty()) Names << Name;
  }
  return Names;
}

// Whether Name may start here.
bool MayStart(const QByteArray& Name, const TZDisplayHere& Here) {
  if (Name == "xcb") return Here.X11;
  if (Name.startsWith("wayland")) return Here.Wayland;  // wayland, wayland-egl, ...
  return true;  // needs no server (offscreen, vnc, ...), or is left to Qt
}

}  // namespace

TZDisplayPlan PlanDisplay(const TZDisplayHere& Here) {
  TZDisplayPlan Plan;
  QList<QByteArray> Names = NamesOf(Here.Forced);
  if (Names.isEmpty()) {
    // Qt's default: this system's own platform, and Wayland where the session is one.
    if (!Here.Forced.isEmpty()) Plan.Platforms = Here.Fallback;
    Names = {Here.Fallback, QByteArrayLiteral("wayland")};
  } else if (!Names.contains(Here.Fallback)) {
    Plan.Platforms = Here.Forced + ';' + Here.Fallback;
    Names << Here.Fallback;
  }
  if (!Here.NeedsServer) return Plan;
  Plan.CanStart = false;
  for (const QByteArray& Name : Names)
    if (MayStart(Name, Here)) Plan.CanStart = true;
  return Plan;
}
