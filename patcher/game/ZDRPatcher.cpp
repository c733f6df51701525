#include "patcher/game/ZDRPatcher.h"

#include <QDir>
#include <algorithm>
#include <vector>

#include "ZGameVersionFiles.h"
#include "hash/ZHash.h"
#include "patcher/game/ZListEntry.h"
#include "platform/ZFileSystem.h"
#include "platform/ZPathCase.h"
#include "platform/ZPaths.h"
#include "platform/ZResolvePath.h"

namespace {

const QChar KSep = QDir::separator();

// Either kind of slash counts as an ending. An empty Dir comes back as a lone separator, which
// names the root on Unix; GameDirState handles that case with NamesNoFolder.
QString WithSeparator(QString Dir) {
  if (!Dir.endsWith(KSep) && !Dir.endsWith(u'/')) Dir += KSep;
  return Dir;
}

QString Text(const auto& Field) { return EntryText(Field); }

}  // namespace

const TZGameVersion& CompiledGameVersion() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid. Each patcher takes its own copy in FGameVersion.
  static const TZGameVersion KCompiled = [] {
    TZGameVersion Files;
    for (const TZGameVersionFileText& File : GameVersionFiles)
      Files.push_back({QString::fromUtf16(File.File), QString::fromUtf16(File.SHA1)});
    return Files;
  }();
  return KCompiled;
}

namespace {

QString DataFolderIn(const QString& Folder) {
  return WithSeparator(QDir::toNativeSeparators(Folder)) + QStringLiteral("DRX") + KSep;
}

// Tests only that the lists exist; LoadLists finds out whether they can be parsed. Folder must end
// with a separator, since the names are appended directly.
bool HoldsBothLists(const QString& Folder) {
  return FileSystem().FileExists(Folder + QStringLiteral("zelt_install")) &&
         FileSystem().FileExists(Folder + QStringLiteral("zelt_uninstall"));
}

// Only separators (or nothing): no folder was given.
bool NamesNoFolder(const QString& Dir) {
  for (const QChar C : Dir)
    if (C != KSep && C != u'/') return false;
  return true;
}

// The data folder's version label: the first line of its file, empty when there is no
// such file or it holds no label. A file that cannot be read throws EZFileError, as
// the lists' own reading failures do: the data folder is then not to be trusted.
QString ReadVersionLabel(const QString& Path) {
  constexpr qint64 KLimit = 256;
  if (!FileSystem().FileExists(Path)) return QString();
  bool TooLarge = false;
  const QByteArray Bytes = ReadWholeFile(Path, KLimit, &TooLarge);
  if (TooLarge) return QString();
  QString Label = QString::fromUtf8(Bytes).section(u'\n', 0, 0);
  if (Label.endsWith(u'\r')) Label.chop(1);
  return IsVersionLabel(Label) ? Label : QString();
}

}  // namespace

// The result has at least one folder, so DefaultWorkingDir may call first() on it. Started in /a
// with the program in /b, it gives /a/DRX/ then /b/DRX/; with both in /a, just /a/DRX/.
QStringList TZDRPatcher::WorkingDirCandidates(const QString& ProgramDir) {
  QStringList Folders{DataFolderIn(QDir::currentPath())};
  if (!ProgramDir.isEmpty()) {
    const QString Beside = DataFolderIn(QDir(ProgramDir).absolutePath());
    if (Beside.compare(Folders.first(), KFileNameCase) != 0) Folders << Beside;
  }
  return Folders;
}

QString TZDRPatcher::DefaultWorkingDir(const QString& ProgramDir) {
  const QStringList Folders = WorkingDirCandidates(ProgramDir);
  for (const QString& Folder : Folders)
    if (HoldsBothLists(Folder)) return Folder;
  return Folders.first();
}

TZDRPatcher::TZDRPatcher() : TZDRPatcher(DataFolderIn(QDir::currentPath())) {}

TZDRPatcher::TZDRPatcher(const QString& WorkingDir, const TZGameVersion& Version)
    : FWorkingDir(WithSeparator(QDir::toNativeSeparators(WorkingDir))),
      FInstFile{TZTPFileHeader{}},
      FUnstFile{TZTPFileHeader{}},
      FTextPatcher(std::make_unique<TZTextPatcher>()),
      FGameVersion(Version) {
  FTextPatcher->SetBufferSize(2048);
  FTextPatcher->SetStopFlag(&FStop);
}

