#include "patcher/game/ZEntryState.h"

#include <optional>

#include "hash/ZHash.h"
#include "patcher/game/ZListEntry.h"
#include "patcher/game/ZWalkJournal.h"
#include "patcher/game/ZWalkRecord.h"
#include "patcher/game/ZWalkText.h"
#include "patcher/text/ZTextFile.h"
#include "patcher/text/ZCopyLoop.h"
#include "patcher/text/ZTextPatcher.h"
#include "platform/ZFileSystem.h"
#include "platform/ZResolvePath.h"

namespace {

TZEntryFinding Found(TZEntryState State, QString Why = QString()) {
  return {State, std::move(Why), false};
}

TZEntryFinding FoundByDigest(TZEntryState State) { return {State, QString(), true}; }

TZEntryFinding CannotRead(const EZFileError& E) {
  return Found(TZEntryState::Unreadable, WalkText(TZWalkText::ReasonUnreadable, E.Message()));
}

// A name that is no regular file (a folder, a FIFO, a device) is in no state: the walks
// neither read nor replace it.
std::optional<TZEntryFinding> NotAFile(const QString& File) {
  const TZNameKind Kind = FileSystem().NameKind(File);
  if (Kind != TZNameKind::Folder && Kind != TZNameKind::Other) return std::nullopt;
  return Found(TZEntryState::Changed, WalkText(TZWalkText::ReasonNotAFile));
}

bool SameDigest(const QString& Digest, const QString& Expected) {
  return !IsNullText(Expected) && Digest.compare(Expected, Qt::CaseInsensitive) == 0;
}

// Whether two files begin with the same bytes (their first 64 KiB): false also when
// either cannot be read (the full digest then tells).
bool SameStart(const QString& A, const QString& B) {
  constexpr qint64 KStart = 64 * 1024;
  const auto First = [](const QString& Path) {
    QByteArray Bytes(KStart, Qt::Uninitialized);
    const auto File = FileSystem().Open(Path, TZAccess::Read, TZShare::ReadWrite, nullptr);
    const qint64 Got = File ? ReadFully(*File, Bytes.data(), KStart) : -1;
    return Got < 0 ? std::optional<QByteArray>() : std::optional(Bytes.left(Got));
  };
  const std::optional<QByteArray> Left = First(A), Right = First(B);
  return !Left || !Right || *Left == *Right;
}

qint64 SizeOf(const QString& Path) {
  TZOsError Error;
  const auto File = FileSystem().Open(Path, TZAccess::Read, TZShare::ReadWrite, &Error);
  return File ? File->Size() : -1;
}

// "$A": the file the installation adds, against the data folder's. A file of other
// content is the game's own, which the installation replaces and keeps; where the
// record keeps the game's own file for that path already, it is that one or Changed.
TZEntryFinding FindAdded(const TZTPFileHeader& Entry, const TZEntryPlace& Place) {
  const QString File = FindPath(Place.GameDir, EntryText(Entry.FFile));
  if (const auto Odd = NotAFile(File)) return *Odd;
  if (!FileSystem().FileExists(File)) return Found(TZEntryState::Original);
  const QString Source = FindPath(Place.WorkingDir, EntryText(Entry.FFile));
  QString Expected = EntryText(Entry.FileSHA1);
  const bool SourceThere = FileSystem().FileExists(Source);
  const auto Kept = Place.Kept.find(KeptKey(EntryText(Entry.FFile)));
  const auto Replacing = [](TZEntryFinding Finding) {
    Finding.Replaces = true;
    return Finding;
  };
  const TZEntryFinding Other =
      Kept != Place.Kept.end()
          ? Found(TZEntryState::Changed, WalkText(TZWalkText::ReasonNotKeptOriginal))
      : Place.Added.count(KeptKey(EntryText(Entry.FFile)))
          ? Found(TZEntryState::Changed, WalkText(TZWalkText::ReasonOtherContent))
          : Replacing(Found(TZEntryState::Original));
  try {
    if (Kept != Place.Kept.end() &&
        SameDigest(TZSHA1().HashFile(File), Kept->second))
      return Replacing(FoundByDigest(TZEntryState::Original));
    // Files of another size differ: the large ones are not read for that; nor those
    // whose first bytes differ (a game file of the same size as the translation's).
    const qint64 Size = SizeOf(File), SourceSize = SourceThere ? SizeOf(Source) : -1;
    if (Size >= 0 && SourceSize >= 0 && Size != SourceSize) return Other;
    if (Size > 0 && SourceSize == Size && !SameStart(File, Source)) return Other;
    if (IsNullText(Expected)) {
      // No digest in the list: the data folder's file itself, when there is one; else
      // a present file is taken for the translation's.
      if (!SourceThere) return Found(TZEntryState::Translated);
      Expected = TZSHA1().HashFile(Source);
    }
    const QString Digest = TZSHA1().HashFile(File);
    if (!SameDigest(Digest, Expected)) {
      TZEntryFinding Read = Other;
      Read.Digest = Digest.toLower();
      return Read;
    }
    TZEntryFinding Translated = FoundByDigest(TZEntryState::Translated);
    Translated.Replaces = Kept != Place.Kept.end();
    return Translated;
  } catch (const EZFileError& E) {
    return CannotRead(E);
  }
}

// "$R": a game file that the installation replaced, given back from its kept copy.
TZEntryFinding FindRestored(const TZTPFileHeader& Entry, const TZEntryPlace& Place) {
  const QString File = FindPath(Place.GameDir, EntryText(Entry.FFile));
  if (const auto Odd = NotAFile(File)) return *Odd;
  const QString Kept = WalkFolderOf(Place.GameDir) + EntryText(Entry.PatchFile);
  try {
    const bool There = FileSystem().FileExists(File);
    const QString Digest = There ? TZSHA1().HashFile(File) : QString();
    if (There && SameDigest(Digest, EntryText(Entry.FilePatchedSHA1)))
      return FoundByDigest(TZEntryState::Original);
    if (There && !SameDigest(Digest, EntryText(Entry.FileSHA1)))
      return Found(TZEntryState::Changed, WalkText(TZWalkText::ReasonReplacedChanged, Kept));
  } catch (const EZFileError& E) {
    return CannotRead(E);
  }
  if (FileSystem().NameKind(Kept) != TZNameKind::File)
    return Found(TZEntryState::Changed, WalkText(TZWalkText::ReasonKeptMissing, Kept));
  TZEntryFinding Translated = FoundByDigest(TZEntryState::Translated);
  Translated.Replaces = true;
  return Translated;
}

// "$D": the file the removal deletes.
TZEntryFinding FindDeleted(const TZTPFileHeader& Entry, const TZEntryPlace& Place) {
  const QString File = FindPath(Place.GameDir, EntryText(Entry.FFile));
  if (const auto Odd = NotAFile(File)) return *Odd;
  if (!FileSystem().FileExists(File)) return Found(TZEntryState::Original);
  const QString Expected = EntryText(Entry.FileSHA1);
  if (IsNullText(Expected)) return Found(TZEntryState::Translated);
  try {
    if (SameDigest(TZSHA1().HashFile(File), Expected)) return Found(TZEntryState::Translated);
  } catch (const EZFileError& E) {
    return CannotRead(E);
  }
  return Found(TZEntryState::Changed, WalkText(TZWalkText::ReasonAddedChanged));
}

// "$P": the text file, by its digests, then by its patch's lines. Before and After
// are the states before and after the list's own walk.
TZEntryFinding FindPatched(const TZTPFileHeader& Entry, bool InstallList, const TZEntryPlace& Place,
                           TZTextPatcher& Patcher) {
  const TZEntryState Before = InstallList ? TZEntryState::Original : TZEntryState::Translated;
  const TZEntryState After = InstallList ? TZEntryState::Translated : TZEntryState::Original;
  const QString File = FindPath(Place.GameDir, EntryText(Entry.FFile));
  if (const auto Odd = NotAFile(File)) return *Odd;
  if (!FileSystem().FileExists(File))
    return Found(TZEntryState::Changed, WalkText(TZWalkText::ReasonMissing));
  // Read whole to be matched: beyond the limit it is no text of the game, and is not
  // read at all (a digest of gigabytes would tell nothing more).
  if (const qint64 Size = SizeOf(File); Size > KTextFileLimit)
    return Found(TZEntryState::Changed, WalkText(TZWalkText::ReasonTooLarge, ByteCountText(Size),
                                                 ByteCountText(KTextFileLimit)));
  const QString PatchName = EntryText(Entry.PatchFile);
  const QString PatchFile = FindPath(Place.WorkingDir, PatchName);
  try {
    const QString Digest = TZSHA1().HashFile(File);
    if (SameDigest(Digest, EntryText(Entry.FileSHA1))) return FoundByDigest(Before);
    if (SameDigest(Digest, EntryText(Entry.FilePatchedSHA1))) return FoundByDigest(After);
    const auto NoPatch = [&] {
      return Found(TZEntryState::Unreadable, WalkText(TZWalkText::ReasonNoPatch, PatchFile));
    };
    if (IsNullText(PatchName) || !FileSystem().FileExists(PatchFile)) return NoPatch();
    const std::optional<TZPatchMatch> Match = Patcher.MatchPatch(PatchFile, File);
    if (!Match) return NoPatch();
    if (Match->Forward) return Found(Before);
    if (Match->Reverse) return Found(After);
    if (!Match->Neither.isEmpty())
      return Found(TZEntryState::Changed,
                   WalkText(TZWalkText::ReasonLinesNeither, LineNumbersText(Match->Neither)));
    // Every line holds one text or the other, some the old and some the new: the
    // patch (or its reverse) was applied in part. Named from the install's side.
    return Found(TZEntryState::Changed,
                 WalkText(TZWalkText::ReasonPartly, LineNumbersText(Match->Done)));
  } catch (const EZFileError& E) {
    return CannotRead(E);
  }
}

// A path of the entry that matches several names ignoring letter case cannot be read
// for sure: the walk's checks refuse it, naming them.
std::optional<TZEntryFinding> SeveralMatches(const TZTPFileHeader& Entry,
                                             const TZEntryPlace& Place) {
  const bool Patch = EntryKind(Entry) == TZEntryKind::Patch;
  for (const auto& [Folder, Name] :
       {std::pair(Place.GameDir, EntryText(Entry.FFile)),
        std::pair(Place.WorkingDir, Patch ? EntryText(Entry.PatchFile) : EntryText(Entry.FFile))}) {
    const TZResolvedPath Found = ResolvePath(Folder, Name, TZLinks::Follow);
    if (Found.Status == TZResolvedPath::Ambiguous)
      return TZEntryFinding{TZEntryState::Unreadable,
                            WalkText(TZWalkText::ReasonSeveralMatches, Found.Matches.join(u", ")),
                            false};
  }
  return std::nullopt;
}

}  // namespace

