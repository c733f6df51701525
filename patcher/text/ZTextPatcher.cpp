#include "patcher/text/ZTextPatcher.h"

#include <QDir>
#include <chrono>
#include <random>
#include <utility>

#include "patcher/text/ZCopyLoop.h"
#include "patcher/text/ZIniFile.h"
#include "patcher/text/ZListFormat.h"
#include "patcher/text/ZTextFile.h"
#include "platform/ZFileSystem.h"
#include "platform/ZPaths.h"
#include "util/ZAtomicFile.h"
#include "util/ZIOUtils.h"

namespace {

// Applies Records to Lines in memory: in order, each old text replaced by its new
// one, or, Reverse, last first, each new text replaced by its old one. Each record
// is matched against the text the earlier ones left. The first record that does not
// match (or names a line the file does not have), null when every one did.
const TZTPPatchLine* ApplyInMemory(const TZTPPatchLineArr& Records, TZTextLines& Lines,
                                   bool Reverse) {
  const auto Apply = [&](const TZTPPatchLine& Record) {
    if (Record.LineNumber < 1 || Record.LineNumber > Lines.Count()) return false;
    const qsizetype Index = Record.LineNumber - 1;
    if (!SameIgnoringCase(Lines.Line(Index), Reverse ? Record.NewLine : Record.OldLine))
      return false;
    Lines.SetLine(Index, Reverse ? Record.OldLine : Record.NewLine);
    return true;
  };
  if (Reverse) {
    for (auto It = Records.rbegin(); It != Records.rend(); ++It)
      if (!Apply(*It)) return &*It;
  } else {
    for (const TZTPPatchLine& Record : Records)
      if (!Apply(Record)) return &Record;
  }
  return nullptr;
}

}  // namespace

TZTextPatcher::TZTextPatcher() = default;

TZTextPatcher::~TZTextPatcher() = default;

// ---------------------------------------------------------------------------
// Errors

bool TZTextPatcher::IsCriticalError(TZTextPatcherError Code) {
  // Codes listed here skip one item and let the running loop go on. Any code not listed counts as
  // critical, so a new per-item code has to be added here, or Report would clear FThreadRunning in
  // the middle of the operation.
  switch (Code) {
    case ZTPError::PatchLineOutOfRange:
    case ZTPError::PatchLineMismatch:
    case ZTPError::ListEntryInvalid:
    case ZTPError::IniSectionMissing:
    case ZTPError::IniSectionInvalid:
    case ZTPError::PatchHeaderInvalid:
    case ZTPError::PatchLineNumberInvalid:
    case ZTPError::PatchTextBeforeLineNumber: return false;
    default: return true;
  }
}

// Only the latest code is kept, so three mismatches in one patch leave a single value. Report
// stores the code after its event handler has returned; a handler that calls this gets the code
// from before the failure it is being told about.
TZTextPatcherError TZTextPatcher::LastError() {
  const TZTextPatcherError Code = FLastError;
  FLastError = 0;
  return Code;
}

// ===========================================================================
// Copy and delete

