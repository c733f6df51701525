#include "app/ZHandOff.h"

#include <QCoreApplication>
#include <QThread>
#include <utility>

#include "app/ZTsan.h"

namespace {

using TClock = std::chrono::steady_clock;

// A Run usually comes back within a microsecond or two when the other thread is
// awake; these bounds keep the spinning short when it is not.
constexpr auto KActionSpin = std::chrono::microseconds(50);
constexpr auto KUISpin = std::chrono::microseconds(30);
constexpr unsigned KSpinChecks = 16;
// Entries served between two looks at the clock.
constexpr unsigned KServeChecks = 64;

// On a single processor the other thread cannot run while we spin: sleep at once.
bool SpinningHelps() {
  static const bool Helps = QThread::idealThreadCount() > 1;
  return Helps;
}

// ThreadSanitizer (GCC 12's runtime, with Qt's uninstrumented futex-based threads
// around it) loses orders that the atomics below already give: the work a Run did
// on the user-interface thread before FDoneSeq is raised, seen by the action thread
// once it reads the new FDoneSeq; and an action thread's last entry, seen by the
// user-interface thread once it reads End (the next action thread starts after
// that). It then reports, for instance, the action reading the session's findings
// after the Run that wrote them. These calls state the same orders again for it;
// they are nothing in a normal build (app/ZTsan.h).

}  // namespace

TZHandOff& UIHandOff() {
  static TZHandOff HandOff;
  return HandOff;
}

bool TZHandOff::OnUIThread() {
  const QCoreApplication* App = QCoreApplication::instance();
  return App && QThread::currentThread() == App->thread();
}

// --- the action thread's side

void TZHandOff::Append(const TZEntry& Entry) {
  FQueue.push_back(Entry);
  FQueued.store(true, std::memory_order_release);
  if (FUISleeping) {
    FUISleeping = false;  // one wake-up is enough
    FSleep.notify_one();
  }
}

std::exception_ptr TZHandOff::TakeFailure() { return std::exchange(FFailure, nullptr); }

void TZHandOff::PostRaw(TWorkFn Fn, void* Work, TWorkFn Release) {
  std::exception_ptr Failure;
  {
    std::unique_lock Lock(FQueueMutex);
    if (FQueue.size() >= KMaxQueued) {
      FWaitingForRoom = true;
      FRoom.wait(Lock, [&] { return FQueue.size() < KMaxQueued; });
      FWaitingForRoom = false;
    }
    Append({Fn, Work, Release});
    Failure = TakeFailure();
  }
  if (Failure) std::rethrow_exception(Failure);
}

void TZHandOff::RunRaw(TWorkFn Fn, void* Work) {
  if (OnUIThread()) return Fn(Work);
  // One action thread at a time, so the sequence is ours until we have been served.
  const quint32 Seq = FDoneSeq.load(std::memory_order_acquire) + 1;
  {
    std::lock_guard Lock(FQueueMutex);
    Append({Fn, Work, nullptr});
  }
  FWaitedCount.fetch_add(1, std::memory_order_relaxed);

  const auto SpinEnd = TClock::now() + (SpinningHelps() ? KActionSpin : TClock::duration::zero());
  quint32 Seen = FDoneSeq.load(std::memory_order_acquire);
  // The clock is read once every KSpinChecks loads: reading it costs more than a load.
  for (unsigned Turn = 1; Seen != Seq; ++Turn) {
    if (Turn % KSpinChecks == 0 && TClock::now() >= SpinEnd) break;
    Seen = FDoneSeq.load(std::memory_order_acquire);
  }
  if (Seen != Seq) WaitForDone(Seq);
  TsanAcquire(&FDoneSeq);  // the entry's work, done on the user-interface thread
  TsanRelease(this);       // everything so far, for ServeUntil's end
  if (FRunFailure) std::rethrow_exception(std::exchange(FRunFailure, nullptr));
  // A posted work that failed before this one ran (the work still ran: it may be a
  // dialog that has to be shown).
  std::exception_ptr Failure;
  {
    std::lock_guard Lock(FQueueMutex);
    Failure = TakeFailure();
  }
  if (Failure) std::rethrow_exception(Failure);
}

