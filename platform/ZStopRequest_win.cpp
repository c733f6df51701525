#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/ZStopRequest.h"

namespace {

std::atomic<std::atomic<bool>*> GFlag{nullptr};
std::atomic<bool> GReceived{false};
HANDLE GEnded = nullptr;  // set once the scope has ended

BOOL WINAPI OnConsoleEvent(DWORD Event) { return TZStopRequestScope::ConsoleEvent(Event); }

}  // namespace

int __stdcall TZStopRequestScope::ConsoleEvent(unsigned long Event) {
  std::atomic<bool>* Flag = GFlag.load();
  if (!Flag) return FALSE;  // no scope: the default handler ends the process
  GReceived.store(true);
  Flag->store(true);
  switch (Event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return TRUE;  // handled: the work stops in order
    default:
      // The console goes (closed, log-off, shutdown): the process ends once this
      // returns, so the work is given the time to undo itself first.
      WaitForSingleObject(GEnded, KStopGraceMs);
      return TRUE;
  }
}

TZStopRequestScope::TZStopRequestScope(std::atomic<bool>& Flag) {
  GReceived.store(false);
  if (!GEnded) GEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(GEnded);
  GFlag.store(&Flag);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// The handler waiting for the end is let go first: the handler list may be locked
// while a handler runs.
TZStopRequestScope::~TZStopRequestScope() {
  GFlag.store(nullptr);
  SetEvent(GEnded);
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

int TZStopRequestScope::ExitStatus() const { return GReceived.load() ? 130 : 0; }