void TZTextPatcher::Copy(const QString& SourceFile, const QString& DestFile,
                         const TZCopyProof& Proof) {
  const qint64 Chunk = std::max<quint16>(FBufferSize, 1);  // 0 would never advance
  TZFileSystem& Fs = FileSystem();
  // With every name taken (a one-letter name has 62), the check below fails with 1003.
  const QString Place = TempPlaceFor(DestFile);
  QString Temp = RandomFileName(Place);
  for (int Draw = 1; Draw < 1000 && Fs.FileExists(Temp); ++Draw) Temp = RandomFileName(Place);
  const auto Fail = [&](TZTextPatcherError Code, const QString& File) {
    Report(FEventCopyFileError, Code, File, qint64(-1));
  };
  if (!Fs.FileExists(SourceFile)) return Fail(ZTPError::CopySourceMissing, SourceFile);
  if (HeldForReading(SourceFile)) return Fail(ZTPError::CopySourceInUse, SourceFile);
  if (!CanOpenFile(SourceFile, KOpenReadExclusive))
    return Fail(ZTPError::CopySourceUnreadable, SourceFile);
  // The player knows the game file, not the hidden name that its copy is made under.
  if (TZOsError Refused; !CanCreateFile(Temp, &Refused)) {
    FLastOsError = Refused.Code;
    return Fail(ZTPError::CopyTempNotCreated, DestFile);
  }

  // Until the copy has its final name, leaving the operation removes it.
  struct TZTempFile {
    QString Path;
    ~TZTempFile() {
      if (!Path.isEmpty()) FileSystem().Remove(Path, nullptr);
    }
  } Guard;
  TZOsError Error;
  std::unique_ptr<TZFileHandle> Source = Fs.Open(SourceFile, TZAccess::Read, TZShare::None, &Error);
  if (!Source) ThrowFileError(Error);
  // Replace: a probe file that could not be removed again is simply reused.
  std::unique_ptr<TZFileHandle> Target = Fs.Create(Temp, TZCreate::Replace, &Error);
  if (!Target) ThrowFileError(Error);
  Guard.Path = Temp;
  const qint64 Size = Source->Size();
  if (Size < 0) ThrowFileError(Source->Error());

  Fire(FEventCopyFileStart, SourceFile, DestFile);
  const qint32 Total = KiBRounded(Size);
  const bool Copied = CopyInChunks(
                          *Source, *Target, Size, Chunk,
                          [&](qint64 Read) {
                            ThrowIfStopped();
                            Fire(FEventCopyFileProgress, KiBRounded(Read), Total);
                          },
                          Proof.Written) &&
                      Target->Flush() && Target->Close();
  FLastOsError = Target->Error().Code ? Target->Error().Code : Source->Error().Code;
  Source.reset();
  Target.reset();
  if (!Copied)  // the guard removes the temporary file
    return Fail(ZTPError::CopyWriteFailed, DestFile);
  // The bytes written are the file that was checked, or they never take its place.
  if (Proof.Holds && !Proof.Holds()) {
    FLastOsError = 0;
    return Fail(ZTPError::CopySourceChanged, SourceFile);
  }

  // From here on the complete copy is kept, under whichever name it ends with. The
  // rename replaces the destination in one step, so it is never missing.
  Guard.Path.clear();
  if (Fs.FileExists(DestFile) && InUse(DestFile))
    return Fail(ZTPError::CopyDestNotRemovable, DestFile);
  if (!Fs.Rename(Temp, DestFile, /*Replace*/ true, &Error)) {
    FLastOsError = Error.Code;
    return Fail(ZTPError::CopyRenameFailed, DestFile);
  }
  SyncFolderAfterRename(FolderOf(DestFile));  // durability of the new name: best effort
  Fire(FEventCopyFileComplete, Total, Total);
}

// Each call overwrites FLastUse, even with Free, so the reason for a failure lasts only until the
// next test. That is why callers report right after a true result.
bool TZTextPatcher::InUse(const QString& File) {
  FLastUse = FileUse(File);
  return FLastUse != TZFileUse::Free;
}

bool TZTextPatcher::HeldForReading(const QString& File) {
  FLastUse = IsHeldForReading(File) ? TZFileUse::Held : TZFileUse::Free;
  return FLastUse != TZFileUse::Free;
}

