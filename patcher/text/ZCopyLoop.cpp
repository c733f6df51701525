#include "patcher/text/ZCopyLoop.h"

#include <algorithm>
#include <memory>
#include <new>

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
                  const std::function<void(qint64 BytesRead)>& Progress) {
  Chunk = std::max<qint64>(Chunk, 1);
  // Blocks are whole chunks, so every chunk boundary falls on or inside a block.
  const qint64 Block = std::max<qint64>(Chunk, KCopyBlockSize / Chunk * Chunk);
  // Page-aligned: the kernel's copies into and out of it run markedly faster.
  constexpr std::size_t KPage = 4096;
  const std::size_t Bytes =
      (static_cast<std::size_t>(std::min(Block, Size)) + KPage - 1) / KPage * KPage;
  // Aligned operator new rather than std::aligned_alloc, which the Windows C runtime lacks.
  constexpr std::align_val_t KAlign{KPage};
  const auto Release = [](char* P) { ::operator delete(P, KAlign); };
  std::unique_ptr<char, decltype(Release)> Memory(
      static_cast<char*>(::operator new(std::max(Bytes, KPage), KAlign)), Release);
  char* const Buffer = Memory.get();
  Progress(0);
  qint64 Done = 0;
  while (Done < Size) {
    const qint64 Want = std::min(Block, Size - Done);
    if (ReadFully(Source, Buffer, Want) != Want) return false;
    if (!Target.Write(Buffer, Want)) return false;
    for (qint64 Mark = Done + Chunk; Mark < Done + Want; Mark += Chunk) Progress(Mark);
    Done += Want;
    Progress(Done);  // a chunk boundary, or the end
  }
  return true;
}
