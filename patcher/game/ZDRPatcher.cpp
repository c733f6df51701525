#include "patcher/game/ZDRPatcher.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "ZGameVersionFiles.h"
#include "hash/ZHash.h"
#include "patcher/text/ZCopyLoop.h"
#include "platform/ZFileSystem.h"
#include "platform/ZPathCase.h"
#include "platform/ZPaths.h"
#include "platform/ZSteam.h"
#include "util/ZAtomicFile.h"
#include "util/ZCodePage.h"

namespace {

const QChar KSep = QDir::separator();
const QString KNull = QStringLiteral("null");

QString WithSeparator(QString Dir) {
  if (!Dir.endsWith(KSep) && !Dir.endsWith(u'/')) Dir += KSep;
  return Dir;
}

QString Text(const auto& Field) { return FromAnsi(Field.Bytes()); }

bool IsTag(const TZTPFileHeader& Entry, const char* Tag) { return Entry.Tag.Bytes() == Tag; }

// Both paths that an entry names, relative to the working and the game folder.
bool IsSafeEntry(const TZTPFileHeader& Entry) {
  return TZDRPatcher::IsSafeRelativePath(Text(Entry.FFile)) &&
         TZDRPatcher::IsSafeRelativePath(Text(Entry.PatchFile));
}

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
}

TZDRPatcher::~TZDRPatcher() = default;

bool TZDRPatcher::IsSafeRelativePath(const QString& Path) {
  if (Path.startsWith(u'\\') || Path.startsWith(u'/') || Path.contains(u':')) return false;
  for (const QStringView Part :
       QStringView(Path).split(QRegularExpression(QStringLiteral("[\\\\/]"))))
    if (Part == u"..") return false;
  return true;
}

