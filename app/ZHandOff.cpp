#include "app/ZHandOff.h"

#include <QCoreApplication>
#include <QThread>

#include "app/ZTsan.h"

namespace {

using TClock = std::chrono::steady_clock;

// A hand-off usually comes back within a microsecond or two when the other thread
// is awake; these bounds keep the spinning short when it is not.
constexpr auto KActionSpin = std::chrono::microseconds(50);
constexpr auto KUISpin = std::chrono::microseconds(30);
constexpr unsigned KSpinChecks = 16;

// On a single processor the other thread cannot run while we spin: sleep at once.
bool SpinningHelps() {
  static const bool Helps = QThread::idealThreadCount() > 1;
  return Helps;
}

// ThreadSanitizer (GCC 12's runtime, with Qt's uninstrumented futex-based threads
// around it) loses orders that the atomics below already give: the work an entry did
// on the user-interface thread before FDoneSeq is raised, seen by the action thread
// once it reads the new FDoneSeq; and an action thread's last hand-off, seen by the
// user-interface thread once it reads End (the next action thread starts after
// that). It then reports, for instance, the action reading the log's error counter
// after the hand-offs that wrote it. These calls state the same orders again for it;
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

void TZHandOff::RunRaw(TWorkFn Fn, void* Work) {
  if (OnUIThread())
    Fn(Work);
  else
    Queue(Fn, Work);
}

void TZHandOff::Queue(TWorkFn Fn, void* Work) {
  // One action thread at a time, so the sequence is ours until we have been served.
  const quint32 Seq = FDoneSeq.load(std::memory_order_acquire) + 1;
  FWork = Work;
  FFn.store(Fn, std::memory_order_seq_cst);
  // Pairs with WaitForEntry: either it sees the entry, or we see it asleep.
  if (FUISleeping.load(std::memory_order_seq_cst)) {
    std::lock_guard Lock(FSleepMutex);
    FSleep.notify_one();
  }

  const auto SpinEnd = TClock::now() + (SpinningHelps() ? KActionSpin : TClock::duration::zero());
  quint32 Seen = FDoneSeq.load(std::memory_order_acquire);
  // The clock is read once every KSpinChecks loads: reading it costs more than a load
  // and, read at every turn, took a tenth of the action thread's time.
  for (unsigned Turn = 1; Seen != Seq; ++Turn) {
    if (Turn % KSpinChecks == 0 && TClock::now() >= SpinEnd) break;
    Seen = FDoneSeq.load(std::memory_order_acquire);
  }
  if (Seen != Seq) WaitForDone(Seq);
  TsanAcquire(&FDoneSeq);  // the entry's work, done on the user-interface thread
  TsanRelease(this);       // everything so far, for ServeUntil's end
  if (FFailure) {
    std::exception_ptr Failure = std::move(FFailure);
    FFailure = nullptr;
    std::rethrow_exception(Failure);
  }
}

bool TZHandOff::ServeOne() {
  const TWorkFn Fn = FFn.load(std::memory_order_acquire);
  if (!Fn) return false;
  FFn.store(nullptr, std::memory_order_relaxed);
  try {
    Fn(FWork);
  } catch (...) {
    FFailure = std::current_exception();
  }
  FServedCount.fetch_add(1, std::memory_order_relaxed);
  TsanRelease(&FDoneSeq);
  FDoneSeq.fetch_add(1, std::memory_order_seq_cst);
  // Pairs with WaitForDone: either it sees the new count, or we see it asleep.
  if (FActionSleeping.load(std::memory_order_seq_cst)) {
    std::lock_guard Lock(FActionMutex);
    FActionSleep.notify_one();
  }
  return true;
}

void TZHandOff::WaitForDone(quint32 Seq) {
  std::unique_lock Lock(FActionMutex);
  FActionSleeping.store(true, std::memory_order_seq_cst);
  FActionSleep.wait(Lock, [&] { return FDoneSeq.load(std::memory_order_seq_cst) == Seq; });
  FActionSleeping.store(false, std::memory_order_relaxed);
}

void TZHandOff::WaitForEntry(const std::atomic<bool>& End, TClock::time_point Deadline) {
  const auto SpinEnd =
      std::min(Deadline, TClock::now() + (SpinningHelps() ? KUISpin : TClock::duration::zero()));
  for (unsigned Turn = 1;; ++Turn) {
    if (FFn.load(std::memory_order_acquire) || End.load(std::memory_order_acquire)) return;
    if (Turn % KSpinChecks == 0 && TClock::now() >= SpinEnd) break;
  }

  std::unique_lock Lock(FSleepMutex);
  FUISleeping.store(true, std::memory_order_seq_cst);
  FSleep.wait_until(Lock, Deadline, [&] {
    return FFn.load(std::memory_order_seq_cst) != nullptr || End.load(std::memory_order_seq_cst);
  });
  FUISleeping.store(false, std::memory_order_relaxed);
}

void TZHandOff::Wake() {
  std::lock_guard Lock(FSleepMutex);
  FSleep.notify_one();
}

void TZHandOff::ServeUntil(const std::atomic<bool>& End) {
  for (;;) {
    const auto SliceEnd = TClock::now() + KMessageSlice;
    while (TClock::now() < SliceEnd) {
      if (ServeOne()) continue;
      if (End.load(std::memory_order_acquire)) break;
      WaitForEntry(End, SliceEnd);
    }
    // Whoever set End has handed off all it had to: return without handling more
    // window messages, which could start something new before the caller knows.
    if (End.load(std::memory_order_acquire)) {
      TsanAcquire(this);
      return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}
