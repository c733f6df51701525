// TZHandOff: the blocking hand-off from a background action to the user-interface
// thread, and the waiting loop that serves it.
//
// The action thread calls Run(Work): the work is queued, the user-interface thread is
// woken, and Run returns once the work has run there (an exception thrown by the work
// is rethrown to the caller of Run). Hand-offs therefore run one at a time and in the
// order asked. The user-interface thread calls ServeUntil(End) and never blocks on the
// action thread: it runs each entry as soon as it arrives and handles the window
// messages between entries at least every KMessageSlice, until End has been set.
//
// Why not Qt::BlockingQueuedConnection: an installation hands off once per 2 KiB
// copied, and the event queue costs about 75 µs a round trip. Here the two threads
// meet on two atomics; each side spins for a few microseconds before it sleeps on a
// condition variable of its own (the user-interface thread with a time-out, so that
// window messages keep flowing during long quiet steps such as hashing). A side wakes
// the other only when that one has said it sleeps, so the mutexes stay off the fast
// path. (Not std::atomic::wait: the MinGW runtime's loses wake-ups and froze the
// action thread for good.)
//
// One action thread at a time: the program never runs two actions at once.
//
// The hand-off is the executor of the engine's report (report/ZExecutor.h): Run(Work).
#pragma once

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "report/ZExecutor.h"

class TZHandOff final : public TZExecutor {
 public:
  // How often, at the latest, ServeUntil handles the pending window messages.
  static constexpr std::chrono::milliseconds KMessageSlice{5};

  // Run(Work), from TZExecutor: on the action thread, runs Work on the user-interface
  // thread and waits for its end; on the user-interface thread itself, runs Work.

  // User-interface thread: serves hand-offs and window messages until End is true,
  // then serves what is still queued and returns. Whoever sets End calls Wake().
  void ServeUntil(const std::atomic<bool>& End);
  // Wakes ServeUntil, so that it looks at its End flag again.
  void Wake();

  // Number of hand-offs served since the program started (for the benchmarks).
  quint64 Served() const { return FServedCount.load(std::memory_order_relaxed); }

 protected:
  void RunRaw(TWorkFn Fn, void* Work) override;

 private:
  static bool OnUIThread();
  void Queue(TWorkFn Fn, void* Work);
  // Runs the queued entry if there is one; true when it did.
  bool ServeOne();
  // Action thread: sleeps until the entry numbered Seq has been served.
  void WaitForDone(quint32 Seq);
  // Waits until an entry arrives, End is set or Deadline passes.
  void WaitForEntry(const std::atomic<bool>& End, std::chrono::steady_clock::time_point Deadline);

  std::atomic<TWorkFn> FFn{nullptr};
  void* FWork = nullptr;
  std::exception_ptr FFailure;
  // Counts served hand-offs; the action thread waits on it for its own to be done.
  std::atomic<quint32> FDoneSeq{0};
  std::atomic<quint64> FServedCount{0};

  // The user-interface thread's sleep, waiting for an entry.
  std::mutex FSleepMutex;
  std::condition_variable FSleep;
  std::atomic<bool> FUISleeping{false};
  // The action thread's sleep, waiting for its entry to be served.
  std::mutex FActionMutex;
  std::condition_variable FActionSleep;
  std::atomic<bool> FActionSleeping{false};
};

// The program's one hand-off (the user-interface thread is the one that serves it).
TZHandOff& UIHandOff();