TZEntryFinding FindEntryState(const TZTPFileHeader& Entry, bool InstallList,
                              const TZEntryPlace& Place, TZTextPatcher& Patcher) {
  if (!IsSafeEntry(Entry)) return Found(TZEntryState::Original);
  if (EntryKind(Entry) != TZEntryKind::Other)
    if (const auto Several = SeveralMatches(Entry, Place)) return *Several;
  switch (EntryKind(Entry)) {
    case TZEntryKind::Add:
      return InstallList ? FindAdded(Entry, Place) : Found(TZEntryState::Original);
    case TZEntryKind::Delete:
      return InstallList ? Found(TZEntryState::Original) : FindDeleted(Entry, Place);
    case TZEntryKind::Restore:
      return InstallList ? Found(TZEntryState::Original) : FindRestored(Entry, Place);
    case TZEntryKind::Patch: return FindPatched(Entry, InstallList, Place, Patcher);
    case TZEntryKind::Other: break;
  }
  return Found(TZEntryState::Original);
}

namespace {

// Whether a walk of that list acts on the entry, and so whether it counts.
bool Counts(const TZTPFileHeader& Entry, bool InstallList) {
  switch (EntryKind(Entry)) {
    case TZEntryKind::Add: return InstallList;
    case TZEntryKind::Delete:
    case TZEntryKind::Restore: return !InstallList;
    case TZEntryKind::Patch: return true;
    case TZEntryKind::Other: return false;
  }
  return false;
}

}  // namespace

