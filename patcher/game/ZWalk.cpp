#include "patcher/game/ZWalk.h"

#include <QRandomGenerator>
#include <algorithm>
#include <memory>
#include <optional>

#include "hash/ZHash.h"
#include "patcher/game/ZListEntry.h"
#include "patcher/game/ZUpgrade.h"
#include "patcher/game/ZWalkText.h"
#include "patcher/text/ZCopyLoop.h"
#include "patcher/text/ZTextPatcher.h"
#include "platform/ZFileSystem.h"
#include "platform/ZOsErrorText.h"
#include "platform/ZPaths.h"
#include "platform/ZResolvePath.h"
#include "util/ZAtomicFile.h"

namespace {

// The folders that the installation made, one a line, relative with "/"; a line that
// no walk writes (patcher/game/ZListEntry.h KeptPathPlace) is left out. Throws
// EZFileError when the record cannot be read.
QStringList ReadFolderRecord(const QString& Path) {
  QStringList Folders;
  bool TooLarge = false;
  const QByteArray Text = ReadWholeFile(Path, KWalkJournalLimit, &TooLarge);
  if (TooLarge) ThrowFileError({QStringLiteral("read"), Path, KOsFileTooLarge, false});
  for (const QByteArray& Line : Text.split('\n')) {
    const QString Folder = QString::fromUtf8(Line);
    if (KeptPathPlace(Folder) == TZKeptPath::Game) Folders << Folder;
  }
  return Folders;
}

// The size of a file, 0 when it cannot be told (the checks report why elsewhere).
qint64 SizeOf(const QString& Path) {
  TZOsError Error;
  const auto File = FileSystem().Open(Path, TZAccess::Read, TZShare::ReadWrite, &Error);
  return File ? std::max<qint64>(File->Size(), 0) : 0;
}

// A temporary name of the hidden folder, of those that the clean-up knows.
QString TempName() {
  static const char KAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  QString Name;
  for (int I = 0; I < 8; ++I) Name += QLatin1Char(KAlphabet[QRandomGenerator::global()->bounded(36)]);
  return Name + QStringLiteral(".tmp");
}

// Room for the journal, the folder record and each folder made, whatever their size.
constexpr qint64 KJournalRoom = 64 * 1024;
constexpr qint64 KFolderRoom = 4096;
constexpr qint64 KRecordRoom = 64 * 1024;

// "a", "b": the names of a message.
QString QuotedNames(const QStringList& Names) {
  QStringList Quoted;
  for (const QString& Name : Names) Quoted << u'"' + Name + u'"';
  return Quoted.join(QStringLiteral(", "));
}

QString RecordPath() {
  return QString::fromUtf16(KWalkFolderName) + u'/' + QString::fromUtf16(KWalkFoldersName);
}

bool SameDigest(const QString& Found, const QString& Expected) {
  return Found.compare(Expected, Qt::CaseInsensitive) == 0;
}

// A copy that proves it wrote the bytes of the digest the list gives: a file changed
// after the source check never takes a game file's place. None without a digest.
TZCopyProof DigestProof(const QString& Digest) {
  if (IsNullText(Digest)) return {};
  auto Stream = std::make_shared<TZSHA1Stream>();
  return {[Stream](const char* Data, qint64 Size) { Stream->Add(Data, Size); },
          [Stream, Digest] { return SameDigest(Stream->Finish(), Digest); }};
}

// Replaces Target by a copy of Source in one step (util/ZAtomicFile.h), hashing the
// bytes as they are written: false, Target as it was, when they do not have Digest
// (unless it is null). Throws EZFileError.
bool CopyWithDigest(const QString& Source, const QString& Target, const QString& Digest) {
  TZOsError Error;
  std::unique_ptr<TZFileHandle> In =
      FileSystem().Open(Source, TZAccess::Read, TZShare::ReadWrite, &Error);
  if (!In) ThrowFileError(Error);
  TZAtomicFile Out(Target);
  if (!Out.Open(&Error)) ThrowFileError(Error);
  TZSHA1Stream Stream;
  const std::unique_ptr<char[]> Block(new char[KCopyBlockSize]);
  for (;;) {
    const qint64 Got = In->Read(Block.get(), KCopyBlockSize);
    if (Got < 0) ThrowFileError(In->Error());
    if (Got == 0) break;
    if (!Out.Write(QByteArrayView(Block.get(), Got), &Error)) ThrowFileError(Error);
    Stream.Add(Block.get(), Got);
  }
  In.reset();
  if (!IsNullText(Digest) && !SameDigest(Stream.Finish(), Digest))
    return false;  // Out removes its temporary file
  if (!Out.Commit(&Error)) ThrowFileError(Error);
  return true;
}

}  // namespace

TZWalk::TZWalk(TZWalkDirection Direction, TZWalkSetup Setup)
    : FDirection(Direction), FSetup(std::move(Setup)) {
  FJournal.Install = Install();
}

