#include "platform/ZDisplay.h"

// A Windows session always has its desktop.
TZDisplayHere DisplayHere() {
  TZDisplayHere Here;
  Here.Forced = qgetenv("QT_QPA_PLATFORM");
  Here.Fallback = "windows";
  return Here;
}
