#include "patcher/text/ZCopyLoop.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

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

// Runs a sink on a thread of its own over a ring of KDepth buffers: the copy fills one
// while the sink reads the blocks before it, in order. A ring rather than two buffers:
// a thread woken takes tens of microseconds to run again on a busy machine, as long as
// hashing a whole block, so with one block in hand each side mostly waited for the
// other (measured: no gain at all over hashing on the copy's thread).
class TZBlockWorker {
 public:
  static constexpr int KDepth = 8;

  TZBlockWorker(const TZBlockSink& Sink, char* const* Buffers)
      : FSink(Sink), FBuffers(Buffers), FThread([this] { Run(); }) {}
  ~TZBlockWorker() {
    {
      const std::lock_guard Lock(FMutex);
      FEnd = true;
    }
    FToWorker.notify_one();
    FThread.join();
  }
  TZBlockWorker(const TZBlockWorker&) = delete;
  TZBlockWorker& operator=(const TZBlockWorker&) = delete;

  // The buffer for the next block, once the sink is done with the block it last held.
  char* Free() {
    std::unique_lock Lock(FMutex);
    FToCopy.wait(Lock, [this] { return FPosted - FDone < KDepth; });
    return FBuffers[FPosted % KDepth];
  }
  // Hands the block just written in the buffer that Free gave.
  void Hand(qint64 Size) {
    {
      const std::lock_guard Lock(FMutex);
      FSizes[FPosted % KDepth] = Size;
      ++FPosted;
    }
    FToWorker.notify_one();
  }
  // Waits until every block handed is done; rethrows what the sink threw.
  void Drain() {
    std::unique_lock Lock(FMutex);
    FToCopy.wait(Lock, [this] { return FDone == FPosted; });
    if (FFailure) std::rethrow_exception(FFailure);
  }

 private:
  void Run() {
    std::unique_lock Lock(FMutex);
    for (;;) {
      FToWorker.wait(Lock, [this] { return FDone < FPosted || FEnd; });
      if (FDone == FPosted) return;  // ended with nothing left
      const int Slot = int(FDone % KDepth);
      const qint64 Size = FSizes[Slot];
      const bool Failed = FFailure != nullptr;  // the sink failed: nothing more goes to it
      Lock.unlock();
      std::exception_ptr Failure;
      if (!Failed) {
        try {
          FSink(FBuffers[Slot], Size);
        } catch (...) {
          Failure = std::current_exception();
        }
      }
      Lock.lock();
      if (Failure) FFailure = Failure;
      ++FDone;
      FToCopy.notify_one();
    }
  }

  const TZBlockSink& FSink;
  char* const* FBuffers;  // KDepth buffers, each of a whole block
  std::mutex FMutex;
  std::condition_variable FToWorker;  // a block handed, or the end
  std::condition_variable FToCopy;    // a block done
  qint64 FSizes[KDepth] = {};
  qint64 FPosted = 0;  // blocks handed; block N lies in buffer N % KDepth
  qint64 FDone = 0;    // blocks the sink is done with, in order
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
  std::vector<TZBuffer> Buffers;
  std::vector<char*> Pointers;
  const qint64 Blocks = (Size + Block - 1) / Block;
  for (qint64 I = 0; I < (Threaded ? std::min<qint64>(Blocks, TZBlockWorker::KDepth) : 1); ++I) {
    Buffers.push_back(NewBuffer(Bytes));
    Pointers.push_back(Buffers.back().get());
  }
  Pointers.resize(TZBlockWorker::KDepth, nullptr);
  const std::unique_ptr<TZBlockWorker> Worker =
      Threaded ? std::make_unique<TZBlockWorker>(Written, Pointers.data()) : nullptr;
  Progress(0);
  qint64 Done = 0;
  while (Done < Size) {
    char* const Buffer = Worker ? Worker->Free() : Pointers[0];
    const qint64 Want = std::min(Block, Size - Done);
    if (ReadFully(Source, Buffer, Want) != Want) return false;
    if (!Target.Write(Buffer, Want)) return false;
    if (Worker)
      Worker->Hand(Want);
    else if (Written)
      Written(Buffer, Want);
    for (qint64 Mark = Done + Chunk; Mark < Done + Want; Mark += Chunk) Progress(Mark);
    Done += Want;
    Progress(Done);  // a chunk boundary, or the end
  }
  if (Worker) Worker->Drain();
  return true;
}