TZWalkEnd TZWalk::Run(const TZTPFileHeaderArr& Entries, const TZTranslationFindings& Found,
                      bool DryRun) {
  FEntries = &Entries;
  // Nothing beneath the game folder is followed through a link, from the plan to the end.
  TZConfinement Confined(FSetup.GameDir);
  if (const TZHiddenFolder Hidden = HiddenFolderState(FSetup.GameDir);
      Hidden == TZHiddenFolder::File || Hidden == TZHiddenFolder::Link) {
    Line(true, HiddenFolderMessage(FSetup.GameDir, Hidden));
    return TZWalkEnd::Refused;
  }
  // The targets are judged even after a failed check: a name that is no regular file
  // fails its entry's check too, and the sentence that says why is this one.
  const bool Planned = Plan(Entries, Found);
  if (!CheckTargets() || !Planned || !CheckSpace()) return TZWalkEnd::Refused;
  if (DryRun) {
    ListPlan();
    return TZWalkEnd::Unchanged;
  }
  const TZWalkEnd Finished = FKept.isEmpty() ? TZWalkEnd::Done : TZWalkEnd::DoneExceptKept;
  if (FPlan.empty()) return FKept.isEmpty() ? TZWalkEnd::Unchanged : Finished;
  if (StopRequested()) {
    Line(false, WalkText(TZWalkText::StopRequested));
    return TZWalkEnd::Stopped;
  }
  if (!WriteJournal()) return TZWalkEnd::Refused;
  if (!Act() || !Verify()) return Undo();
  if (StopRequested()) {
    // Asked while the last step ran: until the journal goes, the way back is open.
    Line(false, WalkText(TZWalkText::StopRequested));
    FStopped = true;
    return Undo();
  }
  // Done once the journal's removal is on disk; until then a crash would undo the walk,
  // so a removal that cannot be made durable undoes it now.
  if (!CleanWalkFolder(FSetup.GameDir).JournalGone) return Undo();
  return Finished;
}

bool TZWalk::ResolveGame(const QString& File, QString* Path, QString* Relative) const {
  const TZResolvedPath Found = ResolvePath(FSetup.GameDir, File, TZLinks::Refuse);
  *Path = Found.Path;
  *Relative = Found.Relative();
  if (Found.Status == TZResolvedPath::CrossesLink) {
    Line(true, WalkText(TZWalkText::CrossesLink, Found.Path, Found.Link));
    return false;
  }
  if (Found.Status == TZResolvedPath::Ambiguous) {
    Line(true, WalkText(TZWalkText::SeveralMatches, Found.Path, QuotedNames(Found.Matches)));
    return false;
  }
  return true;  // a missing file or a file in a folder's place: the checks tell
}

bool TZWalk::ResolveData(const QString& Folder, const QString& File, QString* Path) const {
  // The record's patches, in the hidden folder, are named exactly; links are refused
  // there as anywhere beneath the game folder.
  if (Folder == WalkFolderOf(FSetup.GameDir)) {
    *Path = JoinPath(Folder, File);
    return true;
  }
  const TZResolvedPath Found = ResolvePath(Folder, File, TZLinks::Follow);
  *Path = Found.Path;
  if (Found.Status != TZResolvedPath::Ambiguous) return true;
  Line(true, WalkText(TZWalkText::SeveralMatches, Found.Path, QuotedNames(Found.Matches)));
  return false;
}

// ---------------------------------------------------------------------------
// Phase 1: the plan

bool TZWalk::Replaces(const QString& Relative) const {
  return FFilesMade.contains(Relative) ||
         FileSystem().FileExists(WalkPath(FSetup.GameDir, Relative));
}

bool TZWalk::Plan(const TZTPFileHeaderArr& Entries, const TZTranslationFindings& Found) {
  TZListingCache Listings;  // the plan changes nothing: each folder is listed once
  // The digests that the states read: a game file kept by its digest is not read again.
  for (std::size_t I = 0; I < Found.Entries.size() && qsizetype(I) < Entries.size(); ++I)
    if (!Found.Entries[I].Digest.isEmpty())
      FStateDigests[KeptKey(EntryText(Entries[qsizetype(I)].FFile))] = Found.Entries[I].Digest;
  if (Install() && FSetup.Installed) {
    FOriginalsBefore = KeptOriginalsOf(*FSetup.Installed);
    FAddedBefore = AddedFilesOf(*FSetup.Installed);
  }
  bool Clean = true;
  bool Blocked = false;  // an installation stopped by entries in neither state
  if (Install() && FSetup.Recorded && FSetup.RecordedFound) {
    Clean = PlanUpgradeItems(Entries, Found, &Blocked);
  } else {
    for (qsizetype I = 0; I < Entries.size(); ++I) {
      const TZTPFileHeader& Entry = Entries[I];
      if (!IsSafeEntry(Entry)) continue;
      const TZEntryKind Kind = EntryKind(Entry);
      if (Kind == TZEntryKind::Other || (Kind == TZEntryKind::Add && !Install()) ||
          (Kind == TZEntryKind::Delete && Install()))
        continue;
      const bool Known = std::size_t(I) < Found.Entries.size();
      bool Planned = true;
      if (Known && !TakeByState(Entry, Found.Entries[std::size_t(I)], &Planned)) {
        Blocked = true;
        continue;
      }
      if (!Planned) continue;
      // Not where the list gives the digest before and the file has another one.
      const bool Verified = Kind != TZEntryKind::Patch || IsNullText(EntryText(Entry.FileSHA1)) ||
                            !Known || Found.Entries[std::size_t(I)].ByDigest;
      Clean = PlanEntry(Entry, FSetup.WorkingDir, Verified) && Clean;
    }
  }
  if (Blocked) {
    Line(true, WalkText(TZWalkText::ChangedRefusesInstall));
    Clean = false;
  }
  const bool Acting = !FPlan.empty();
  // An upgrade takes away the folders that only the recorded version needed.
  if (Install() && FSetup.Recorded &&
      FileSystem().FileExists(WalkPath(FSetup.GameDir, RecordPath())) && !PlanFolderRemovals())
    Clean = false;
  // A removal that cannot be checked does not go on to the folders.
  if (!PlanFolderRecord()) Clean = false;
  if (!PlanRecordFiles(Acting)) Clean = false;
  return Clean;
}

