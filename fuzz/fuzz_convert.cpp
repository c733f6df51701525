// Convert on any bytes as an INI list (the INI reader and the entry rules), then Load
// on what it wrote. Checks: the source is never written, a list that Convert wrote
// has the exact size of its format, and it loads back with its header accepted.
#include <cstdlib>

#include "fuzz/ZFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TZMemoryFileSystem& Fs = FuzzFileSystem();
  Fs.Clear();
  const QString Source = QStringLiteral("/src/zelt_install.ini");
  const QString Dest = QStringLiteral("/data/zelt_install");
  const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  Fs.AddFile(Source, Bytes);
  Fs.AddFolder(QStringLiteral("/data"));

  TZTextPatcher Patcher;
  TZFuzzSink Sink;
  TZReport Report(Sink);
  AttachAll(Patcher, Report);
  Patcher.Convert(Source, Dest);
  const TZTextPatcherError Code = Patcher.LastError();
  if (Fs.FileData(Source) != Bytes) std::abort();
  if (!Fs.FileExists(Dest)) return 0;
  if (Code != 0 && TZTextPatcher::IsCriticalError(Code)) return 0;

  const QByteArray List = Fs.FileData(Dest);
  if (List.size() < 29 || (List.size() - 29) % 638 != 0) std::abort();
  Patcher.Load(Dest);
  const TZTextPatcherError LoadCode = Patcher.LastError();
  if (LoadCode >= 4000 && LoadCode <= 4003) std::abort();
  return 0;
}