TZTranslationFindings FindTranslationState(const TZTPFileHeaderArr& Entries, bool InstallList,
                                           const TZEntryPlace& Place, TZTextPatcher& Patcher) {
  TZListingCache Listings;  // nothing is changed meanwhile: each folder is listed once
  TZTranslationFindings Result;
  for (const TZTPFileHeader& Entry : Entries) {
    TZEntryFinding Finding = FindEntryState(Entry, InstallList, Place, Patcher);
    if (Finding.Replaces) Result.Replaced << ShownPath(EntryText(Entry.FFile));
    // An unsafe entry is never installed: it counts as missing, so that a list of
    // nothing but such entries is not taken for an installation.
    if (Counts(Entry, InstallList)) {
      switch (Finding.State) {
        case TZEntryState::Original: ++Result.Original; break;
        case TZEntryState::Translated: ++Result.Translated; break;
        case TZEntryState::Changed:
        case TZEntryState::Unreadable:
          ++Result.Changed;
          Result.ChangedEntries.push_back({ShownPath(EntryText(Entry.FFile)), Finding.Why});
          break;
      }
    }
    Result.Entries.push_back(std::move(Finding));
  }
  if (Result.Changed > 0)
    Result.State = TZTranslationState::Changed;
  else if (Result.Original == 0)
    Result.State = TZTranslationState::Installed;  // an empty list too, as ever
  else
    Result.State =
        Result.Translated == 0 ? TZTranslationState::NotInstalled : TZTranslationState::Partly;
  return Result;
}