bool TZWalk::PlanEntry(const TZTPFileHeader& Entry, const QString& DataDir, bool Verified,
                       const QString& After) {
  const std::size_t Before = FPlan.size();
  bool Clean = true;
  switch (EntryKind(Entry)) {
    case TZEntryKind::Add: Clean = PlanAdd(Entry); break;
    case TZEntryKind::Delete: Clean = PlanDelete(Entry); break;
    case TZEntryKind::Restore: Clean = PlanRestore(Entry); break;
    case TZEntryKind::Patch: Clean = PlanPatch(Entry, DataDir, After); break;
    case TZEntryKind::Other: break;
  }
  if (FPlan.size() > Before) {
    FPlan.back().Entry = &Entry;
    FPlan.back().Verified = Verified;
  }
  return Clean;
}

bool TZWalk::PlanUpgradeItems(const TZTPFileHeaderArr& Entries, const TZTranslationFindings& Found,
                              bool* Blocked) {
  const TZTPFileHeaderArr& Old = *FSetup.Recorded;
  const TZTranslationFindings& OldFound = *FSetup.RecordedFound;
  const QString OldDir = WalkFolderOf(FSetup.GameDir);
  const auto StateOf = [](const TZTranslationFindings& F, int I) {
    return std::size_t(I) < F.Entries.size() ? F.Entries[std::size_t(I)] : TZEntryFinding{};
  };
  bool Clean = true;
  for (const TZUpgradeItem& Item : PlanUpgrade(Old, OldFound, Entries, Found)) {
    const TZTPFileHeader* OldEntry = Item.Old >= 0 ? &Old[std::size_t(Item.Old)] : nullptr;
    const TZTPFileHeader* NewEntry = Item.New >= 0 ? &Entries[std::size_t(Item.New)] : nullptr;
    const TZTPFileHeader& Named = NewEntry ? *NewEntry : *OldEntry;
    const QString Path = FindPath(FSetup.GameDir, EntryText(Named.FFile));
    const bool Patched = EntryKind(Named) == TZEntryKind::Patch;
    const TZEntryFinding NewState = StateOf(Found, Item.New),
                         OldState = StateOf(OldFound, Item.Old);
    // A patch verified when the list gives its digest before and the file had it.
    const auto Verified = [](const TZTPFileHeader& Entry, const TZEntryFinding& State) {
      return EntryKind(Entry) != TZEntryKind::Patch || IsNullText(EntryText(Entry.FileSHA1)) ||
             State.ByDigest;
    };
    switch (Item.Move) {
      case TZUpgradeMove::Keep:
        if (NewEntry && NewState.State == TZEntryState::Translated)
          Line(false,
               WalkText(Patched ? TZWalkText::AlreadyTranslated : TZWalkText::AlreadyAdded, Path));
        break;
      case TZUpgradeMove::Blocked:
        Line(true, WalkText(TZWalkText::EntryBlocksInstall, Path, Item.Why));
        *Blocked = true;
        break;
      case TZUpgradeMove::RemoveOld:
        Clean = PlanEntry(*OldEntry, OldDir, Verified(*OldEntry, OldState)) && Clean;
        break;
      case TZUpgradeMove::InstallNew:
        Clean = PlanEntry(*NewEntry, FSetup.WorkingDir, Verified(*NewEntry, NewState)) && Clean;
        break;
      case TZUpgradeMove::Replace: {
        if (!Patched) {  // the recorded version's file, replaced by the archive's
          Clean = PlanEntry(*NewEntry, FSetup.WorkingDir, true) && Clean;
          break;
        }
        // Patched back, then patched again, in memory: the file is replaced once, from
        // the recorded version's text to the archive's. The end is known only where the
        // recorded version had the file exactly as installed and gives it back as the
        // archive's version expects it before.
        const QString OldPatch = JoinPath(OldDir, EntryText(OldEntry->PatchFile));
        const QString Back = EntryText(OldEntry->FilePatchedSHA1);
        const bool Exact = OldState.ByDigest && !IsNullText(Back) &&
                           Back.compare(EntryText(NewEntry->FileSHA1), Qt::CaseInsensitive) == 0;
        QString Target, Relative;
        if (!ResolveGame(EntryText(OldEntry->FFile), &Target, &Relative)) {
          Clean = false;
          break;
        }
        if (!FSetup.TextPatcher.CheckPatch(OldPatch, Target)) {
          Clean = false;
          Line(true, WalkText(TZWalkText::PatchNoLongerApplies, Target, OldPatch));
        }
        Clean = PlanEntry(*NewEntry, FSetup.WorkingDir, Exact, OldPatch) && Clean;
        break;
      }
    }
  }
  return Clean;
}