TZDRPatcher::~TZDRPatcher() = default;

void TZDRPatcher::SetDRDir(const QString& Dir) {
  // While no folder is stored, an empty Dir ends here and FDuskreachDir stays empty, which Recover
  // tests. Further down it would become a lone separator.
  if (Dir.compare(FDuskreachDir, KFileNameCase) == 0) return;
  const QString Native = WithSeparator(QDir::toNativeSeparators(Dir));
  // Pairs from left to right without overlap: a run of n separators keeps ceil(n/2).
  QString Result;
  Result.reserve(Native.size());
  for (qsizetype I = 0; I < Native.size(); ++I) {
    Result += Native[I];
    // Skips the second separator of a pair. On Linux "/games//drx" becomes "/games/drx/", while
    // "a///b" keeps two: the first is stored, the second skipped, the third stored.
    if (Native[I] == KSep && I + 1 < Native.size() && Native[I + 1] == KSep) ++I;
  }
  // Where file names ignore letter case, a folder that differs only in case (with or
  // without its separators doubled or trailing) is the folder already stored: keep it.
  if (Result.compare(FDuskreachDir, KFileNameCase) == 0) return;
  FDuskreachDir = Result;
}

bool TZDRPatcher::FileMatches(const QString& Path, const QString& Expected) {
  return !FileProblem(Path, Expected);
}

std::optional<TZSourceProblem> TZDRPatcher::FileProblem(
    const QString& Path, const QString& Expected, const std::function<void(qint64)>& Progress) {
  if (!FileSystem().FileExists(Path)) return TZSourceProblem::Missing;
  try {
    TZSHA1 Hasher;
    if (Progress)
      Hasher.OnHashFileProgress() = [&](TZSHA1*, const QString&, qint32 KiB, qint32) {
        Progress(qint64(KiB) * 1024);
      };
    if (Hasher.HashFile(Path) == Expected) return std::nullopt;
    return TZSourceProblem::Altered;
  } catch (const EZFileError&) {
    return TZSourceProblem::Unreadable;  // present but unreadable: as good as missing
  }
}

// Counts the files present and those that match, then derives the state from both. Out of five,
// five present with four matching is OtherVersion; four present is NotTheGame, even if all four
// match.
TZGameDirState TZDRPatcher::GameDirState(const QString& Dir) {
  const QString Folder = WithSeparator(Dir);
  if (!FileSystem().DirExists(Folder))
    return NamesNoFolder(Dir) ? TZGameDirState::NoFolder : TZGameDirState::NotFound;
  std::size_t Present = 0;
  std::size_t Matches = 0;
  // Every file is looked at, also after a mismatch.
  for (const TZGameVersionFile& File : FGameVersion) {
    const QString Path = JoinPath(Folder, File.File);
    if (!FileSystem().FileExists(Path)) continue;
    ++Present;
    if (FileMatches(Path, File.SHA1)) ++Matches;
  }
  // Comes before the NamesNoFolder test, so a game lying directly in the root folder is still
  // valid. An empty version list never gives Valid.
  if (!FGameVersion.empty() && Matches == FGameVersion.size()) return TZGameDirState::Valid;
  // An empty Dir was turned into the root, which exists on Unix; without this line it would be
  // reported as a wrong folder instead of no folder.
  if (NamesNoFolder(Dir)) return TZGameDirState::NoFolder;
  return Present == FGameVersion.size() && Present > 0 ? TZGameDirState::OtherVersion
                                                       : TZGameDirState::NotTheGame;
}

std::optional<QString> TZDRPatcher::GetSteamSourceModPath() {
  FSteamGame = ChooseSteamGame(SteamSourceModFolders(),
                               [this](const QString& Dir) { return GameDirState(Dir); });
  if (!FSteamGame.Found()) return std::nullopt;
  return FSteamGame.Folders[std::size_t(FSteamGame.Chosen)].SourceMods;
}

bool TZDRPatcher::SetDRDirFromSteam() {
  if (!GetSteamSourceModPath()) return false;
  SetDRDir(FSteamGame.GameDir());
  return true;
}

void TZDRPatcher::ReportReqError(TZDRPatcherError Error, const QString& Filename) {
  if (FEventReqError) FEventReqError(this, Error, Filename);
}

