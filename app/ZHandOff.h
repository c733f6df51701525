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
#pragma once

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <type_traits>

class TZHandOff {
 public:
  // How often, at the latest, ServeUntil handles the pending window messages.
  static constexpr std::chrono::milliseconds KMessageSlice{5};

  // Action thread: runs Work on the user-interface thread and waits for its end.
  // Called on the user-interface thread itself, it simply runs Work.
  template <typename TWork>
  void Run(TWork&& Work) {
    if (OnUIThread())
      Work();
    else
      RunRaw(&Invoke<std::remove_reference_t<TWork>>, &Work);
  }

  // User-interface thread: serves hand-offs and window messages until End is true,
  // then serves what is still queued and returns. Whoever sets End calls Wake().
  void ServeUntil(const std::atomic<bool>& End);
  // Wakes ServeUntil, so that it looks at its End flag again.
  void Wake();

  // Number of hand-offs served since the program started (for the benchmarks).
  quint64 Served() const { return FServedCount.load(std::memory_order_relaxed); }

 private:
  using TWorkFn = void (*)(void* Work);
  static bool OnUIThread();
  template <typename TWork>
  static void Invoke(void* Work) {
    (*static_cast<TWork*>(Work))();
  }
  void RunRaw(TWorkFn Fn, void* Work);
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