bool TZWalk::TakeByState(const TZTPFileHeader& Entry, const TZEntryFinding& Finding,
                         bool* Planned) {
  const QString File = EntryText(Entry.FFile);
  const QString Path = FindPath(FSetup.GameDir, File);
  const bool Added = EntryKind(Entry) != TZEntryKind::Patch;
  switch (Finding.State) {
    case TZEntryState::Unreadable: return true;  // the operation's checks tell why
    case TZEntryState::Original:
      if (Install()) return true;
      Line(false, WalkText(Added ? TZWalkText::AlreadyRemoved : TZWalkText::AlreadyOriginal, Path));
      break;
    case TZEntryState::Translated:
      if (!Install()) return true;
      Line(false, WalkText(Added ? TZWalkText::AlreadyAdded : TZWalkText::AlreadyTranslated, Path));
      break;
    case TZEntryState::Changed:
      if (Install()) {
        Line(true, WalkText(TZWalkText::EntryBlocksInstall, Path, Finding.Why));
        return false;
      }
      Line(true, WalkText(TZWalkText::EntryKept, Path, Finding.Why));
      FKept << ShownPath(File);
      break;
  }
  *Planned = false;
  return true;
}

bool TZWalk::PlanAdd(const TZTPFileHeader& Entry) {
  const QString File = EntryText(Entry.FFile);
  QString Relative, Source, Target;
  if (!ResolveGame(File, &Target, &Relative) || !ResolveData(FSetup.WorkingDir, File, &Source))
    return false;
  bool Clean = FSetup.TextPatcher.CheckCopy(Source, Target);
  Clean = PlanFoldersOf(Relative) && Clean;
  const bool Over = Replaces(Relative);
  if (Over && !FFilesMade.contains(Relative)) Clean = PlanKeep(Entry, Target) && Clean;
  FPlan.push_back({{Over ? TZWalkStep::Replace : TZWalkStep::Create, Relative,
                    Over ? NextUndoName() : QString()},
                   [this, Source, Target, Digest = EntryText(Entry.FileSHA1)] {
                     FSetup.TextPatcher.Copy(Source, Target, DigestProof(Digest));
                   },
                   Over ? TZWalkText::WouldReplaceFile : TZWalkText::WouldAddFile,
                   SizeOf(Source)});
  FFilesMade << Relative;
  return Clean;
}

bool TZWalk::PlanKeep(const TZTPFileHeader& Entry, const QString& Target) {
  const QString Key = KeptKey(EntryText(Entry.FFile));
  if (const auto Before = FOriginalsBefore.find(Key); Before != FOriginalsBefore.end()) {
    FOriginals[Key] = Before->second;  // the record keeps it: what stands there now is replaced
    return true;
  }
  if (FAddedBefore.count(Key)) return true;  // the installed translation's own file
  QString Digest = FStateDigests.count(Key) ? FStateDigests.at(Key) : QString();
  try {
    if (Digest.isEmpty()) Digest = TZSHA1().HashFile(Target).toLower();
  } catch (const EZFileError& E) {
    Line(true, E.Message());
    return false;
  }
  // The translation's own file already (its state could not be read before): nothing
  // of the game's to keep.
  if (Digest.compare(EntryText(Entry.FileSHA1), Qt::CaseInsensitive) == 0) return true;
  FOriginals[Key] = Digest;
  const QString Name = KeptOriginalName(Digest);
  const QString Kept = WalkFolderOf(FSetup.GameDir) + Name;
  // Two game files of the same bytes share one kept copy.
  if (std::any_of(FPlan.begin(), FPlan.end(),
                  [&](const TZPlanned& P) { return P.Step.Path.endsWith(u'/' + Name); }) ||
      FileSystem().NameKind(Kept) == TZNameKind::File)
    return true;
  FPlan.push_back({{TZWalkStep::Create, QString::fromUtf16(KWalkFolderName) + u'/' + Name, {}},
                   [this, Target, Kept] {
                     TZOsError Error;
                     if (!::MakeUndoCopy(Target, Kept, &Error)) ThrowFileError(Error);
                     Line(false, WalkText(TZWalkText::GameFileKept, Target, Kept));
                   },
                   TZWalkText::WouldKeepFile});
  return true;
}

bool TZWalk::PlanRestore(const TZTPFileHeader& Entry) {
  QString Relative, Target;
  if (!ResolveGame(EntryText(Entry.FFile), &Target, &Relative)) return false;
  const QString Kept = WalkFolderOf(FSetup.GameDir) + EntryText(Entry.PatchFile);
  // The kept copy is proven before anything changes: a removal gives back the game's
  // own bytes or nothing.
  QString Digest;
  try {
    Digest = TZSHA1().HashFile(Kept);
  } catch (const EZFileError& E) {
    Line(true, E.Message());
    return false;
  }
  if (Digest.compare(EntryText(Entry.FilePatchedSHA1), Qt::CaseInsensitive) != 0) {
    Line(true, WalkText(TZWalkText::DigestMismatch, Kept, Digest, EntryText(Entry.FilePatchedSHA1)));
    return false;
  }
  bool Clean = true;
  const bool Over = FileSystem().FileExists(Target);
  if (Over) Clean = FSetup.TextPatcher.CheckDelete(Target);
  Clean = PlanFoldersOf(Relative) && Clean;
  FGivenBack.insert(EntryText(Entry.PatchFile));
  FPlan.push_back({{Over ? TZWalkStep::Replace : TZWalkStep::Create, Relative,
                    Over ? NextUndoName() : QString()},
                   [this, Kept, Target] { GiveBack(Kept, Target); },
                   TZWalkText::WouldRestoreKept});
  FFilesMade.removeAll(Relative);
  return Clean;
}