// Keeps the folder part and draws one random character for each character of the name, dots
// included. If the name starts at index 4 of "dir/ab.txt", the result is "dir/" followed by six
// random characters. The length is unchanged, and a path with no name part comes back as it is.
QString TZTextPatcher::RandomFileName(const QString& Path) const {
  static constexpr char KAlphabet[] =
      "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Seeded once per thread and then kept, so repeated calls continue one sequence. Seeding at each
  // call could repeat a name when two calls fall on the same clock tick.
  thread_local std::mt19937 Generator(
      static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  // Both bounds are inclusive: 26 + 10 + 26 characters give the indexes 0 to 61, which leaves out
  // the terminating zero at index 62.
  std::uniform_int_distribution<int> Pick(0, 61);
  const qsizetype Start = FileNameStart(Path);
  QString Name = Path.left(Start);
  for (qsizetype I = Start; I < Path.size(); ++I) Name += QLatin1Char(KAlphabet[Pick(Generator)]);
  return Name;
}

void TZTextPatcher::Delete(const QString& FilePath) {
  TZFileSystem& Fs = FileSystem();
  if (!Fs.FileExists(FilePath))
    return Report(FEventDeleteFileError, ZTPError::DeleteFileMissing, FilePath);
  if (InUse(FilePath)) return Report(FEventDeleteFileError, ZTPError::DeleteFileInUse, FilePath);
  Fire(FEventDeleteFileStart, FilePath);
  if (TZOsError Refused; !Fs.Remove(FilePath, &Refused)) {
    FLastOsError = Refused.Code;
    return Report(FEventDeleteFileError, ZTPError::DeleteFailed, FilePath);
  }
  SyncFolderAfterRename(FolderOf(FilePath));  // the removal durable: best effort, or batched
  Fire(FEventDeleteFileComplete, FilePath);
}

// ===========================================================================
// File lists

void TZTextPatcher::Load(const QString& FilePath) {
  const auto Fail = [&](TZTextPatcherError Code, qint64 Offset) {
    Report(FEventLoadFileError, Code, FilePath, Offset);
  };
  TZFileSystem& Fs = FileSystem();
  if (!Fs.FileExists(FilePath)) return Fail(ZTPError::ListMissing, -1);
  if (HeldForReading(FilePath)) return Fail(ZTPError::ListInUse, -1);
  if (!CanOpenFile(FilePath, KOpenReadExclusive)) return Fail(ZTPError::ListUnreadable, -1);

  std::unique_ptr<TZFileHandle> File = Fs.Open(FilePath, TZAccess::Read, TZShare::None, nullptr);
  QByteArray Bytes(KListEntrySize, '\0');
  const qint64 Got = File ? ReadFully(*File, Bytes.data(), KListHeaderSize) : -1;
  TZTPMainHeader Header;
  if (Got < 0 || !DecodeListHeader(QByteArrayView(Bytes).first(Got), Header))
    return Fail(ZTPError::ListHeaderInvalid, -1);
  Header.Sign = MapListText(Header.Sign, &UnscrambleStr);
  if (!IsValidMainHeader(Header)) return Fail(ZTPError::ListHeaderInvalid, -1);

  Fire(FEventLoadFileStart, FilePath);
  TZTPFileHeaderArr Loaded;
  bool Readable = true;
  for (int I = 0; I < Header.FilesCnt; ++I) {
    // A cut file or a failed read leaves this entry and every later one unreadable:
    // each is refused, so the list never passes as complete.
    const qint64 Read = Readable ? ReadFully(*File, Bytes.data(), KListEntrySize) : -1;
    Readable = Read == KListEntrySize;
    TZTPFileHeader Entry;
    if (Readable && DecodeListEntry(Bytes, Entry) &&
        IsValidFileHeader(Entry = MapListTexts(Entry, &UnscrambleStr)))
      Loaded.append(Entry);
    else
      Fail(ZTPError::ListEntryInvalid, KListHeaderSize + qint64(KListEntrySize) * I);
    Fire(FEventLoadFileProgress, qint32(Loaded.size()), qint32(Header.FilesCnt));
  }
  File.reset();
  FMainHeader = Header;
  FFileHeaders.clear();
  FFileHeaders = std::move(Loaded);
  Fire(FEventLoadFileComplete, qint32(FFileHeaders.size()), qint32(Header.FilesCnt));
}

void TZTextPatcher::Convert(const QString& SourceFile, const QString& DestFile) {
  const auto Fail = [&](TZTextPatcherError Code, const QString& Line) {
    Report(FEventConvertListReadError, Code, SourceFile, Line);
  };
  TZFileSystem& Fs = FileSystem();
  if (!Fs.FileExists(SourceFile)) return Fail(ZTPError::IniMissing, QString());
  if (HeldForReading(SourceFile)) return Fail(ZTPError::IniInUse, QString());
  if (!CanOpenFile(SourceFile, KOpenReadExclusive)) return Fail(ZTPError::IniUnreadable, QString());

  // A list names at most 255 files: a text beyond any game text is no list.
  bool TooLarge = false;
  const QByteArray IniText = ReadWholeFile(SourceFile, KTextFileLimit, &TooLarge);
  if (TooLarge) return Fail(ZTPError::IniUnreadable, QString());
  Fire(FEventConvertListReadStart, SourceFile);
  const TZIniFile Ini(IniText);
  const qint32 Count = Ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("FilesCount"), -1);
  if (Count <= 0 || Count > KIniMaxFilesCount) return Fail(ZTPError::IniNoFilesCount, QString());
  TZTPFileHeaderArr Accepted;
  for (qint32 I = 0; I < Count; ++I) {
    const QString Section = ListSectionName(I);
    if (!Ini.SectionExists(Section)) {
      Fail(ZTPError::IniSectionMissing, Section);
      continue;
    }
    const TZTPFileHeader Entry = ListEntryFromIni(Ini, Section);
    if (!IsValidFileHeader(Entry)) {
      Fail(ZTPError::IniSectionInvalid, Section);
      continue;
    }
    Accepted.append(Entry);
    Fire(FEventConvertListReadProgress, qint32(Accepted.size()), Count);
  }
  const auto Written = qint32(Accepted.size());
  Fire(FEventConvertListReadComplete, SourceFile, Written, Written);
  Fire(FEventConvertListWriteStart, DestFile);
  if (Written == 0) return Report(FEventConvertListWriteError, ZTPError::IniNoEntry, DestFile);
  // FilesCnt is one byte: a list it cannot count would load as a shorter one.
  if (Written > KListMaxEntries)
    return Report(FEventConvertListWriteError, ZTPError::IniTooManyEntries, DestFile);

  TZTPMainHeader Header;
  Header.Version = KListVersion;
  AssignListText(Header.Sign, ScrambleStr(QString::fromUtf16(KListSignature)));
  Header.FilesCnt = static_cast<quint8>(Written);
  TZAtomicFile Out(DestFile);  // the destination is replaced in one step, or kept
  TZOsError Error;
  if (!Out.Open(&Error) || !Out.Write(EncodeListHeader(Header), &Error)) ThrowFileError(Error);
  for (qint32 I = 0; I < Written; ++I) {
    if (!Out.Write(EncodeListEntry(MapListTexts(Accepted[I], &ScrambleStr)), &Error))
      ThrowFileError(Error);
    Fire(FEventConvertListWriteProgress, I + 1, Written);
  }
  if (!Out.Commit(&Error)) ThrowFileError(Error);
  Fire(FEventConvertListWriteComplete, DestFile, Written, Written);
}

