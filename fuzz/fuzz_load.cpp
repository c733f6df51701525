// Load on any bytes as a binary list. Beyond the sanitizers, it checks what Load
// promises for a damaged file: it writes nothing, keeps only entries that pass the
// acceptance rules and never yields more entries than the header announces.
#include <cstdlib>

#include "fuzz/ZFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TZMemoryFileSystem& Fs = FuzzFileSystem();
  Fs.Clear();
  const QString List = QStringLiteral("/data/zelt_install");
  const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  Fs.AddFile(List, Bytes);

  TZTextPatcher Patcher;
  TZFuzzSink Sink;
  TZReport Report(Sink);
  AttachAll(Patcher, Report);
  Patcher.Load(List);
  Patcher.LastError();

  if (Fs.Files() != QStringList{List} || Fs.FileData(List) != Bytes) std::abort();
  if (Patcher.FileHeaders().size() > Patcher.MainHeader().FilesCnt) std::abort();
  for (const TZTPFileHeader& Entry : Patcher.FileHeaders()) {
    const QByteArray Tag = Entry.Tag.Bytes().toUpper();
    if (Tag != "$A" && Tag != "$P" && Tag != "$D") std::abort();
    if (Entry.FFile.Bytes() == "null") std::abort();
  }
  return 0;
}