bool TZDRPatcher::LoadList(const QString& Path, TZTPFileHeaderArr& Into) {
  FTextPatcher->LastError();  // an older failure must not be taken for this load's
  FTextPatcher->Load(Path);
  if (FTextPatcher->LastError() != 0) return false;
  Into = FTextPatcher->FileHeaders();
  return true;
}

bool TZDRPatcher::CheckRequirements() {
  if (!LoadLists()) return false;
  if (SetDRDirFromSteam()) return true;
  ReportReqError(ZDRPError::SteamNotFound, QString());
  return false;
}

bool TZDRPatcher::LoadLists() {
  const QString Install = FWorkingDir + QStringLiteral("zelt_install");
  const QString Uninstall = FWorkingDir + QStringLiteral("zelt_uninstall");
  for (const QString& List : {Install, Uninstall}) {
    if (!FileSystem().FileExists(List)) {
      ReportReqError(ZDRPError::ListNotFound, List);
      return false;
    }
  }
  if (!LoadList(Install, FInstFile)) {
    ReportReqError(ZDRPError::ListDamaged, Install);
    return false;
  }
  if (!LoadList(Uninstall, FUnstFile)) {
    ReportReqError(ZDRPError::ListDamaged, Uninstall);
    return false;
  }
  FIdentity = {ReadVersionLabel(FWorkingDir + QStringLiteral("zelt_version")),
               TZSHA1().HashFile(Install)};
  FListsLoaded = true;
  return true;
}

namespace {

// The size of a file for the check's progress; 0 for one that cannot be opened (its
// check fails anyway).
qint64 SizeOf(const QString& Path) {
  std::unique_ptr<TZFileHandle> File =
      FileSystem().Open(Path, TZAccess::Read, TZShare::ReadWrite, nullptr);
  return File ? std::max<qint64>(File->Size(), 0) : 0;
}

}  // namespace

std::vector<TZSourceFinding> TZDRPatcher::SourceFindings(bool Install) {
  return FindingsOf(Install ? FInstFile : FUnstFile, FWorkingDir, Install);
}

std::vector<TZSourceFinding> TZDRPatcher::RecordSourceFindings() {
  if (!FRecord) return {};
  // The record's patches are read beneath the game folder, following no link.
  TZConfinement Confined(FDuskreachDir);
  return FindingsOf(FRecord->Entries, WalkFolderOf(FDuskreachDir), false);
}

std::vector<TZSourceFinding> TZDRPatcher::FindingsOf(const TZTPFileHeaderArr& Entries,
                                                     const QString& Folder, bool Install) {
  TZListingCache Listings;  // only read: each folder of the data is listed once
  // The program's data found as the lists name it (letter case); the record's patches,
  // in the hidden folder, are named exactly.
  const bool Hidden = Folder == WalkFolderOf(FDuskreachDir);
  const auto Place = [&](const QString& File) {
    return Hidden ? JoinPath(Folder, File) : FindPath(Folder, File);
  };
  std::vector<TZSourceFinding> Findings;
  // The data files to read, with their entries: all of them known first, so that the
  // progress has its total.
  std::vector<TZSourceFinding> ToRead;
  for (int Index = 0; Index < int(Entries.size()); ++Index) {
    const TZTPFileHeader& Entry = Entries[std::size_t(Index)];
    const bool ByPatch = EntryKind(Entry) == TZEntryKind::Patch;
    // A deletion outside the game folder fails too.
    if (!IsSafeEntry(Entry)) {
      const QString File = Text(Entry.FFile);
      Findings.push_back({Index, IsSafeGamePath(File) ? Text(Entry.PatchFile) : File, QString(),
                          TZSourceProblem::Unsafe});
      continue;
    }
    if (!Install && !ByPatch) continue;  // a deletion takes nothing from the working folder
    const QString Name = Text(ByPatch ? Entry.PatchFile : Entry.FFile);
    const QString Digest = Text(ByPatch ? Entry.PatchFileSHA1 : Entry.FileSHA1);
    if (IsNullText(Name) || IsNullText(Digest))
      Findings.push_back({Index, Name, Digest, TZSourceProblem::NoFile});
    else
      ToRead.push_back({Index, Name, Digest});
  }
  qint64 Total = 0;
  if (FEventCheckProgress)
    for (const TZSourceFinding& Read : ToRead) Total += SizeOf(Place(Read.File));
  qint64 Before = 0;  // bytes of the files already read
  for (const TZSourceFinding& Read : ToRead) {
    qint64 Hashed = 0;
    const auto Progress = [&](qint64 Bytes) {
      Hashed = Bytes;
      FEventCheckProgress(std::min(Before + Bytes, Total), Total);
    };
    if (const auto Problem =
            FileProblem(Place(Read.File), Read.Digest,
                        FEventCheckProgress ? std::function<void(qint64)>(Progress) : nullptr))
      Findings.push_back({Read.Index, Read.File, Read.Digest, *Problem});
    Before += Hashed;
  }
  if (FEventCheckProgress) FEventCheckProgress(Total, Total);
  std::stable_sort(
      Findings.begin(), Findings.end(),
      [](const TZSourceFinding& A, const TZSourceFinding& B) { return A.Index < B.Index; });
  return Findings;
}