void TZWalk::GiveBack(const QString& Kept, const QString& Target) const {
  // A second name of the kept copy takes the file's place in one step: no copy of its
  // bytes where the volume has hard links, and the kept copy stays until the record goes.
  const QString Temp = WalkFolderOf(FSetup.GameDir) + TempName();
  TZOsError Error;
  if (!::MakeUndoCopy(Kept, Temp, &Error)) ThrowFileError(Error);
  if (!FileSystem().Rename(Temp, Target, true, &Error)) {
    FileSystem().Remove(Temp, nullptr);
    ThrowFileError(Error);
  }
  Line(false, WalkText(TZWalkText::KeptFileGivenBack, Target));
}

// The folders of Relative that do not exist yet are made first, parents first; a file
// that stands where one must be made stops the walk.
bool TZWalk::PlanFoldersOf(const QString& Relative) {
  TZFileSystem& Fs = FileSystem();
  const QStringList Parts = Relative.split(u'/', Qt::SkipEmptyParts);
  QString Folder;
  for (qsizetype I = 0; I + 1 < Parts.size(); ++I) {
    Folder += Parts[I];
    const QString Path = WalkPath(FSetup.GameDir, Folder);
    if (!FFoldersToMake.contains(Folder) && !Fs.DirExists(Path)) {
      if (Fs.FileExists(Path)) {
        Line(true, WalkText(TZWalkText::FolderBlockedByFile, Path));
        return false;
      }
      FFoldersToMake << Folder;
      FPlan.push_back(
          {{TZWalkStep::MakeFolder, Folder, {}}, {}, TZWalkText::WouldMakeFolder, KFolderRoom});
    }
    Folder += u'/';
  }
  return true;
}

bool TZWalk::PlanDelete(const TZTPFileHeader& Entry) {
  QString Relative, Target;
  if (!ResolveGame(EntryText(Entry.FFile), &Target, &Relative)) return false;
  for (const QString& File : FSetup.GameVersionFiles)
    if (MayNameFile(EntryText(Entry.FFile), File) || MayNameFile(Relative, File)) {
      Line(true, WalkText(TZWalkText::GameFileNotDeleted, Target));
      return false;
    }
  // Only the file that the translation added goes: where its state could not be read,
  // its digest is proven here; another file (the game's own, or one the player changed)
  // is left as it is.
  if (const QString Expected = EntryText(Entry.FileSHA1);
      !IsNullText(Expected) && FileSystem().FileExists(Target)) {
    QString Digest;
    try {
      Digest = TZSHA1().HashFile(Target);
    } catch (const EZFileError& E) {
      Line(true, E.Message());
      return false;
    }
    if (Digest.compare(Expected, Qt::CaseInsensitive) != 0) {
      Line(true, WalkText(TZWalkText::EntryKept, Target, WalkText(TZWalkText::ReasonAddedChanged)));
      FKept << ShownPath(EntryText(Entry.FFile));
      return true;
    }
  }
  const bool Clean = FSetup.TextPatcher.CheckDelete(Target);
  FPlan.push_back({{TZWalkStep::Remove, Relative, NextUndoName()},
                   [this, Target] { FSetup.TextPatcher.Delete(Target); },
                   TZWalkText::WouldRemoveFile});
  FFilesMade.removeAll(Relative);
  return Clean;
}

bool TZWalk::PlanPatch(const TZTPFileHeader& Entry, const QString& DataDir, const QString& After) {
  TZTextPatcher& Patcher = FSetup.TextPatcher;
  QString Relative, PatchFile, Target;
  if (!ResolveGame(EntryText(Entry.FFile), &Target, &Relative) ||
      !ResolveData(DataDir, EntryText(Entry.PatchFile), &PatchFile))
    return false;
  bool Clean = true;
  if (!(After.isEmpty() ? Patcher.CheckPatch(PatchFile, Target)
                        : Patcher.CheckPatchAfter(After, PatchFile, Target))) {
    Clean = false;
    const TZTextPatcherError Code = Patcher.LastError();
    if (Code == ZTPError::PatchLineOutOfRange || Code == ZTPError::PatchLineMismatch)
      Line(true, WalkText(TZWalkText::PatchNoLongerApplies, Target, PatchFile));
  }
  // The new text is at most the old one and the patch's lines, twice over for a
  // UTF-16 file.
  FPlan.push_back(
      {{TZWalkStep::Replace, Relative, NextUndoName()},
       [this, After, PatchFile, Target] {
         if (After.isEmpty())
           FSetup.TextPatcher.Patch(PatchFile, Target);
         else
           FSetup.TextPatcher.PatchAfter(After, PatchFile, Target);
       },
       TZWalkText::WouldPatchFile,
       SizeOf(Target) + 2 * SizeOf(PatchFile) + (After.isEmpty() ? 0 : 2 * SizeOf(After))});
  return Clean;
}

