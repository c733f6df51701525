// TZDRPatcher: the game patcher. It knows the working folder (the program's own
// data: the two lists, the files to add, the patch files) and the game folder, and
// drives the text patcher over the two lists:
//   - CheckRequirements: both lists present and loaded, game folder from Steam;
//   - IsDRValidDir: the folder holds game version 1.0 (five files by SHA-1);
//   - CheckInstall / CheckUninstall: every file the walk takes from the working
//     folder is present and untouched (SHA-1 of the list);
//   - Patch / UnPatch: the install and uninstall walks; IsDRPatched: installed state.
//
// Folders end with the platform's separator. Relative paths in the lists and in
// GameVersionFiles are joined to a folder as patcher/game/ZListEntry.h says; an unsafe
// entry fails the source checks and the walks never act on it, so nothing outside the
// game folder is touched. A file that exists but cannot be read counts as not matching:
// the checks always end with an answer, never with an exception.
//
// Runs on its caller's thread; one operation at a time, no lock.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "patcher/game/ZEntryState.h"
#include "patcher/game/ZSteamGame.h"
#include "patcher/game/ZUpgrade.h"
#include "patcher/game/ZWalk.h"
#include "patcher/game/ZWalkJournal.h"
#include "patcher/game/ZWalkRecord.h"
#include "patcher/text/UConst.h"
#include "patcher/text/ZTPTypes.h"
#include "patcher/text/ZTextPatcher.h"

class TZDRPatcher;

// One of the files that identify the supported game version: its path relative to the
// game folder (with backslashes) and its SHA-1 as 40 lower-case hexadecimal characters.
struct TZGameVersionFile {
  QString File;
  QString SHA1;
};
using TZGameVersion = std::vector<TZGameVersionFile>;

// The five files compiled into the program (GameVersionFiles, from ZELT_GAME_MANIFEST).
const TZGameVersion& CompiledGameVersion();

// What a folder holds, as far as the supported game version goes.
enum class TZGameDirState {
  Valid,         // the five files with their digests: Duskreach 1.0
  NoFolder,      // no folder given (empty text, or separators only)
  NotFound,      // no folder of that name
  NotTheGame,    // a folder that lacks some of the five files
  OtherVersion,  // the five files, but not all with the digests of version 1.0
};

// Why an entry of a list fails the source check (TZDRPatcher::SourceFindings).
enum class TZSourceProblem {
  Unsafe,      // a path of the entry is absolute, names a drive or a root, holds "..",
               // or names its game file as no walk keeps it (IsSafeGamePath)
  NoFile,      // the entry names no data file, or gives no digest for it ("null")
  Missing,     // the data file is not in the working folder
  Unreadable,  // it is there but cannot be read
  Altered,     // its digest is not the list's
};

// One entry that fails the source check: its index in the list, the data file it
// takes from the working folder (as the list writes it; for Unsafe, the unsafe path),
// the digest the list gives for it, and why.
struct TZSourceFinding {
  int Index = 0;
  QString File;
  QString Digest;
  TZSourceProblem Problem = TZSourceProblem::NoFile;
};

using TZDRPReqErrorEvent =
    std::function<void(TZDRPatcher* Sender, TZDRPatcherError Error, const QString& Filename)>;

class TZDRPatcher {
 public:
  // The working folder is the current folder + "DRX" + separator.
  TZDRPatcher();
  // The working folder given (zelt-pack --data); a separator is added when missing.
  // Version: the files that identify the game version (the compiled ones by default).
  explicit TZDRPatcher(const QString& WorkingDir,
                       const TZGameVersion& Version = CompiledGameVersion());
  ~TZDRPatcher();
  TZDRPatcher(const TZDRPatcher&) = delete;
  TZDRPatcher& operator=(const TZDRPatcher&) = delete;

