// Patch with both files from the input (SplitInput: target first, then the patch
// file), so that targets in every encoding meet patch files in every encoding.
// Checks: the patch file is never written, no temporary file stays behind, and a run
// that ends on a critical code leaves the target byte for byte as it was.
#include "fuzz/ZFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  QByteArray Target, PatchBytes;
  SplitInput(Data, Size, Target, PatchBytes);
  PatchAndCheck(PatchBytes, Target);
  return 0;
}