bool TZDRPatcher::CheckSources(bool Install) {
  const std::vector<TZSourceFinding> Findings = SourceFindings(Install);
  FBadSource.clear();
  for (const TZSourceFinding& Found : Findings)
    if (Found.Problem == TZSourceProblem::Missing || Found.Problem == TZSourceProblem::Unreadable ||
        Found.Problem == TZSourceProblem::Altered) {
      FBadSource = FindPath(FWorkingDir, Found.File);
      break;
    }
  return Findings.empty();
}

TZTranslationFindings TZDRPatcher::TranslationState() {
  if (!FListsLoaded) return {};
  return FindTranslationState(FInstFile, true, InstallPlace(), *FTextPatcher);
}

TZEntryPlace TZDRPatcher::InstallPlace() const {
  TZEntryPlace Place{FWorkingDir, FDuskreachDir};
  if (FRecord) {
    Place.Kept = KeptOriginalsOf(FRecord->Entries);
    Place.Added = AddedFilesOf(FRecord->Entries);
  }
  return Place;
}

QStringList TZDRPatcher::GameVersionPaths() const {
  QStringList Paths;
  for (const TZGameVersionFile& File : FGameVersion) Paths << File.File;
  return Paths;
}

void TZDRPatcher::ReadRecord() {
  FRecord.reset();
  FRecordDamaged = false;
  if (FDuskreachDir.isEmpty() || !FileSystem().DirExists(FDuskreachDir)) return;
  FRecord = ReadWalkRecord(FDuskreachDir, GameVersionPaths(), &FRecordDamaged);
}

TZTranslationFindings TZDRPatcher::RecordState() {
  if (!FRecord) return {};
  // Its patches lie in the hidden folder: nothing beneath the game folder is followed.
  TZConfinement Confined(FDuskreachDir);
  return FindTranslationState(FRecord->Entries, false, {WalkFolderOf(FDuskreachDir), FDuskreachDir},
                              *FTextPatcher);
}

TZUpgradeFindings TZDRPatcher::UpgradeState(const TZTranslationFindings& Recorded,
                                            const TZTranslationFindings& Archive) const {
  if (!OtherVersionRecorded()) return {};
  return FindUpgrade(FRecord->Entries, Recorded, FInstFile, Archive);
}

bool TZDRPatcher::Patch(bool DryRun) { return Walk(TZWalkDirection::Install, DryRun); }

bool TZDRPatcher::UnPatch(bool DryRun, bool ByArchive) {
  return Walk(TZWalkDirection::Uninstall, DryRun, ByArchive);
}