bool TZWalk::PlanFolderRecord() {
  const QString Record = RecordPath();
  const QString Path = WalkPath(FSetup.GameDir, Record);
  const bool Listed = FileSystem().FileExists(Path);
  const auto RemoveList = [&] {
    FPlan.push_back({{TZWalkStep::Remove, Record, NextUndoName()},
                     [Path] {
                       TZOsError Error;
                       if (!FileSystem().Remove(Path, &Error)) ThrowFileError(Error);
                     },
                     std::nullopt});
  };
  if (Install()) {
    // The folders made join those that the list already names and that stay.
    QStringList Before;
    try {
      if (Listed) Before = ReadFolderRecord(Path);
    } catch (const EZFileError& E) {
      Line(true, E.Message());
      return false;
    }
    QStringList Folders;
    for (const QString& Folder : Before + FFoldersToMake)
      if (!FFoldersRemoved.contains(Folder) && !Folders.contains(Folder)) Folders << Folder;
    if (Folders == Before) return true;
    if (Folders.isEmpty()) {
      RemoveList();
      return true;
    }
    // The folders made are written down, so that the removal knows them.
    const bool Over = Replaces(Record);
    const QByteArray Text = (Folders.join(u'\n') + u'\n').toUtf8();
    FPlan.push_back({{Over ? TZWalkStep::Replace : TZWalkStep::Create, Record,
                      Over ? NextUndoName() : QString()},
                     [Path, Text] { WriteFileAtomically(Path, Text); },
                     std::nullopt});
    return true;
  }
  if (!Listed) return true;
  const bool Clean = PlanFolderRemovals();
  RemoveList();
  return Clean;
}

// The folders that the installation made go once nothing else is left in them,
// deepest first.
bool TZWalk::PlanFolderRemovals() {
  TZFileSystem& Fs = FileSystem();
  QStringList Folders;
  try {
    Folders = ReadFolderRecord(WalkPath(FSetup.GameDir, RecordPath()));
  } catch (const EZFileError& E) {
    Line(true, E.Message());
    return false;
  }
  std::sort(Folders.begin(), Folders.end(),
            [](const QString& A, const QString& B) { return A.count(u'/') > B.count(u'/'); });
  QStringList Gone;
  for (const TZPlanned& Planned : FPlan)
    if (Planned.Step.Kind == TZWalkStep::Remove) Gone << Planned.Step.Path;
  bool Clean = true;
  // Folders that an upgrade's new files need stay.
  const auto Needed = [&](const QString& Folder) {
    const QString Inside = Folder + u'/';
    return std::any_of(FFilesMade.begin(), FFilesMade.end(),
                       [&](const QString& File) { return File.startsWith(Inside); });
  };
  for (const QString& Folder : Folders) {
    const QString Path = WalkPath(FSetup.GameDir, Folder);
    if (!Fs.DirExists(Path) || Needed(Folder)) continue;
    QStringList Names;
    TZOsError Error;
    if (!Fs.ListFolder(Path, &Names, &Error)) {
      Line(true, EZFileError(Error).Message());
      Clean = false;
      continue;
    }
    const bool Empties = std::all_of(Names.begin(), Names.end(), [&](const QString& Name) {
      return Gone.contains(Folder + u'/' + Name);
    });
    if (!Empties) continue;
    FPlan.push_back({{TZWalkStep::RemoveFolder, Folder, {}}, {}, TZWalkText::WouldRemoveFolder});
    Gone << Folder;
    FFoldersRemoved << Folder;
  }
  return Clean;
}

bool TZWalk::PlanRecordFiles(bool Acting) {
  TZFileSystem& Fs = FileSystem();
  const QString Hidden = WalkFolderOf(FSetup.GameDir);
  const QString Prefix = QString::fromUtf16(KWalkFolderName) + u'/';
  QStringList Present;  // the record's files already there
  TZOsError Error;
  if (Fs.DirExists(Hidden) && !Fs.ListFolder(Hidden, &Present, &Error)) {
    // Not knowing what is there, the walk could not undo what it writes.
    Line(true, EZFileError(Error).Message());
    return false;
  }
  Present.removeIf([](const QString& Name) { return !IsRecordFileName(Name); });
  QStringList Wanted;
  const auto Write = [&](const QString& Name, std::function<void()> Act, qint64 Writes) {
    const bool Over = Present.contains(Name);
    FPlan.push_back({{Over ? TZWalkStep::Replace : TZWalkStep::Create, Prefix + Name,
                      Over ? NextUndoName() : QString()},
                     std::move(Act),
                     std::nullopt,
                     Writes});
  };
  if (Install() && !(FSetup.Removal && Acting)) return true;
  const TZKeptOriginals Kept = OriginalsAfter();
  if (Install()) {
    for (const auto& [Path, Digest] : Kept)
      if (!Wanted.contains(KeptOriginalName(Digest))) Wanted << KeptOriginalName(Digest);
    // The reverse patches first, each once; one already there with its digest stays.
    for (const TZTPFileHeader& Entry : *FSetup.Removal) {
      if (!IsSafeEntry(Entry) || EntryKind(Entry) != TZEntryKind::Patch) continue;
      const QString Name = RecordPatchName(EntryText(Entry.PatchFileSHA1));
      if (Wanted.contains(Name)) continue;
      Wanted << Name;
      const QString Target = Hidden + Name;
      if (Present.contains(Name)) {
        try {
          if (TZSHA1().HashFile(Target) == Name.mid(1)) continue;
        } catch (const EZFileError&) {
          // replaced below
        }
      }
      QString Source;
      if (!ResolveData(FSetup.WorkingDir, EntryText(Entry.PatchFile), &Source)) return false;
      // Proven by its name, as it was in the source check: the removal trusts it.
      Write(
          Name,
          [this, Source, Target, Digest = Name.mid(1)] {
            if (CopyWithDigest(Source, Target, Digest)) return;
            Line(true, WalkText(TZWalkText::DataFileChanged, Source));
            FStepFailed = true;
          },
          SizeOf(Source));
    }
    const QString Name = QString::fromUtf16(KWalkRecordName);
    Wanted << Name;
    // Made from the files as the steps before left them.
    Write(
        Name,
        [this, Kept, Target = Hidden + Name] {
          WriteFileAtomically(Target, RecordOfInstallation(FSetup.Identity, *FSetup.Removal,
                                                           *FEntries, FSetup.GameDir, Kept)
                                          .Format());
        },
        KRecordRoom);
  }
  // What no longer belongs to the record goes: all of it after a removal. A kept game
  // file goes only once this walk gives it back: one left beside a file that the player
  // changed, or that no readable record names, is the only copy of a game file, and stays.
  for (const QString& Name : Present) {
    if (Wanted.contains(Name)) continue;
    if (Name.startsWith(u'o') && !FGivenBack.count(Name)) continue;
    const QString Path = Hidden + Name;
    FPlan.push_back({{TZWalkStep::Remove, Prefix + Name, NextUndoName()},
                     [Path] {
                       TZOsError Error;
                       if (!FileSystem().Remove(Path, &Error)) ThrowFileError(Error);
                     },
                     std::nullopt});
  }
  return true;
}