QString TZDRPatcher::JoinPath(const QString& Folder, const QString& Relative) {
  return Folder + QString(Relative).replace(u'\\', KSep);
}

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
  if (!FileSystem().FileExists(Path)) return false;
  try {
    TZSHA1 Hasher;
    return Hasher.HashFile(Path) == Expected;
  } catch (const EZFileError&) {
    return false;  // present but unreadable: as good as missing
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
  FTextPatcher->WaitFor();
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

bool TZDRPatcher::CheckInstall() {
  int Passed = 0;
  for (const TZTPFileHeader& Entry : FInstFile) {
    const bool ByPatch = IsTag(Entry, "$P");
    const QString Name = Text(ByPatch ? Entry.PatchFile : Entry.FFile);
    const QString Digest = Text(ByPatch ? Entry.PatchFileSHA1 : Entry.FileSHA1);
    if (!IsSafeEntry(Entry) || Name == KNull || Digest == KNull) continue;
    if (FileMatches(JoinPath(FWorkingDir, Name), Digest)) ++Passed;
  }
  return Passed == FInstFile.size();
}

bool TZDRPatcher::CheckUninstall() {
  int Passed = 0;
  int Skipped = 0;
  for (const TZTPFileHeader& Entry : FUnstFile) {
    if (!IsSafeEntry(Entry)) continue;  // a deletion outside the game folder fails too
    if (!IsTag(Entry, "$P")) {
      ++Skipped;  // a deletion takes nothing from the working folder
      continue;
    }
    const QString Name = Text(Entry.PatchFile);
    const QString Digest = Text(Entry.PatchFileSHA1);
    if (Name == KNull || Digest == KNull) continue;
    if (FileMatches(JoinPath(FWorkingDir, Name), Digest)) ++Passed;
  }
  return Passed == FUnstFile.size() - Skipped;
}

bool TZDRPatcher::IsDRPatched() {
  int Present = 0;
  int Skipped = 0;
  for (const TZTPFileHeader& Entry : FInstFile) {
    // An entry outside the game folder is never installed: it counts as missing, so
    // that a list of nothing but such entries is not taken for an installation.
    if (!IsSafeEntry(Entry)) continue;
    if (IsTag(Entry, "$P")) {
      ++Skipped;
      continue;
    }
    if (FileSystem().FileExists(JoinPath(FDuskreachDir, Text(Entry.FFile)))) ++Present;
  }
  return Present == FInstFile.size() - Skipped;
}

bool TZDRPatcher::Patch(bool DryRun) {
  if (!FileSystem().DirExists(FDuskreachDir) || IsDRPatched()) return false;
  Walk(FInstFile, TZWalk::Install, DryRun);
  return true;
}

bool TZDRPatcher::UnPatch(bool DryRun) {
  if (!FileSystem().DirExists(FDuskreachDir) || !IsDRPatched()) return false;
  Walk(FUnstFile, TZWalk::Uninstall, DryRun);
  return true;
}

TZRecovery TZDRPatcher::Recover(bool DryRun) {
  if (FDuskreachDir.isEmpty() || !FileSystem().DirExists(FDuskreachDir)) return TZRecovery::Nothing;
  return RecoverWalk(
      FDuskreachDir, [this](bool Error, const QString& Line) { WalkLine(Error, Line); },
      &FRecoveredInstall, DryRun);
}

namespace {

QString Fill(const char16_t* Template, const QString& Value) {
  return QString::fromUtf16(Template).arg(Value);
}

QString Slashed(QString Path) { return Path.replace(u'\\', u'/'); }

// The folders that the installation made, one a line, relative with "/". Throws
// EZFileError when the record cannot be read.
QStringList ReadFolderRecord(const QString& Path) {
  QStringList Folders;
  for (const QByteArray& Line : ReadWholeFile(Path).split('\n')) {
    const QString Folder = QString::fromUtf8(Line);
    if (!Folder.isEmpty() && TZDRPatcher::IsSafeRelativePath(Folder)) Folders << Folder;
  }
  return Folders;
}

}  // namespace

// Installation copies the "$A" entries in, removal deletes the "$D" ones; both patch
// the "$P" entries with their own patch files. All or nothing (see Patch).
void TZDRPatcher::Walk(const TZTPFileHeaderArr& Entries, TZWalk Direction, bool DryRun) {
  TZFileSystem& Fs = FileSystem();
  const bool Install = Direction == TZWalk::Install;
  const QString Game = FDuskreachDir;
  const QString Hidden = WalkFolderOf(Game);
  const QString HiddenRel = QString::fromUtf16(KWalkFolderName) + u'/';
  FWalkEnd = TZWalkEnd::Unchanged;
  if (!DryRun && Fs.FileExists(Hidden + QString::fromUtf16(KWalkJournalName))) {
    const TZRecovery Recovered = Recover();
    if (Recovered == TZRecovery::Damaged || Recovered == TZRecovery::Failed ||
        Recovered == TZRecovery::NotAFolder)
      return;
  }

  // 1. The plan, each entry checked as its operation checks it; nothing is written.
  struct TZPlanned {
    TZWalkStep Step;
    std::function<void()> Act;  // the operation (none for folders)
    const char16_t* Label;      // the dry run's line
  };
  std::vector<TZPlanned> Plan;
  bool Clean = true;
  int Copies = 0;
  QStringList Made;     // folders to make
  QStringList Present;  // files that the walk makes
  const auto Replaces = [&](const QString& Rel) {
    return Present.contains(Rel) || Fs.FileExists(WalkPath(Game, Rel));
  };
  const auto UndoCopy = [&] { return QStringLiteral("u%1").arg(++Copies); };
  for (const TZTPFileHeader& Entry : Entries) {
    if (!IsSafeEntry(Entry)) continue;
    const QString File = Text(Entry.FFile);
    const QString Rel = Slashed(File);
    const QString Target = JoinPath(Game, File);
    if (Install && IsTag(Entry, "$A")) {
      const QString Source = JoinPath(FWorkingDir, File);
      Clean = FTextPatcher->CheckCopy(Source, Target) && Clean;
      const QStringList Parts = Rel.split(u'/', Qt::SkipEmptyParts);
      QString Folder;
      for (qsizetype I = 0; I + 1 < Parts.size(); ++I) {
        Folder += Parts[I];
        if (!Made.contains(Folder) && !Fs.DirExists(WalkPath(Game, Folder))) {
          if (Fs.FileExists(WalkPath(Game, Folder))) {
            WalkLine(true, Fill(u"Impossible de créer le dossier \"%1\" : un fichier porte ce nom.",
                                WalkPath(Game, Folder)));
            Clean = false;
            break;
          }
          Made << Folder;
          Plan.push_back({{TZWalkStep::MakeFolder, Folder, {}}, {}, u"Dossier à créer : \"%1\""});
        }
        Folder += u'/';
      }
      const bool Over = Replaces(Rel);
      Plan.push_back(
          {{Over ? TZWalkStep::Replace : TZWalkStep::Create, Rel, Over ? UndoCopy() : QString()},
           [=, this] { FTextPatcher->Copy(Source, Target); },
           Over ? u"Fichier à remplacer : \"%1\"" : u"Fichier à ajouter : \"%1\""});
      Present << Rel;
    } else if (!Install && IsTag(Entry, "$D")) {
      Clean = FTextPatcher->CheckDelete(Target) && Clean;
      Plan.push_back({{TZWalkStep::Remove, Rel, UndoCopy()},
                      [=, this] { FTextPatcher->Delete(Target); },
                      u"Fichier à supprimer : \"%1\""});
      Present.removeAll(Rel);
    } else if (IsTag(Entry, "$P")) {
      const QString PatchFile = JoinPath(FWorkingDir, Text(Entry.PatchFile));
      if (!FTextPatcher->CheckPatch(PatchFile, Target)) {
        Clean = false;
        const TZTextPatcherError Code = FTextPatcher->LastError();
        if (Code == ZTPError::PatchLineOutOfRange || Code == ZTPError::PatchLineMismatch)
          WalkLine(true, QStringLiteral("Le fichier \"%1\" ne correspond plus au patch \"%2\".")
                             .arg(Target, PatchFile));
      }
      Plan.push_back({{TZWalkStep::Replace, Rel, UndoCopy()},
                      [=, this] { FTextPatcher->Patch(PatchFile, Target); },
                      u"Fichier à modifier : \"%1\""});
    }
  }
  const QString RecordRel = HiddenRel + QString::fromUtf16(KWalkFoldersName);
  if (Install && !Made.isEmpty()) {
    // The folders made are written down, so that the removal knows them.
    const bool Over = Replaces(RecordRel);
    const QByteArray Record = (Made.join(u'\n') + u'\n').toUtf8();
    const QString RecordPath = WalkPath(Game, RecordRel);
    Plan.push_back({{Over ? TZWalkStep::Replace : TZWalkStep::Create, RecordRel,
                     Over ? UndoCopy() : QString()},
                    [=] { WriteFileAtomically(RecordPath, Record); },
                    nullptr});
  } else if (!Install && Fs.FileExists(WalkPath(Game, RecordRel))) {
    // The folders that the installation made go once nothing else is left in them.
    QStringList Folders;
    try {
      Folders = ReadFolderRecord(WalkPath(Game, RecordRel));
    } catch (const EZFileError& E) {
      WalkLine(true, E.Message());
      Clean = false;
    }
    std::sort(Folders.begin(), Folders.end(),
              [](const QString& A, const QString& B) { return A.count(u'/') > B.count(u'/'); });
    QStringList Gone;
    for (const TZPlanned& P : Plan)
      if (P.Step.Kind == TZWalkStep::Remove) Gone << P.Step.Path;
    for (const QString& Folder : Folders) {
      QStringList Names;
      if (!Fs.DirExists(WalkPath(Game, Folder))) continue;
      TZOsError Error;
      if (!Fs.ListFolder(WalkPath(Game, Folder), &Names, &Error)) {
        WalkLine(true, EZFileError(Error).Message());
        Clean = false;
        continue;
      }
      const bool Empties = std::all_of(Names.begin(), Names.end(), [&](const QString& Name) {
        return Gone.contains(Folder + u'/' + Name);
      });
      if (!Empties) continue;
      Plan.push_back({{TZWalkStep::RemoveFolder, Folder, {}}, {}, u"Dossier à supprimer : \"%1\""});
      Gone << Folder;
    }
    Plan.push_back({{TZWalkStep::Remove, RecordRel, UndoCopy()},
                    [=] {
                      TZOsError Error;
                      if (!FileSystem().Remove(WalkPath(Game, RecordRel), &Error))
                        ThrowFileError(Error);
                    },
                    nullptr});
  }
  if (!Clean) return;
  if (DryRun) {
    for (const TZPlanned& P : Plan)
      if (P.Label) WalkLine(false, Fill(P.Label, WalkPath(Game, P.Step.Path)));
    if (Plan.empty()) WalkLine(false, QStringLiteral("Aucun fichier à modifier."));
    return;
  }
  if (Plan.empty()) return;

  // 2. The journal, on disk before the first change.
  TZWalkJournal Journal;
  Journal.Install = Install;
  for (const TZPlanned& P : Plan) Journal.Steps.push_back(P.Step);
  try {
    WriteWalkJournal(Game, Journal);
  } catch (const EZFileError& E) {
    if (FEventWalkFailure) FEventWalkFailure(E.Message());
    CleanWalkFolder(Game);
    return;
  }

  // 3. The steps. The walk's temporary files go to its own folder.
  bool Done = true;
  try {
    TZTempFolderScope Temps(Hidden);
    TZFolderSyncBatch Sync;  // one sync per touched folder, before the journal goes
    for (const TZPlanned& P : Plan) {
      const QString Path = WalkPath(Game, P.Step.Path);
      TZOsError Error;
      if (P.Step.Kind == TZWalkStep::MakeFolder || P.Step.Kind == TZWalkStep::RemoveFolder) {
        const bool Make = P.Step.Kind == TZWalkStep::MakeFolder;
        if (!(Make ? Fs.MakeFolder(Path, &Error) : Fs.RemoveFolder(Path, &Error))) {
          WalkLine(true,
                   QString::fromUtf16(Make ? u"Impossible de créer le dossier \"%1\" : %2"
                                           : u"Impossible de supprimer le dossier \"%1\" : %2")
                       .arg(Path, EZFileError(Error).Message()));
          Done = false;
          break;
        }
        SyncFolderAfterRename(FolderOf(Path));
        continue;
      }
      if (!P.Step.Undo.isEmpty()) {
        // The undo copy: a second name for the file as it is, made durable first.
        // A copy of its bytes where the volume has no hard links.
        if (!MakeUndoCopy(Path, Hidden + P.Step.Undo, &Error)) {
          WalkLine(true, QStringLiteral("Impossible de préparer l'annulation de la modification de "
                                        "\"%1\" : %2")
                             .arg(Path, EZFileError(Error).Message()));
          Done = false;
          break;
        }
        if (!Fs.SyncFolder(Hidden, &Error)) ThrowFileError(Error);
      }
      FTextPatcher->LastError();
      P.Act();
      FTextPatcher->WaitFor();
      if (FTextPatcher->LastError() != 0) {
        Done = false;
        break;
      }
    }
  } catch (const EZFileError& E) {
    if (FEventWalkFailure) FEventWalkFailure(E.Message());
    Done = false;
  }
  // 4. Each file against its digest; then the journal goes, and the walk is done.
  if (Done) Done = VerifyWalk(Entries, Direction);
  if (!Done) return UndoFailedWalk(Journal);
  FWalkEnd = TZWalkEnd::Done;
  CleanWalkFolder(Game);
}

bool TZDRPatcher::VerifyWalk(const TZTPFileHeaderArr& Entries, TZWalk Direction) {
  const bool Install = Direction == TZWalk::Install;
  bool Ok = true;
  for (const TZTPFileHeader& Entry : Entries) {
    if (!IsSafeEntry(Entry) || !(IsTag(Entry, "$P") || (Install && IsTag(Entry, "$A")))) continue;
    const QString Expected = Text(Entry.FilePatchedSHA1);
    if (Expected == KNull) continue;
    const QString Path = JoinPath(FDuskreachDir, Text(Entry.FFile));
    QString Found;
    try {
      Found = TZSHA1().HashFile(Path);
    } catch (const EZFileError& E) {
      Found = E.Message();
    }
    if (Found.compare(Expected, Qt::CaseInsensitive) == 0) continue;
    WalkLine(true, QStringLiteral("Le fichier \"%1\" n'a pas le contenu attendu après la "
                                  "modification (SHA-1 %2 au lieu de %3).")
                       .arg(Path, Found, Expected));
    Ok = false;
  }
  return Ok;
}

void TZDRPatcher::UndoFailedWalk(const TZWalkJournal& Plan) {
  WalkLine(false, QStringLiteral("Annulation des modifications déjà faites..."));
  const auto Line = [this](bool Error, const QString& Text) { WalkLine(Error, Text); };
  if (!UndoWalk(FDuskreachDir, Plan, Line)) {
    FWalkEnd = TZWalkEnd::NotUndone;
    // The journal stays: the next start tries again.
    WalkLine(true, QStringLiteral("Le dossier du jeu n'a pas pu être remis entièrement dans son "
                                  "état d'avant : le programme s'en chargera à son prochain "
                                  "lancement."));
    return;
  }
  FWalkEnd = TZWalkEnd::Undone;
  CleanWalkFolder(FDuskreachDir);
  WalkLine(false,
           QString::fromUtf16(Plan.Install ? u"Le dossier du jeu est revenu à son état d'avant "
                                             u"l'installation : rien n'a été installé."
                                           : u"Le dossier du jeu est revenu à son état d'avant la "
                                             u"désinstallation : la traduction est toujours "
                                             u"installée."));
}