// Must stay the exact reverse of UnscrambleStr. Changing the shift on one side alone would make
// Load refuse the signature of lists that Convert writes.
QString TZTextPatcher::ScrambleStr(const QString& S) { return ShiftListText(S, +1); }

QString TZTextPatcher::UnscrambleStr(const QString& S) { return ShiftListText(S, -1); }

bool TZTextPatcher::IsValidMainHeader(const TZTPMainHeader& Header) {
  // The signature is ASCII: comparing without letter case needs no locale rules.
  return Header.Sign.Length == 26 &&
         FromAnsi(Header.Sign.Bytes())
                 .compare(QString::fromUtf16(KListSignature), Qt::CaseInsensitive) == 0;
}

// The tag is compared without letter case, the file name exactly: "$a" passes like "$A", "$X" is
// refused, and so is an entry whose name is "null". Load and Convert share this test, so both
// accept the same entries.
bool TZTextPatcher::IsValidFileHeader(const TZTPFileHeader& Entry) {
  const QString Tag = FromAnsi(Entry.Tag.Bytes());
  const bool Known = Tag.compare(u"$A", Qt::CaseInsensitive) == 0 ||
                     Tag.compare(u"$P", Qt::CaseInsensitive) == 0 ||
                     Tag.compare(u"$D", Qt::CaseInsensitive) == 0;
  return Known && Entry.FFile.Bytes() != "null";  // "NULL" is a file name like any other
}

// ===========================================================================
// Line patching