TZKeptOriginals TZWalk::OriginalsAfter() const {
  TZKeptOriginals Kept = FOriginals;
  if (!Install() || !FEntries) return Kept;
  // What the record kept and the archive's version still replaces stays kept.
  for (const TZTPFileHeader& Entry : *FEntries) {
    if (!IsSafeEntry(Entry) || EntryKind(Entry) != TZEntryKind::Add) continue;
    const QString Key = KeptKey(EntryText(Entry.FFile));
    if (const auto Before = FOriginalsBefore.find(Key); Before != FOriginalsBefore.end())
      Kept.emplace(Key, Before->second);
  }
  return Kept;
}

// A replaced or removed file stays on the volume until the walk ends, as the undo
// copy's second name: the walk needs room for every new content and its journal. On a
// volume without hard links the undo copy is a real copy whose original goes once
// replaced, so the same room serves, but for the copy of one file at a time: that is
// not counted, since a volume with hard links (the usual case) never needs it and a
// player short of room must still be able to remove the translation; where that copy
// does not fit, the walk stops at it and is undone (disk full).
bool TZWalk::CheckSpace() const {
  if (FPlan.empty()) return true;
  qint64 Needed = KJournalRoom;
  for (const TZPlanned& Planned : FPlan) Needed += Planned.Writes;
  TZOsError Error;
  const qint64 Free = FileSystem().FreeSpace(FSetup.GameDir, &Error);
  if (Free < 0 || Needed <= Free) return true;  // a volume that does not tell is tried
  Line(true, WalkText(Install() ? TZWalkText::NoSpaceInstall : TZWalkText::NoSpaceUninstall,
                      FSetup.GameDir, ByteCountText(Needed, true), ByteCountText(Free),
                      ByteCountText(Needed - Free, true)));
  return false;
}

bool TZWalk::CheckTargets() const {
  TZFileSystem& Fs = FileSystem();
  const QString Hidden = QString::fromUtf16(KWalkFolderName) + u'/';
  TZOsError Error;
  const qint64 GameVolume = Fs.VolumeOf(FSetup.GameDir, &Error);
  bool Clean = true;
  QStringList Told;  // folders on another volume, each told once
  for (const TZPlanned& Planned : FPlan) {
    const TZWalkStep& Step = Planned.Step;
    if (Step.Path.startsWith(Hidden)) continue;  // the walk's own folder
    const QString Path = WalkPath(FSetup.GameDir, Step.Path);
    const bool OnFile = Step.Kind == TZWalkStep::Replace || Step.Kind == TZWalkStep::Create ||
                        Step.Kind == TZWalkStep::Remove;
    const TZNameKind Kind = Fs.NameKind(Path);
    if (OnFile && Kind != TZNameKind::None && Kind != TZNameKind::File &&
        Kind != TZNameKind::Link) {  // a link is told by the path's resolution
      Line(true, WalkText(TZWalkText::NotARegularFile, Path));
      Clean = false;
      continue;
    }
    // The nearest folder that exists: the one whose volume the new names join.
    QString Folder = FolderOf(Path);
    while (Folder.size() >= FSetup.GameDir.size() && !Fs.DirExists(Folder))
      Folder = FolderOf(Folder);
    if (GameVolume < 0 || Folder.size() < FSetup.GameDir.size() || Told.contains(Folder))
      continue;  // the game folder itself
    const qint64 Volume = Fs.VolumeOf(Folder, &Error);
    if (Volume >= 0 && Volume != GameVolume) {
      Line(true, WalkText(TZWalkText::OtherVolume, Folder, FSetup.GameDir.chopped(1)));
      Told << Folder;
      Clean = false;
    }
  }
  return Clean;
}

void TZWalk::ListPlan() const {
  bool Any = false;
  for (const TZPlanned& Planned : FPlan) {
    if (!Planned.Listed) continue;
    Line(false, WalkText(*Planned.Listed, WalkPath(FSetup.GameDir, Planned.Step.Path)));
    Any = true;
  }
  if (!Any) Line(false, WalkText(TZWalkText::NothingToChange));
}

// ---------------------------------------------------------------------------
// Phase 2: the journal, on disk before the first change

