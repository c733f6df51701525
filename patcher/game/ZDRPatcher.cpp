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
#include "platform/ZSteam.h"

namespace {

const QChar KSep = QDir::separator();

QString WithSeparator(QString Dir) {
  if (!Dir.endsWith(KSep) && !Dir.endsWith(u'/')) Dir += KSep;
  return Dir;
}

QString Text(const auto& Field) { return EntryText(Field); }

}  // namespace

const TZGameVersion& CompiledGameVersion() {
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

}  // namespace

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
  if (Dir.compare(FDuskreachDir, KFileNameCase) == 0) return;
  const QString Native = WithSeparator(QDir::toNativeSeparators(Dir));
  // Pairs from left to right without overlap: a run of n separators keeps ceil(n/2).
  QString Result;
  Result.reserve(Native.size());
  for (qsizetype I = 0; I < Native.size(); ++I) {
    Result += Native[I];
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
  if (!FGameVersion.empty() && Matches == FGameVersion.size()) return TZGameDirState::Valid;
  if (NamesNoFolder(Dir)) return TZGameDirState::NoFolder;
  return Present == FGameVersion.size() && Present > 0 ? TZGameDirState::OtherVersion
                                                       : TZGameDirState::NotTheGame;
}

std::optional<QString> TZDRPatcher::GetSteamSourceModPath() { return SteamSourceModInstallPath(); }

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
  const std::optional<QString> Steam = GetSteamSourceModPath();
  if (!Steam) {
    ReportReqError(ZDRPError::SteamNotFound, QString());
    return false;
  }
  SetDRDir(*Steam + KSep + QStringLiteral("DRX") + KSep);
  return true;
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
  TZListingCache Listings;  // only read: each folder of the data is listed once
  std::vector<TZSourceFinding> Findings;
  // The data files to read, with their entries: all of them known first, so that the
  // progress has its total.
  std::vector<TZSourceFinding> ToRead;
  const TZTPFileHeaderArr& Entries = Install ? FInstFile : FUnstFile;
  for (int Index = 0; Index < int(Entries.size()); ++Index) {
    const TZTPFileHeader& Entry = Entries[std::size_t(Index)];
    const bool ByPatch = EntryKind(Entry) == TZEntryKind::Patch;
    // A deletion outside the game folder fails too.
    if (!IsSafeEntry(Entry)) {
      const QString File = Text(Entry.FFile);
      Findings.push_back({Index, IsSafeRelativePath(File) ? Text(Entry.PatchFile) : File, QString(),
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
    for (const TZSourceFinding& Read : ToRead) Total += SizeOf(FindPath(FWorkingDir, Read.File));
  qint64 Before = 0;  // bytes of the files already read
  for (const TZSourceFinding& Read : ToRead) {
    qint64 Hashed = 0;
    const auto Progress = [&](qint64 Bytes) {
      Hashed = Bytes;
      FEventCheckProgress(std::min(Before + Bytes, Total), Total);
    };
    if (const auto Problem =
            FileProblem(FindPath(FWorkingDir, Read.File), Read.Digest,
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
  return FindTranslationState(FInstFile, true, {FWorkingDir, FDuskreachDir}, *FTextPatcher);
}

bool TZDRPatcher::Patch(bool DryRun) { return Walk(FInstFile, TZWalkDirection::Install, DryRun); }

bool TZDRPatcher::UnPatch(bool DryRun) {
  return Walk(FUnstFile, TZWalkDirection::Uninstall, DryRun);
}

bool TZDRPatcher::Walk(const TZTPFileHeaderArr& Entries, TZWalkDirection Direction, bool DryRun) {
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
  const TZTranslationFindings Found =
      FindTranslationState(Entries, Install, {FWorkingDir, FDuskreachDir}, *FTextPatcher);
  // Nothing left to do: every entry already where the walk leads.
  if (Install ? Found.Original == 0 && Found.Changed == 0 : Found.Translated == 0) {
    FWalkEnd = TZWalkEnd::Unchanged;
    return false;
  }
  TZWalk Walk(Direction, {*FTextPatcher, FWorkingDir, FDuskreachDir,
                          [this](bool Error, const QString& Line) { WalkLine(Error, Line); },
                          [this](const QString& Message) {
                            if (FEventWalkFailure) FEventWalkFailure(Message);
                          },
                          &FStop,
                          [this](qint64 Done, qint64 Total) {
                            if (FEventWalkProgress) FEventWalkProgress(Done, Total);
                          }});
  FWalkEnd = Walk.Run(Entries, Found, DryRun);
  FKept = Walk.Kept();
  return true;
}

TZRecovery TZDRPatcher::Recover(bool DryRun) {
  if (FDuskreachDir.isEmpty() || !FileSystem().DirExists(FDuskreachDir)) return TZRecovery::Nothing;
  return RecoverWalk(
      FDuskreachDir, [this](bool Error, const QString& Line) { WalkLine(Error, Line); },
      &FRecoveredInstall, DryRun);
}