bool TZDRPatcher::Walk(TZWalkDirection Direction, bool DryRun, bool ByArchive) {
  if (!FileSystem().DirExists(FDuskreachDir)) return false;
  FWalkEnd = TZWalkEnd::Refused;  // until the walk says otherwise (it may throw)
  FKept.clear();
  // What an interrupted walk left is brought back first.
  if (!DryRun &&
      FileSystem().FileExists(WalkFolderOf(FDuskreachDir) + QString::fromUtf16(KWalkJournalName))) {
    const TZRecovery Recovered = Recover();
    if (Recovered == TZRecovery::Failed) FWalkEnd = TZWalkEnd::NotUndone;
    if (Recovered == TZRecovery::Damaged || Recovered == TZRecovery::Failed ||
        Recovered == TZRecovery::NotAFolder)
      return true;
  }
  const bool Install = Direction == TZWalkDirection::Install;
  if (Install && !FListsLoaded) return false;
  ReadRecord();
  // A removal goes by the record when there is one; an installation of another
  // version takes the recorded one back on its way.
  const bool ByRecord = !Install && FRecord && !(ByArchive && FListsLoaded);
  const bool Upgrade = Install && OtherVersionRecorded();
  if (!Install && !ByRecord && !FListsLoaded) return false;
  // Game files that the translation replaced are kept beside a record that cannot be
  // read: the archive's lists cannot tell which files to give back, and would delete
  // them. Nothing is done.
  if (!Install && !FRecord && HoldsKeptOriginals(FDuskreachDir)) {
    WalkLine(true, WalkText(TZWalkText::KeptWithoutRecord, WalkRecordPath(FDuskreachDir)));
    return true;
  }
  // A removal by the archive's lists gives back the game files that the record keeps,
  // whatever the lists say of them.
  TZTPFileHeaderArr Merged;
  if (!Install && !ByRecord && FRecord) Merged = WithRestores(FUnstFile, FRecord->Entries);
  const TZTPFileHeaderArr& Entries = Install    ? FInstFile
                                     : ByRecord ? FRecord->Entries
                                     : FRecord  ? Merged
                                                : FUnstFile;
  const QString DataDir = ByRecord ? WalkFolderOf(FDuskreachDir) : FWorkingDir;
  TZEntryPlace Place = Install ? InstallPlace() : TZEntryPlace{DataDir, FDuskreachDir};
  const TZTranslationFindings Found = FindTranslationState(Entries, Install, Place, *FTextPatcher);
  const TZTranslationFindings Recorded = Upgrade ? RecordState() : TZTranslationFindings{};
  // Nothing left to do: every entry already where the walk leads.
  const bool Nothing = Upgrade ? UpgradeState(Recorded, Found).Changes == 0 &&
                                     UpgradeState(Recorded, Found).Blocked.empty()
                       : Install ? Found.Original == 0 && Found.Changed == 0
                                 : Found.Translated == 0;
  if (Nothing) {
    FWalkEnd = TZWalkEnd::Unchanged;
    return false;
  }
  TZWalkSetup Setup{*FTextPatcher,
                    DataDir,
                    FDuskreachDir,
                    [this](bool Error, const QString& Line) { WalkLine(Error, Line); },
                    [this](const QString& Message) {
                      if (FEventWalkFailure) FEventWalkFailure(Message);
                    },
                    &FStop,
                    [this](qint64 Done, qint64 Total) {
                      if (FEventWalkProgress) FEventWalkProgress(Done, Total);
                    }};
  Setup.GameVersionFiles = GameVersionPaths();
  if (Install) {
    Setup.Removal = &FUnstFile;
    Setup.Identity = FIdentity;
    if (FRecord) Setup.Installed = &FRecord->Entries;
  }
  if (Upgrade) {
    Setup.Recorded = &FRecord->Entries;
    Setup.RecordedFound = &Recorded;
  }
  TZWalk Walk(Direction, std::move(Setup));
  FWalkEnd = Walk.Run(Entries, Found, DryRun);
  FKept = Walk.Kept();
  return true;
}

TZTPFileHeaderArr WithRestores(const TZTPFileHeaderArr& Removal, const TZTPFileHeaderArr& Record) {
  const TZKeptOriginals Kept = KeptOriginalsOf(Record);
  TZTPFileHeaderArr Entries;
  for (const TZTPFileHeader& Entry : Record)
    if (EntryKind(Entry) == TZEntryKind::Restore) Entries.push_back(Entry);
  for (const TZTPFileHeader& Entry : Removal)
    if (!Kept.count(KeptKey(EntryText(Entry.FFile)))) Entries.push_back(Entry);
  return Entries;
}

TZRecovery TZDRPatcher::Recover(bool DryRun) {
  if (FDuskreachDir.isEmpty() || !FileSystem().DirExists(FDuskreachDir)) return TZRecovery::Nothing;
  return RecoverWalk(
      FDuskreachDir, [this](bool Error, const QString& Line) { WalkLine(Error, Line); },
      &FRecoveredInstall, DryRun, GameVersionPaths());
}