std::optional<std::pair<TZTextPatcherError, QString>> TZTextPatcher::PatchAccessProblem(
    const QString& PatchFile, const QString& FileToPatch) {
  TZFileSystem& Fs = FileSystem();
  const auto Problem = [](TZTextPatcherError Code, const QString& File) {
    return std::optional(std::pair(Code, File));
  };
  if (!Fs.FileExists(PatchFile)) return Problem(ZTPError::PatchFileMissing, PatchFile);
  if (!Fs.FileExists(FileToPatch)) return Problem(ZTPError::PatchTargetMissing, FileToPatch);
  if (HeldForReading(PatchFile)) return Problem(ZTPError::PatchFileInUse, PatchFile);
  if (InUse(FileToPatch)) return Problem(ZTPError::PatchTargetInUse, FileToPatch);
  if (!CanOpenFile(PatchFile, KOpenReadExclusive))
    return Problem(ZTPError::PatchFileUnreadable, PatchFile);
  if (!CanOpenFile(FileToPatch, KOpenReadWriteExclusive))
    return Problem(ZTPError::PatchTargetNotEditable, FileToPatch);
  // Both are read whole: a file beyond any text of the game is refused by its size.
  if (IsTooLargeForText(PatchFile)) return Problem(ZTPError::PatchFileTooLarge, PatchFile);
  if (IsTooLargeForText(FileToPatch)) return Problem(ZTPError::PatchTargetTooLarge, FileToPatch);
  return std::nullopt;
}

void TZTextPatcher::Patch(const QString& PatchFile, const QString& FileToPatch) {
  PatchOn(QString(), PatchFile, FileToPatch);
}

void TZTextPatcher::PatchAfter(const QString& First, const QString& PatchFile,
                               const QString& FileToPatch) {
  PatchOn(First, PatchFile, FileToPatch);
}

void TZTextPatcher::PatchOn(const QString& First, const QString& PatchFile,
                            const QString& FileToPatch) {
  const auto Fail = [this](TZTextPatcherError Code, const QString& File) {
    Report(FEventPatchFileError, Code, File, qint32(-1));
  };
  if (const auto Problem = PatchAccessProblem(PatchFile, FileToPatch))
    return Fail(Problem->first, Problem->second);

  TZTPPatchLineArr Records;
  ReadPatch(PatchFile, Records);
  if (Records.empty()) return Fail(ZTPError::PatchFileEmpty, PatchFile);

  TZTextLines Target = TZTextLines::Load(FileToPatch);
  if (!First.isEmpty()) {
    // The text that the first patch leaves, in memory: the file is written once.
    TZTPPatchLineArr Before;
    ReadPatchMuted(First, Before, true);
    ApplyInMemory(Before, Target, false);
  }
  Fire(FEventPatchFileStart, PatchFile, FileToPatch);
  const qint32 Total = static_cast<qint32>(Records.size());
  qint32 Replaced = 0;
  for (const TZTPPatchLine& Record : Records) {
    if (Record.LineNumber < 1 || Record.LineNumber > Target.Count()) {
      Report(FEventPatchFileError, ZTPError::PatchLineOutOfRange, FileToPatch, Record.LineNumber);
      continue;
    }
    // Compared with the current text: an earlier record may have replaced the line.
    const qsizetype Index = Record.LineNumber - 1;
    if (!SameIgnoringCase(Target.Line(Index), Record.OldLine)) {
      Report(FEventPatchFileError, ZTPError::PatchLineMismatch, FileToPatch, Record.LineNumber);
      continue;
    }
    Target.SetLine(Index, Record.NewLine);
    ++Replaced;
    Fire(FEventPatchFileProgress, Replaced, Total);
  }
  // Written back even when nothing was replaced: line ends and the mark come out
  // the same way in every case.
  ThrowIfStopped();
  Target.Save(FileToPatch);
  Fire(FEventPatchFileComplete, Replaced, Total);
}

bool TZTextPatcher::CheckCopy(const QString& SourceFile, const QString& DestFile) {
  TZFileSystem& Fs = FileSystem();
  const auto Fail = [&](TZTextPatcherError Code, const QString& File) {
    Report(FEventCopyFileError, Code, File, qint64(-1));
    return false;
  };
  if (!Fs.FileExists(SourceFile)) return Fail(ZTPError::CopySourceMissing, SourceFile);
  if (HeldForReading(SourceFile)) return Fail(ZTPError::CopySourceInUse, SourceFile);
  if (!CanOpenFile(SourceFile, KOpenReadExclusive))
    return Fail(ZTPError::CopySourceUnreadable, SourceFile);
  FLastUse = TZFileUse::Held;
  if (Fs.DirExists(DestFile)) return Fail(ZTPError::CopyDestNotRemovable, DestFile);
  if (Fs.FileExists(DestFile) && InUse(DestFile))
    return Fail(ZTPError::CopyDestNotRemovable, DestFile);
  return true;
}