void TZHandOff::WaitForDone(quint32 Seq) {
  std::unique_lock Lock(FActionMutex);
  FActionSleeping.store(true, std::memory_order_seq_cst);
  FActionSleep.wait(Lock, [&] { return FDoneSeq.load(std::memory_order_seq_cst) == Seq; });
  FActionSleeping.store(false, std::memory_order_relaxed);
}

// --- the user-interface thread's side

void TZHandOff::ServeEntry(const TZEntry& Entry) {
  if (Entry.Release) {
    try {
      Entry.Fn(Entry.Work);
    } catch (...) {
      std::lock_guard Lock(FQueueMutex);
      if (!FFailure) FFailure = std::current_exception();
    }
    Entry.Release(Entry.Work);
    FServedCount.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  try {
    Entry.Fn(Entry.Work);
  } catch (...) {
    FRunFailure = std::current_exception();
  }
  FServedCount.fetch_add(1, std::memory_order_relaxed);
  TsanRelease(&FDoneSeq);
  FDoneSeq.fetch_add(1, std::memory_order_seq_cst);
  // Pairs with WaitForDone: either it sees the new count, or we see it asleep.
  if (FActionSleeping.load(std::memory_order_seq_cst)) {
    std::lock_guard Lock(FActionMutex);
    FActionSleep.notify_one();
  }
}

bool TZHandOff::ServeSome(TClock::time_point Until) {
  if (FBatchNext == FBatch.size()) {
    if (!FQueued.load(std::memory_order_acquire)) return false;
    FBatch.clear();
    FBatchNext = 0;
    {
      // The whole queue at once: the action thread appends to an empty vector (with
      // the capacity of the last batch) while this one is served outside the lock.
      std::lock_guard Lock(FQueueMutex);
      FBatch.swap(FQueue);
      FQueued.store(false, std::memory_order_relaxed);
      if (FWaitingForRoom) FRoom.notify_one();
    }
    if (FBatch.empty()) return false;
  }
  for (unsigned Count = 1; FBatchNext < FBatch.size(); ++Count) {
    ServeEntry(FBatch[FBatchNext++]);
    if (Count % KServeChecks == 0 && TClock::now() >= Until) break;
  }
  return true;
}

void TZHandOff::WaitForEntry(const std::atomic<bool>& End, TClock::time_point Deadline) {
  const auto SpinEnd =
      std::min(Deadline, TClock::now() + (SpinningHelps() ? KUISpin : TClock::duration::zero()));
  for (unsigned Turn = 1;; ++Turn) {
    if (FQueued.load(std::memory_order_acquire) || End.load(std::memory_order_acquire)) return;
    if (Turn % KSpinChecks == 0 && TClock::now() >= SpinEnd) break;
  }

  std::unique_lock Lock(FQueueMutex);
  FUISleeping = true;
  FSleep.wait_until(Lock, Deadline,
                    [&] { return !FQueue.empty() || End.load(std::memory_order_acquire); });
  FUISleeping = false;
}

void TZHandOff::Wake() {
  std::lock_guard Lock(FQueueMutex);
  FSleep.notify_one();
}

void TZHandOff::ServeUntil(const std::atomic<bool>& End) {
  for (;;) {
    const auto SliceEnd = TClock::now() + KMessageSlice;
    while (TClock::now() < SliceEnd) {
      if (ServeSome(SliceEnd)) continue;
      if (End.load(std::memory_order_acquire)) break;
      WaitForEntry(End, SliceEnd);
    }
    // Whoever set End has given all it had to: serve what it posted last, and return
    // without handling more window messages, which could start something new before
    // the caller knows.
    if (End.load(std::memory_order_acquire)) {
      while (ServeSome(TClock::time_point::max())) {
      }
      TsanAcquire(this);
      // A failure of the ended action's last posted work has no caller left to reach;
      // the next action starts clean.
      std::lock_guard Lock(FQueueMutex);
      FFailure = nullptr;
      return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}
