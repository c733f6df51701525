/*
 * Drives one fuzz input through a patcher working on in-memory files, and ends the process with
 * abort when a promise about the result is broken. Two files are cut from the raw bytes, placed in
 * the shared file system and patched with handlers that consume each event's arguments. State left
 * by one input is cleared before the next is patched. The two path checks at the end touch no
 * files and work on the spelling alone.
 */
#include "fuzz/ZFuzzCommon.h"

#include <cstdlib>

#include <algorithm>

namespace {
// Volatile makes each update an observable effect, so the compiler has to compute the sizes fed
// into it.
volatile qsizetype GSeen = 0;

void Add(qsizetype N) { GSeen = GSeen + N; }
void Touch(const QString& S) { Add(S.size()); }
}  // namespace

TZMemoryFileSystem& FuzzFileSystem() {
  static TZMemoryFileSystem Fs;
  // Constructed after Fs and therefore destroyed before it, so the scope never outlives the file
  // system it refers to.
  static TZScopedFileSystem Scope(Fs);
  return Fs;
}

void AttachAll(TZTextPatcher& Patcher, TZReport& Report) {
  Report.Attach(Patcher);
  Patcher.OnLoadFileStart() = [](TZTextPatcher*, const QString& F) { Touch(F); };
  Patcher.OnLoadFileError() = [](TZTextPatcher*, TZTextPatcherError E, const QString& F, qint64) {
    Touch(TextPatcherErrorMessage(E) + F);
  };
  Patcher.OnLoadFileProgress() = [](TZTextPatcher*, qint32 C, qint32 T) { Add(C + T); };
  Patcher.OnLoadFileComplete() = [](TZTextPatcher*, qint32 C, qint32 T) { Add(C + T); };
  Patcher.OnConvertListReadStart() = [](TZTextPatcher*, const QString& F) { Touch(F); };
  Patcher.OnConvertListReadError() = [](TZTextPatcher*, TZTextPatcherError E, const QString& F,
                                        const QString& L) {
    Touch(TextPatcherErrorMessage(E) + F + L);
  };
  Patcher.OnConvertListReadProgress() = [](TZTextPatcher*, qint32 C, qint32 T) { Add(C + T); };
  Patcher.OnConvertListReadComplete() = [](TZTextPatcher*, const QString& F, qint32 C, qint32 T) {
    Touch(F);
    Add(C + T);
  };
  Patcher.OnConvertListWriteStart() = [](TZTextPatcher*, const QString& F) { Touch(F); };
  Patcher.OnConvertListWriteError() = [](TZTextPatcher*, TZTextPatcherError E, const QString& F) {
    Touch(TextPatcherErrorMessage(E) + F);
  };
  Patcher.OnConvertListWriteProgress() = [](TZTextPatcher*, qint32 C, qint32 T) { Add(C + T); };
  Patcher.OnConvertListWriteComplete() = [](TZTextPatcher*, const QString& F, qint32 C, qint32 T) {
    Touch(F);
    Add(C + T);
  };
}

void SplitInput(const uint8_t* Data, size_t Size, QByteArray& First, QByteArray& Second) {
  First.clear();
  Second.clear();
  if (Size < 2) return;
  // With 10 bytes starting 03 00, First gets 3 bytes and Second 5; starting FF FF, the length is
  // cut to 8 and Second is empty. The size check above keeps Size - 2 from wrapping.
  const size_t Length = std::min<size_t>(Data[0] | (Data[1] << 8), Size - 2);
  First = QByteArray(reinterpret_cast<const char*>(Data) + 2, qsizetype(Length));
  Second =
      QByteArray(reinterpret_cast<const char*>(Data) + 2 + Length, qsizetype(Size - 2 - Length));
}

void PatchAndCheck(const QByteArray& PatchBytes, const QByteArray& Target) {
  TZMemoryFileSystem& Fs = FuzzFileSystem();
  const QString PatchFile = QStringLiteral("/data/lang.patch");
  const QString FileToPatch = QStringLiteral("/game/resource/lang.txt");
  Fs.Clear();
  Fs.AddFile(PatchFile, PatchBytes);
  Fs.AddFile(FileToPatch, Target);

  TZTextPatcher Patcher;
  TZFuzzSink Sink;
  TZReport Report(Sink);
  AttachAll(Patcher, Report);
  try {
    Patcher.Patch(PatchFile, FileToPatch);
  } catch (const EZFileError&) {
    std::abort();
  }
  const TZTextPatcherError Code = Patcher.LastError();
  // An exact list comparison: a leftover temporary file fails it just as a missing target does.
  if (Fs.Files() != QStringList({PatchFile, FileToPatch})) std::abort();
  if (Fs.FileData(PatchFile) != PatchBytes) std::abort();
  // Other non-zero codes may come with a changed target, so only critical ones are held to this.
  if (Code != 0 && TZTextPatcher::IsCriticalError(Code) && Fs.FileData(FileToPatch) != Target)
    std::abort();
}

bool NamesStayAsWritten(const QString& Path) {
  for (const QString& Name : Path.split(u'/'))
    if (Name == u".." || (Name != u"." && (Name.endsWith(u'.') || Name.endsWith(u' '))))
      return false;
  return true;
}

bool MayBeHiddenFolder(const QString& Path) {
  for (QString Name : Path.split(u'/')) {
    if (Name.isEmpty() || Name == u".") continue;
    // A short name: up to 8 characters ending with "~" and digits, then perhaps a dot
    // and up to 3 more.
    const QString Base = Name.section(u'.', 0, 0), Extension = Name.mid(Base.size() + 1);
    const qsizetype Tilde = Base.lastIndexOf(u'~');
    // "ZELT-W~1" has its tilde at 6 and one digit after it; "A~" fails here for want of a digit.
    bool Digits = Tilde >= 0 && Tilde + 1 < Base.size();
    for (qsizetype I = Tilde + 1; Digits && I < Base.size(); ++I)
      Digits = Base[I] >= u'0' && Base[I] <= u'9';
    if (Digits && Base.size() <= 8 && Extension.size() <= 3 && !Extension.contains(u'.'))
      return true;
    while (Name.endsWith(u'.') || Name.endsWith(u' ')) Name.chop(1);
    // Only the first real name decides: "./.ZELT-WALK. /x" gives true, "maps/.zelt-walk" false.
    return Name.compare(u".zelt-walk", Qt::CaseInsensitive) == 0;
  }
  return false;
}