bool TZTextPatcher::CheckPatch(const QString& PatchFile, const QString& FileToPatch) {
  return CheckPatchOn(QString(), PatchFile, FileToPatch);
}

bool TZTextPatcher::CheckPatchAfter(const QString& First, const QString& PatchFile,
                                    const QString& FileToPatch) {
  return CheckPatchOn(First, PatchFile, FileToPatch);
}

bool TZTextPatcher::CheckPatchOn(const QString& First, const QString& PatchFile,
                                 const QString& FileToPatch) {
  const auto Fail = [&](TZTextPatcherError Code, const QString& File) {
    Report(FEventPatchFileError, Code, File, qint32(-1));
    return false;
  };
  if (const auto Problem = PatchAccessProblem(PatchFile, FileToPatch))
    return Fail(Problem->first, Problem->second);

  // Only the reading's errors are told: the check adds no other line.
  TZTPPatchLineArr Records;
  FLastError = 0;
  ReadPatchMuted(PatchFile, Records, false);
  const bool Clean = FLastError == 0;
  if (Records.empty()) return Fail(ZTPError::PatchFileEmpty, PatchFile);
  // The first line that does not match tells the problem of the file: one error.
  TZTextLines Target = TZTextLines::Load(FileToPatch);
  if (!First.isEmpty()) {
    // The text that the first patch leaves: its own check told its problems.
    TZTPPatchLineArr Before;
    ReadPatchMuted(First, Before, true);
    ApplyInMemory(Before, Target, false);
  }
  if (const TZTPPatchLine* Failed = ApplyInMemory(Records, Target, false)) {
    const bool Beyond = Failed->LineNumber < 1 || Failed->LineNumber > Target.Count();
    Report(FEventPatchFileError,
           Beyond ? ZTPError::PatchLineOutOfRange : ZTPError::PatchLineMismatch, FileToPatch,
           Failed->LineNumber);
    return false;
  }
  return Clean;
}

std::optional<TZPatchMatch> TZTextPatcher::MatchPatch(const QString& PatchFile,
                                                      const QString& FileToPatch) {
  TZTPPatchLineArr Records;
  ReadPatchMuted(PatchFile, Records, true);
  if (Records.empty()) return std::nullopt;
  // Decoded once: the copies share its text and differ only by the lines replaced.
  const TZTextLines Present = TZTextLines::Load(FileToPatch);
  TZPatchMatch Match;
  TZTextLines Lines = Present;
  Match.Forward = ApplyInMemory(Records, Lines, false) == nullptr;
  Lines = Present;
  Match.Reverse = ApplyInMemory(Records, Lines, true) == nullptr;
  if (Match.Forward || Match.Reverse) return Match;
  // Neither way: each record against the present text, to name the lines.
  for (const TZTPPatchLine& Record : Records) {
    const bool Beyond = Record.LineNumber < 1 || Record.LineNumber > Present.Count();
    const QString Line = Beyond ? QString() : Present.Line(Record.LineNumber - 1);
    QList<qint32>* Into = nullptr;
    if (Beyond ||
        (!SameIgnoringCase(Line, Record.OldLine) && !SameIgnoringCase(Line, Record.NewLine)))
      Into = &Match.Neither;
    else if (!SameIgnoringCase(Line, Record.OldLine))
      Into = &Match.Done;
    if (Into && Into->size() < KPatchMatchNamed && !Into->contains(Record.LineNumber))
      Into->append(Record.LineNumber);
  }
  return Match;
}

bool TZTextPatcher::CheckDelete(const QString& FilePath) {
  TZFileSystem& Fs = FileSystem();
  if (!Fs.FileExists(FilePath)) {
    Report(FEventDeleteFileError, ZTPError::DeleteFileMissing, FilePath);
  } else if (InUse(FilePath)) {
    Report(FEventDeleteFileError, ZTPError::DeleteFileInUse, FilePath);
  } else {
    return true;
  }
  return false;
}

