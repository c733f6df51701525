// The record of the installed translation read from any bytes. Beyond the sanitizers,
// it checks what the reader promises of the hidden folder's outside input: a record it
// accepts names only safe paths outside the hidden folder under any spelling (each name
// as Windows reads it), digests of 40 hexadecimal digits (or "null" where a patch
// allows it, never for a deletion) and a label it would write, and reads back the same
// once written.
#include <cstdlib>

#include "fuzz/ZFuzzCommon.h"
#include "patcher/game/ZListEntry.h"
#include "patcher/game/ZWalkRecord.h"

namespace {

bool IsDigestText(const QString& Text, bool NullToo) {
  if (NullToo && Text == u"null") return true;
  if (Text.size() != 40) return false;
  for (const QChar C : Text)
    if (!((C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f'))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const std::optional<TZWalkRecord> Record = TZWalkRecord::Parse(Bytes);
  if (!Record) return 0;
  if (!Record->Identity.Version.isEmpty() && !IsVersionLabel(Record->Identity.Version))
    std::abort();
  if (!IsDigestText(Record->Identity.ListDigest, false)) std::abort();
  if (Record->Entries.size() > 255) std::abort();
  for (const TZTPFileHeader& Entry : Record->Entries) {
    const QString Path = EntryText(Entry.FFile);
    if (!IsSafeRelativePath(Path) || Path.isEmpty() || !NamesStayAsWritten(SlashedPath(Path)) ||
        MayBeHiddenFolder(SlashedPath(Path)))
      std::abort();
    const TZEntryKind Kind = EntryKind(Entry);
    if (Kind != TZEntryKind::Delete && Kind != TZEntryKind::Patch) std::abort();
    if (!IsDigestText(EntryText(Entry.FileSHA1), Kind == TZEntryKind::Patch)) std::abort();
    if (Kind == TZEntryKind::Patch &&
        (!IsDigestText(EntryText(Entry.PatchFileSHA1), false) ||
         EntryText(Entry.PatchFile) != RecordPatchName(EntryText(Entry.PatchFileSHA1))))
      std::abort();
  }
  const std::optional<TZWalkRecord> Again = TZWalkRecord::Parse(Record->Format());
  if (!Again || Again->Format() != Record->Format()) std::abort();
  return 0;
}
