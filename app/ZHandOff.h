// TZHandOff: the hand-off from a background action to the user-interface thread, and
// the waiting loop that serves it.
//
// The action thread gives work in two ways, both served on the user-interface thread
// one entry at a time, in the order given:
// - Post(Work) queues the work and returns at once: log lines and progress figures,
//   which need no answer, never make the action wait for the screen;
// - Run(Work) queues the work, wakes the user-interface thread and returns once the
//   work has run there (after every entry posted before it): for what needs an answer
//   or must be seen done, such as a dialog. An exception thrown by its work is
//   rethrown to the caller of Run; one thrown by a posted work is rethrown once, to
//   the caller of the next Post (once that Post has queued its work) or of the next
//   Run (once that Run's work has run).
// The user-interface thread calls ServeUntil(End) and never blocks on the action
// thread: it runs the entries as they arrive and handles the window messages between
// them at least every KMessageSlice, until End has been set.
//
// Why not Qt's event queue: an installation gives one entry per 2 KiB copied, and a
// queued call costs about 75 µs a round trip. Here the action thread appends to a
// vector under a mutex, and the user-interface thread takes the whole vector at once
// and runs it outside the lock. Each side spins for a few microseconds before it sleeps
// on a condition variable (the user-interface thread with a time-out, so that window
// messages keep flowing during long quiet steps such as hashing); a side wakes the
// other only when that one has said it sleeps. (Not std::atomic::wait: the MinGW
// runtime's loses wake-ups and froze the action thread for good.)
//
// A user-interface thread that falls far behind (KMaxQueued entries waiting) makes
// Post wait until it has taken them, so that memory stays bounded; it never waits for
// the work itself.
//
// One action thread at a time: the program never runs two actions at once.
//
// The hand-off is the executor of the engine's report (patcher/report/ZExecutor.h).
#pragma once

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

#include "patcher/report/ZExecutor.h"

class TZHandOff final : public TZExecutor {
 public:
  // How often, at the latest, ServeUntil handles the pending window messages.
  static constexpr std::chrono::milliseconds KMessageSlice{5};
  // Entries that may wait in the queue before Post waits for the user-interface
  // thread to take them.
  static constexpr size_t KMaxQueued = 1 << 16;

  // Run(Work) and Post(Work), from TZExecutor: on the action thread as above; on the
  // user-interface thread itself, both run Work at once.

  // User-interface thread: serves entries and window messages until End is true,
  // then serves what is still queued and returns. Whoever sets End calls Wake().
  void ServeUntil(const std::atomic<bool>& End);
  // Wakes ServeUntil, so that it looks at its End flag again.
  void Wake();

  // Entries served since the program started, and how many of them the action thread
  // waited for (Run from another thread), for the benchmarks.
  quint64 Served() const { return FServedCount.load(std::memory_order_relaxed); }
  quint64 Waited() const { return FWaitedCount.load(std::memory_order_relaxed); }

 protected:
  void RunRaw(TWorkFn Fn, void* Work) override;
  bool RunsHere() const override { return OnUIThread(); }
  void PostRaw(TWorkFn Fn, void* Work, TWorkFn Release) override;

 private:
  struct TZEntry {
    TWorkFn Fn;
    void* Work;
    TWorkFn Release;  // null for a Run, whose work lives on the waiting caller's stack
  };

  static bool OnUIThread();
  // Appends Entry and wakes the user-interface thread if it sleeps; the lock is held.
  void Append(const TZEntry& Entry);
  // Takes a failure of a posted work, if any, for the action thread to rethrow.
  std::exception_ptr TakeFailure();
  // Runs queued entries until none is left or Until has passed; true when it ran one.
  bool ServeSome(std::chrono::steady_clock::time_point Until);
  void ServeEntry(const TZEntry& Entry);
  // Action thread: sleeps until the Run numbered Seq has been served.
  void WaitForDone(quint32 Seq);
  // Waits until an entry arrives, End is set or Deadline passes.
  void WaitForEntry(const std::atomic<bool>& End, std::chrono::steady_clock::time_point Deadline);

  // The queue, the user-interface thread's sleep and the action thread's wait for
  // room, under FQueueMutex.
  std::mutex FQueueMutex;
  std::vector<TZEntry> FQueue;
  std::condition_variable FSleep;
  bool FUISleeping = false;
  std::condition_variable FRoom;
  bool FWaitingForRoom = false;
  std::exception_ptr FFailure;
  // Set while FQueue holds entries: the spinning side reads it without the lock.
  std::atomic<bool> FQueued{false};

  // The entries taken from the queue, being served (user-interface thread only).
  std::vector<TZEntry> FBatch;
  size_t FBatchNext = 0;

  // Counts served Runs; the action thread waits on it for its own to be done.
  std::atomic<quint32> FDoneSeq{0};
  std::exception_ptr FRunFailure;  // of the Run being served, for its caller
  std::atomic<quint64> FServedCount{0};
  std::atomic<quint64> FWaitedCount{0};

  // The action thread's sleep, waiting for its Run to be served.
  std::mutex FActionMutex;
  std::condition_variable FActionSleep;
  std::atomic<bool> FActionSleeping{false};
};

// The program's one hand-off (the user-interface thread is the one that serves it).
TZHandOff& UIHandOff();
