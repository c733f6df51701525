/*
 * Closes a window and ends the process if it stays, using a QPointer to notice deletion during
 * close().
 */
#include "ui/ZWindows.h"

#include <QPointer>
#include <QWidget>

#include "platform/ZProcess.h"

bool ForceCloseWindow(QWidget* Wnd) {
  if (!Wnd) return false;
  QPointer<QWidget> Guard(Wnd);
  const bool Closed = Wnd->close();
  if (Guard.isNull() || (Closed && !Guard->isVisible())) return false;
  EndOwnProcessNow(0);
}