QString LineNumbersText(const QList<qint32>& Lines) {
  QStringList Numbers;
  for (const qint32 Line : Lines) Numbers << QString::number(Line);
  if (Numbers.size() == 1) return WalkText(TZWalkText::OneLine, Numbers.first());
  const QString Last = Numbers.takeLast();
  return WalkText(TZWalkText::SomeLines, Numbers.join(QStringLiteral(", ")), Last);
}

QString TranslationStateText(const TZTranslationFindings& Found) {
  switch (Found.State) {
    case TZTranslationState::NotInstalled: return WalkText(TZWalkText::StateNotInstalled);
    case TZTranslationState::Installed: return WalkText(TZWalkText::StateInstalled);
    case TZTranslationState::Partly:
      return WalkText(TZWalkText::StatePartly, QString::number(Found.Translated),
                      QString::number(Found.Total()));
    case TZTranslationState::Changed: break;
  }
  const TZWalkText Then =
      Found.CanUninstall() ? TZWalkText::StateChangedRemovable : TZWalkText::StateChangedOnly;
  if (Found.ChangedEntries.size() == 1)
    return WalkText(Then, WalkText(TZWalkText::OneChangedFile, Found.ChangedEntries[0].File));
  return WalkText(Then, WalkText(TZWalkText::SomeChangedFiles, QString::number(Found.Changed)));
}

QStringList ReplacedFileLines(const TZTranslationFindings& Found) {
  QStringList Lines;
  for (const QString& File : Found.Replaced) Lines << WalkText(TZWalkText::ReplacedGameFile, File);
  return Lines;
}

QStringList ChangedEntryLines(const TZTranslationFindings& Found) {
  QStringList Lines;
  for (const TZChangedEntry& Entry : Found.ChangedEntries)
    Lines << WalkText(TZWalkText::ChangedFile, Entry.File, Entry.Why);
  return Lines;
}
