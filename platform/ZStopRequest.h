// The console's requests to stop a program: Ctrl+C and SIGTERM (and a closed terminal,
// SIGHUP) on POSIX; Ctrl+C, Ctrl+Break and the closing of the console window (or the
// session's end) on Windows.
//
// While a TZStopRequestScope lives, these no longer end the process: each sets the
// scope's flag, which the work under way looks at between its steps, so that it ends
// in order (a walk undoes itself). Outside a scope they do what they always do.
//
// Windows ends a process whose console is closed as soon as the handler returns, and
// at the latest some seconds later: the handler then waits, up to KStopGraceMs, for the
// scope to end, so that the work has time to undo itself.
//
// One scope at a time, made and ended on one thread. The flag is set from a signal
// handler (POSIX) or from the console's own thread (Windows).
#pragma once

#include <atomic>

class TZStopRequestScope {
 public:
  static constexpr int KStopGraceMs = 4500;

  explicit TZStopRequestScope(std::atomic<bool>& Flag);
  ~TZStopRequestScope();
  TZStopRequestScope(const TZStopRequestScope&) = delete;
  TZStopRequestScope& operator=(const TZStopRequestScope&) = delete;

#ifdef _WIN32
  // What the console calls on its own thread for each of its events (registered while
  // a scope lives): nonzero when handled. Public for the tests, which have no console
  // to send events through under Wine.
  static int __stdcall ConsoleEvent(unsigned long Event);
#endif

  // The exit status that tells the request apart (128 + the signal on POSIX: 130 for
  // Ctrl+C, 143 for SIGTERM, 129 for SIGHUP; 130 on Windows), 0 when none came.
  int ExitStatus() const;
};
