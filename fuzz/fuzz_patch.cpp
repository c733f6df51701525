// Patch with both files from the input (SplitInput: target first, then the patch
// file), so that targets in every encoding meet patch files in every encoding.
// Checks: the patch file is never written, no temporary file stays behind, and a run
// that ends on a critical code leaves the target byte for byte as it was.
#include <cstdlib>

#include "fuzz/ZFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  QByteArray Target, PatchBytes;
  SplitInput(Data, Size, Target, PatchBytes);
  TZMemoryFileSystem& Fs = FuzzFileSystem();
  Fs.Clear();
  const QString PatchFile = QStringLiteral("/data/lang.patch");
  const QString FileToPatch = QStringLiteral("/game/resource/lang.txt");
  Fs.AddFile(PatchFile, PatchBytes);
  Fs.AddFile(FileToPatch, Target);

  TZTextPatcher Patcher;
  TZFuzzSink Sink;
  TZReport Report(Sink);
  AttachAll(Patcher, Report);
  try {
    Patcher.Patch(PatchFile, FileToPatch);
    Patcher.WaitFor();
  } catch (const EZFileError&) {
    std::abort();  // the memory file system never fails a call
  }
  const TZTextPatcherError Code = Patcher.LastError();

  if (Fs.Files() != QStringList({PatchFile, FileToPatch})) std::abort();
  if (Fs.FileData(PatchFile) != PatchBytes) std::abort();
  if (Code != 0 && TZTextPatcher::IsCriticalError(Code) && Fs.FileData(FileToPatch) != Target)
    std::abort();
  return 0;
}