  // Stores Dir as the game folder: a separator added when missing, each pair of
  // separators made one. Nothing changes when Dir equals the current folder (letter
  // case ignored only where the file system ignores it).
  void SetDRDir(const QString& Dir);
  // True when Dir is an existing folder holding the five files of GameVersionFiles
  // with their digests. Reads every present file of the five in full.
  bool IsDRValidDir(const QString& Dir) { return GameDirState(Dir) == TZGameDirState::Valid; }
  // The same check, with the reason when Dir is not valid.
  TZGameDirState GameDirState(const QString& Dir);
  // Both lists present and loaded, game folder set from Steam. On the first failure
  // raises OnCheckRequirementsError (1000 missing list, 1001 damaged list, 1002 no
  // Steam folder) and answers false.
  bool CheckRequirements();
  // The first part of CheckRequirements: both lists present and loaded (1000, 1001).
  bool LoadLists();
  // The second part: every Steam of the user looked at (patcher/game/ZSteamGame.h),
  // what was found kept in SteamGame(), and the game folder set to the one chosen.
  // False, the game folder left as it was, when there is no Steam.
  bool SetDRDirFromSteam();
  // What the last SetDRDirFromSteam found.
  const TZSteamGame& SteamGame() const { return FSteamGame; }
  // The source checks of an installation and a removal: true when SourceFindings()
  // finds nothing. A failed check names the first data file missing, unreadable or
  // altered in BadSource() (empty after a check that passed, or when only an unsafe or
  // incomplete entry failed it).
  bool CheckInstall() { return CheckSources(true); }
  bool CheckUninstall() { return CheckSources(false); }
  const QString& BadSource() const { return FBadSource; }
  // Every entry of the install list (Install true) or of the uninstall list that
  // fails the source check, in list order. An installation takes each patch file
  // ("$P") and every other entry's file from the working folder; a removal takes only
  // the patch files, its deletions reading nothing there. Either fails an entry with
  // an unsafe path. Reads each data file in full; OnCheckProgress follows the reading
  // in bytes of all the files read (Done of Total).
  std::vector<TZSourceFinding> SourceFindings(bool Install);
  std::function<void(qint64 Done, qint64 Total)>& OnCheckProgress() { return FEventCheckProgress; }
  // The state of each entry of the install list in the game folder, and of the
  // translation (patcher/game/ZEntryState.h). Reads every present file it names.
  TZTranslationFindings TranslationState();
  // The record of the installed translation in the game folder
  // (patcher/game/ZWalkRecord.h), read again; Record() then holds it, or nothing
  // (RecordDamaged() telling whether one was there but refused: a record that would
  // delete a file of GameVersionFiles is refused too).
  void ReadRecord();
  const std::optional<TZWalkRecord>& Record() const { return FRecord; }
  bool RecordDamaged() const { return FRecordDamaged; }
  // The state of each entry of the record, read as a removal list (its patches in the
  // hidden folder). Empty findings without a record.
  TZTranslationFindings RecordState();
  // The record names another translation than the data folder's: an installation is an
  // upgrade.
  bool OtherVersionRecorded() const {
    return FRecord && FListsLoaded && !FRecord->Identity.SameAs(FIdentity);
  }
  // What an upgrade would do (OtherVersionRecorded), from both findings.
  TZUpgradeFindings UpgradeState(const TZTranslationFindings& Recorded,
                                 const TZTranslationFindings& Archive) const;
  // The source check of a removal through the record: every reverse patch that it
  // keeps is there with its digest.
  std::vector<TZSourceFinding> RecordSourceFindings();
  // The data folder's translation: its version label (the file "zelt_version", when
  // there is one) and the digest of its install list. Known once the lists loaded.
  const TZTranslationIdentity& Identity() const { return FIdentity; }
  // Both lists loaded: the data folder is there.
  bool ListsLoaded() const { return FListsLoaded; }
  // Installed: every entry of the install list is as the translation leaves it
  // (TranslationState). An unsafe entry counts as missing.
  bool IsDRPatched() { return TranslationState().State == TZTranslationState::Installed; }
  // The walks: false (and nothing done) when the game folder does not exist or
  // nothing is left to install (Patch: every entry already translated) or to remove
  // (UnPatch: none translated); else true, whatever the outcome, which LastWalkEnd()
  // gives and the text patcher's events and OnWalkLine tell. What an interrupted walk
  // left is brought back first (Recover); then the walk runs over the entries that
  // are not yet where it leads, all or nothing (patcher/game/ZWalk.h). Where the game
  // folder has a record, the removal goes by it (the data folder is not needed), and
  // an installation of another version is an upgrade that replaces the recorded one.
  // DryRun: the checks, then the list of what would change (OnWalkLine), nothing
  // written.
  // ByArchive: the removal goes by the data folder's lists even where a record is.
  bool Patch(bool DryRun = false);
  bool UnPatch(bool DryRun = false, bool ByArchive = false);
  // Brings the game folder back from an interrupted walk (RecoverWalk), telling
  // OnWalkLine what it does. DryRun: tells what it would do, writes nothing.
  TZRecovery Recover(bool DryRun = false);
  // What the last Patch or UnPatch left in the game folder.
  TZWalkEnd LastWalkEnd() const { return FWalkEnd; }
  // The entries that the last UnPatch left as they were (in neither state), by their
  // list paths.
  const QStringList& KeptFiles() const { return FKept; }
  // Asks the walk under way (or the next one) to stop and undo itself. Any thread,
  // signal handlers too (the flag is lock-free).
  void RequestStop() { FStop.store(true); }
  bool StopRequested() const { return FStop.load(); }
  std::atomic<bool>& StopFlag() { return FStop; }
  // Whether the walk that the last Recover() found was an installation.
  bool RecoveredInstall() const { return FRecoveredInstall; }