void TZTextPatcher::ReadPatchMuted(const QString& PatchFile, TZTPPatchLineArr& Lines, bool Quiet) {
  struct TZMuted {
    TZTextPatcher& P;
    bool Quiet;
    TZTPReadPatchStartEvent Start = std::exchange(P.FEventReadPatchStart, nullptr);
    TZTPReadPatchProgressEvent Progress = std::exchange(P.FEventReadPatchProgress, nullptr);
    TZTPReadPatchCompleteEvent Complete = std::exchange(P.FEventReadPatchComplete, nullptr);
    TZTPReadPatchErrorEvent Error =
        Quiet ? std::exchange(P.FEventReadPatchError, nullptr) : TZTPReadPatchErrorEvent();
    TZTextPatcherError LastError = P.FLastError;
    ~TZMuted() {
      P.FEventReadPatchStart = std::move(Start);
      P.FEventReadPatchProgress = std::move(Progress);
      P.FEventReadPatchComplete = std::move(Complete);
      if (Quiet) {
        P.FEventReadPatchError = std::move(Error);
        P.FLastError = LastError;
      }
    }
  } Muted{*this, Quiet};
  ReadPatch(PatchFile, Lines);
}

void TZTextPatcher::ReadPatch(const QString& PatchFile, TZTPPatchLineArr& Lines) {
  Lines.clear();
  const TZTextLines Text = TZTextLines::Load(PatchFile);
  const auto Fail = [&](TZTextPatcherError Code, qint32 Position) {
    Report(FEventReadPatchError, Code, PatchFile, Position);
  };
  TZTPPatchLine Record;
  qint32 Read = 0;
  qint32 Announced = 0;
  Fire(FEventReadPatchStart, PatchFile);

  // Line 0: ">" and the announced number of records, which only feeds progress.
  const QString First = Text.Count() > 0 ? Text.Line(0) : QString();
  const QStringView Header = TrimBlanks(First);
  // Without the ">" the file is not taken for a patch and reading stops with no records. With
  // ">abc" the error is reported, but reading goes on with 0 announced.
  if (Header.size() < 2 || Header.front() != u'>') return Fail(ZTPError::PatchHeaderInvalid, -1);
  if (const std::optional<qint32> Count = ParseInteger(Header.sliced(1)))
    Announced = *Count;
  else
    Fail(ZTPError::PatchHeaderInvalid, -1);

  for (qsizetype Position = 1; Position < Text.Count(); ++Position) {
    const QString Whole = Text.Line(Position);
    const QStringView Line = TrimLeadingBlanks(Whole);
    if (Line.isEmpty()) continue;
    const QStringView Rest = Line.sliced(1);  // blanks after the mark belong to the text
    // Error positions count from 0, so a fault in the fourth line of the patch file is reported as
    // 3. The line numbers that PatchBody reports for the target count from 1.
    const qint32 At = static_cast<qint32>(Position);
    switch (Line.front().unicode()) {
      case u'@':
        // A number that cannot be read leaves LineNumber as it was. In a new record that is -1, so
        // the text lines that follow are refused as well and the closing mark stores nothing.
        if (const std::optional<qint32> Number = ParseInteger(Rest))
          Record.LineNumber = *Number;
        else
          Fail(ZTPError::PatchLineNumberInvalid, At);
        break;
      case u'-':
        if (Record.LineNumber == -1)
          Fail(ZTPError::PatchTextBeforeLineNumber, At);
        else
          Record.OldLine = Rest.toString();
        break;
      case u'+':
        if (Record.LineNumber == -1)
          Fail(ZTPError::PatchTextBeforeLineNumber, At);
        else
          Record.NewLine = Rest.toString();
        break;
      case u'\\':
        if (Record.LineNumber != -1) {
          Lines.push_back(std::move(Record));
          // The moved-from record is replaced by a fresh one, so the next needs its own "@" line
          // and inherits no text.
          Record = TZTPPatchLine{};
          ++Read;
          Fire(FEventReadPatchProgress, Read, Announced);
        }
        break;
      default: break;  // free text
    }
  }
  // Skipped when no record was stored; the callers then report the patch as empty.
  if (Read > 0) Fire(FEventReadPatchComplete, Read, Announced);
}
