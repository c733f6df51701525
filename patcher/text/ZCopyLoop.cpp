#include "patcher/text/ZCopyLoop.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Page-aligned buffers: the kernel's copies into and out of them run markedly faster.
constexpr std::size_t KPage = 4096;
// Aligned operator new rather than std::aligned_alloc, which the Windows C runtime lacks.
constexpr std::align_val_t KAlign{KPage};
struct TZAlignedFree {
  void operator()(char* P) const { ::operator delete(P, KAlign); }
};
using TZBuffer = std::unique_ptr<char, TZAlignedFree>;

TZBuffer NewBuffer(std::size_t Bytes) {
  return TZBuffer(static_cast<char*>(::operator new(std::max(Bytes, KPage), KAlign)));
}

// Runs a sink on a thread of its own, one block at a time: Hand waits until the block
// handed before is done, so that with two buffers the copy fills one while the sink
// reads the other.
class TZBlockWorker {
 public:
  explicit TZBlockWorker(const TZBlockSink& Sink) : FSink(Sink), FThread([this] { Run(); }) {}
  ~TZBlockWorker() {
    {
      const std::lock_guard Lock(FMutex);
      FEnd = true;
    }
    FChanged.notify_all();
    FThread.join();
  }
  TZBlockWorker(const TZBlockWorker&) = delete;
  TZBlockWorker& operator=(const TZBlockWorker&) = delete;

  void Hand(const char* Data, qint64 Size) {
    std::unique_lock Lock(FMutex);
    FChanged.wait(Lock, [this] { return FData == nullptr; });
    if (FFailure) return;  // the sink failed: nothing more goes to it
    FData = Data;
    FSize = Size;
    Lock.unlock();
    FChanged.notify_all();
  }
  // Waits until every block handed is done; rethrows what the sink threw.
  void Drain() {
    std::unique_lock Lock(FMutex);
    FChanged.wait(Lock, [this] { return FData == nullptr; });
    if (FFailure) std::rethrow_exception(FFailure);
  }

 private:
  void Run() {
    std::unique_lock Lock(FMutex);
    for (;;) {
      FChanged.wait(Lock, [this] { return FData != nullptr || FEnd; });
      if (FData == nullptr) return;  // ended with nothing left
      const char* const Data = FData;
      const qint64 Size = FSize;
      Lock.unlock();
      std::exception_ptr Failure;
      try {
        FSink(Data, Size);
      } catch (...) {
        Failure = std::current_exception();
      }
      Lock.lock();
      FData = nullptr;
      if (Failure) FFailure = Failure;
      FChanged.notify_all();
    }
  }

  const TZBlockSink& FSink;
  std::mutex FMutex;
  std::condition_variable FChanged;
  const char* FData = nullptr;  // the block being handed or read by the sink; null: none
  qint64 FSize = 0;
  bool FEnd = false;
  std::exception_ptr FFailure;
  std::thread FThread;  // last: it starts once every other member is ready
};

}  // namespace

qint32 KiBRounded(qint64 Bytes) {
  qint64 KiB = Bytes / 1024;
  const qint64 Rest = Bytes % 1024;
  if (Rest > 512 || (Rest == 512 && (KiB & 1) != 0)) ++KiB;
  return static_cast<qint32>(std::min<qint64>(KiB, INT32_MAX));
}

qint64 ReadFully(TZFileHandle& File, char* Buffer, qint64 Size) {
  qint64 Done = 0;
  while (Done < Size) {
    const qint64 Got = File.Read(Buffer + Done, Size - Done);
    if (Got < 0) return -1;
    if (Got == 0) break;
    Done += Got;
  }
  return Done;
}

bool CopyInChunks(TZFileHandle& Source, TZFileHandle& Target, qint64 Size, qint64 Chunk,
                  const std::function<void(qint64 BytesRead)>& Progress,
                  const TZBlockSink& Written) {
  Chunk = std::max<qint64>(Chunk, 1);
  // Blocks are whole chunks, so every chunk boundary falls on or inside a block.
  const qint64 Block = std::max<qint64>(Chunk, KCopyBlockSize / Chunk * Chunk);
  const std::size_t Bytes =
      (static_cast<std::size_t>(std::min(Block, Size)) + KPage - 1) / KPage * KPage;
  // A file of one block gains nothing from a second thread.
  const bool Threaded = Written && Size > Block;
  // Before the worker, so that they outlive it: it may still read one when a read, a
  // write or Progress ends the copy.
  const TZBuffer Buffers[2] = {NewBuffer(Bytes), Threaded ? NewBuffer(Bytes) : TZBuffer()};
  const std::unique_ptr<TZBlockWorker> Worker =
      Threaded ? std::make_unique<TZBlockWorker>(Written) : nullptr;
  Progress(0);
  qint64 Done = 0;
  for (int Turn = 0; Done < Size; Turn ^= Worker ? 1 : 0) {
    // The worker is done with this buffer: Hand returned only once the block before
    // the last one handed, which lay in it, was done.
    char* const Buffer = Buffers[Turn].get();
    const qint64 Want = std::min(Block, Size - Done);
    if (ReadFully(Source, Buffer, Want) != Want) return false;
    if (!Target.Write(Buffer, Want)) return false;
    if (Worker)
      Worker->Hand(Buffer, Want);
    else if (Written)
      Written(Buffer, Want);
    for (qint64 Mark = Done + Chunk; Mark < Done + Want; Mark += Chunk) Progress(Mark);
    Done += Want;
    Progress(Done);  // a chunk boundary, or the end
  }
  if (Worker) Worker->Drain();
  return true;
}