  // The folders that may hold the program's data, in order: the current folder's DRX,
  // then the DRX beside the program (ProgramDir, when given and not the same folder).
  static QStringList WorkingDirCandidates(const QString& ProgramDir = QString());
  // The first candidate that holds both lists, else the first one (where the
  // requirements check then reports the missing list).
  static QString DefaultWorkingDir(const QString& ProgramDir = QString());

  const QString& WorkingDir() const { return FWorkingDir; }
  const QString& DuskreachDir() const { return FDuskreachDir; }
  const TZTPFileHeaderArr& InstFile() const { return FInstFile; }
  const TZTPFileHeaderArr& UnstFile() const { return FUnstFile; }
  TZTextPatcher& TextPatcher() { return *FTextPatcher; }
  TZDRPReqErrorEvent& OnCheckRequirementsError() { return FEventReqError; }
  // The walk's own lines (undo, recovery, verification, the dry run's list).
  TZWalkLine& OnWalkLine() { return FEventWalkLine; }
  // An unforeseen input/output failure during a walk, with its message; the walk is
  // undone after it.
  std::function<void(const QString& Message)>& OnWalkFailure() { return FEventWalkFailure; }
  // The progress of a walk in bytes written (see TZWalkSetup::Progress).
  std::function<void(qint64 Done, qint64 Total)>& OnWalkProgress() { return FEventWalkProgress; }

 private:
  // Where the install list's entries are read, with the game files that the record keeps.
  TZEntryPlace InstallPlace() const;
  // Steam's folder for source modifications chosen among every Steam of the user
  // (FSteamGame set), none without Steam.
  std::optional<QString> GetSteamSourceModPath();
  // The paths of the files that identify the game version, which no removal deletes.
  QStringList GameVersionPaths() const;
  bool Walk(TZWalkDirection Direction, bool DryRun, bool ByArchive = false);
  std::vector<TZSourceFinding> FindingsOf(const TZTPFileHeaderArr& Entries, const QString& Folder,
                                          bool Install);
  void WalkLine(bool Error, const QString& Line) {
    if (FEventWalkLine) FEventWalkLine(Error, Line);
  }
  bool LoadList(const QString& Path, TZTPFileHeaderArr& Into);
  void ReportReqError(TZDRPatcherError Error, const QString& Filename);
  // True when the file at Path exists, can be read, and has the digest Expected.
  static bool FileMatches(const QString& Path, const QString& Expected);
  // The same, with the reason when it does not: none, Missing, Unreadable or Altered.
  // Progress, when given, gets the bytes hashed so far.
  static std::optional<TZSourceProblem> FileProblem(
      const QString& Path, const QString& Expected,
      const std::function<void(qint64 Bytes)>& Progress = {});
  bool CheckSources(bool Install);

  TZDRPReqErrorEvent FEventReqError;
  TZWalkLine FEventWalkLine;
  std::function<void(const QString&)> FEventWalkFailure;
  std::function<void(qint64, qint64)> FEventWalkProgress;
  std::function<void(qint64, qint64)> FEventCheckProgress;
  QString FBadSource;
  QString FWorkingDir;
  QString FDuskreachDir;
  TZTPFileHeaderArr FInstFile;
  TZTPFileHeaderArr FUnstFile;
  std::unique_ptr<TZTextPatcher> FTextPatcher;
  TZGameVersion FGameVersion;
  TZTranslationIdentity FIdentity;
  bool FListsLoaded = false;
  std::optional<TZWalkRecord> FRecord;
  TZSteamGame FSteamGame;
  bool FRecordDamaged = false;
  TZWalkEnd FWalkEnd = TZWalkEnd::Unchanged;
  bool FRecoveredInstall = false;
  QStringList FKept;
  std::atomic<bool> FStop{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
};

// A removal list (the archive's) with the "$R" entries of a record in place of whatever
// it says of the files that they give back.
TZTPFileHeaderArr WithRestores(const TZTPFileHeaderArr& Removal, const TZTPFileHeaderArr& Record);