bool TZWalk::WriteJournal() {
  for (const TZPlanned& Planned : FPlan) FJournal.Steps.push_back(Planned.Step);
  try {
    WriteWalkJournal(FSetup.GameDir, FJournal);
  } catch (const EZFileError& E) {
    if (FSetup.Failure) FSetup.Failure(E.Message());
    CleanWalkFolder(FSetup.GameDir);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Phase 3: the steps. The walk's temporary files go to its own folder.

bool TZWalk::Act() {
  TZTextPatcher& Patcher = FSetup.TextPatcher;
  qint64 Total = 0;
  for (const TZPlanned& Planned : FPlan) Total += Planned.Writes;
  qint64 Done = 0;
  const auto Progress = [&] {
    if (FSetup.Progress) FSetup.Progress(Done, Total);
  };
  Progress();
  try {
    TZTempFolderScope Temps(WalkFolderOf(FSetup.GameDir));
    TZFolderSyncBatch Sync;  // one sync per touched folder, before the journal goes
    for (const TZPlanned& Planned : FPlan) {
      if (StopRequested()) throw EZStopped();
      if (!Planned.Act) {
        if (!ActOnFolder(Planned.Step)) return false;
        continue;
      }
      if (!Planned.Step.Undo.isEmpty() && !MakeUndoCopy(Planned.Step)) return false;
      Patcher.LastError();
      FStepFailed = false;
      Planned.Act();
      if (Patcher.LastError() != 0 || FStepFailed) return false;
      // The step's name changed in its folder: durable before the journal goes.
      SyncFolderAfterRename(FolderOf(WalkPath(FSetup.GameDir, Planned.Step.Path)));
      Done += Planned.Writes;
      Progress();
    }
    // Every name made, replaced or removed on disk for good, or the walk is undone.
    TZOsError Error;
    if (!Sync.Commit(&Error)) ThrowFileError(Error);
  } catch (const EZFileError& E) {
    if (FSetup.Failure) FSetup.Failure(E.Message());
    return false;
  } catch (const EZStopped&) {
    Line(false, WalkText(TZWalkText::StopRequested));
    FStopped = true;
    return false;
  }
  return true;
}

bool TZWalk::ActOnFolder(const TZWalkStep& Step) {
  TZFileSystem& Fs = FileSystem();
  const QString Path = WalkPath(FSetup.GameDir, Step.Path);
  const bool Make = Step.Kind == TZWalkStep::MakeFolder;
  TZOsError Error;
  if (!(Make ? Fs.MakeFolder(Path, &Error) : Fs.RemoveFolder(Path, &Error))) {
    Line(true, WalkText(Make ? TZWalkText::FolderNotMade : TZWalkText::FolderNotRemoved, Path,
                        EZFileError(Error).Message()));
    return false;
  }
  SyncFolderAfterRename(FolderOf(Path));
  return true;
}

// The undo copy: a second name for the file as it is, made durable first. A copy of
// its bytes where the volume has no hard links.
bool TZWalk::MakeUndoCopy(const TZWalkStep& Step) {
  TZFileSystem& Fs = FileSystem();
  const QString Hidden = WalkFolderOf(FSetup.GameDir);
  const QString Path = WalkPath(FSetup.GameDir, Step.Path);
  TZOsError Error;
  if (!::MakeUndoCopy(Path, Hidden + Step.Undo, &Error)) {
    Line(true, WalkText(TZWalkText::UndoCopyFailed, Path, EZFileError(Error).Message()));
    return false;
  }
  if (!Fs.SyncFolder(Hidden, &Error)) ThrowFileError(Error);
  return true;
}

// ---------------------------------------------------------------------------
// Phase 4: each file against its digest

bool TZWalk::Verify() const {
  bool Ok = true;
  for (const TZPlanned& Planned : FPlan) {
    if (!Planned.Entry || !Planned.Verified) continue;
    const TZTPFileHeader& Entry = *Planned.Entry;
    const TZEntryKind Kind = EntryKind(Entry);
    if (!(Kind == TZEntryKind::Patch || Kind == TZEntryKind::Restore ||
          (Install() && Kind == TZEntryKind::Add)))
      continue;
    const QString Expected = EntryText(Entry.FilePatchedSHA1);
    if (IsNullText(Expected)) continue;
    const QString Path = FindPath(FSetup.GameDir, EntryText(Entry.FFile));
    QString Found;
    try {
      Found = TZSHA1().HashFile(Path);
    } catch (const EZFileError& E) {
      Found = E.Message();
    }
    if (Found.compare(Expected, Qt::CaseInsensitive) == 0) continue;
    Line(true, WalkText(TZWalkText::DigestMismatch, Path, Found, Expected));
    Ok = false;
  }
  return Ok;
}

// ---------------------------------------------------------------------------
// Phase 5 after a failure: every step undone, and where the folder stands said.

TZWalkEnd TZWalk::Undo() {
  Line(false, WalkText(TZWalkText::Undoing));
  if (!UndoWalk(FSetup.GameDir, FJournal, FSetup.Line)) {
    // The journal stays: the next start tries again.
    Line(true, WalkText(TZWalkText::NotUndone));
    return TZWalkEnd::NotUndone;
  }
  CleanWalkFolder(FSetup.GameDir);
  Line(false, WalkText(Install() ? TZWalkText::UndoneInstall : TZWalkText::UndoneUninstall));
  return FStopped ? TZWalkEnd::Stopped : TZWalkEnd::Undone;
}
