/*
 * Routes three signals to one handler while a scope lives; the handler records the first signal's
 * number and sets the caller's flag, and the destructor puts the saved actions back.
 */
#include <signal.h>

#include <cerrno>

#include "platform/ZStopRequest.h"

namespace {

constexpr int KSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<std::atomic<bool>*> GFlag{nullptr};
volatile sig_atomic_t GSignal = 0;
struct sigaction GOld[3];

// Async-signal-safe: lock-free atomics and a sig_atomic_t only; errno kept.
void OnSignal(int Signal) {
  const int SavedErrno = errno;
  if (GSignal == 0) GSignal = Signal;
  if (std::atomic<bool>* Flag = GFlag.load()) Flag->store(true);
  errno = SavedErrno;
}

}  // namespace

static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);

TZStopRequestScope::TZStopRequestScope(std::atomic<bool>& Flag) {
  // Both globals are set before the handler is installed, so a signal arriving at once finds the
  // flag and its number is not wiped.
  GSignal = 0;
  GFlag.store(&Flag);
  struct sigaction Action {};
  Action.sa_handler = OnSignal;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;  // reads and writes under way go on
  for (int I = 0; I < 3; ++I) sigaction(KSignals[I], &Action, &GOld[I]);
}

TZStopRequestScope::~TZStopRequestScope() {
  for (int I = 0; I < 3; ++I) sigaction(KSignals[I], &GOld[I], nullptr);
  GFlag.store(nullptr);
}

int TZStopRequestScope::ExitStatus() const { return GSignal == 0 ? 0 : 128 + GSignal; }
