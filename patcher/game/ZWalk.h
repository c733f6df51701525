// TZWalk: one installation or removal of the game folder, all or nothing. Run() goes
// through its phases in order:
//   Plan     each entry is taken by its state (patcher/game/ZEntryState.h): one already
//            in the state the walk leads to is left as it is (an information line);
//            one in neither state stops an installation (an error line each: Refused)
//            and is left as it is by a removal (an error line each; the removal goes
//            on with the others and ends DoneExceptKept). Every entry it will act on
//            is checked as its operation checks it (each patch against the file's
//            present text); nothing is written. Any problem ends the walk there:
//            Refused.
//            Every name it writes must be a regular file or nothing, and on the game
//            folder's volume.
//   (a dry run lists the plan on the walk's lines and ends: Unchanged)
//   Journal  the plan is written durably (patcher/game/ZWalkJournal.h) before the first
//            change.
//   Act      the steps, in the list's order; each file replaced or removed gets its
//            undo copy first, folders that added files need are made first. A game
//            file that an added file replaces is kept first, in the hidden folder (a
//            second name, no copy where the volume allows it), and a removal gives it
//            back from there ("$R" entries of the record).
//   Verify   each file whose entry gives FilePatchedSHA1 has that digest, unless the
//            entry gives the digest before the walk too and the file had another one
//            (found by its lines only, it keeps what the list does not know of).
//   End      done: the journal goes. A failure on the way undoes every step done, so
//            that the folder is as before (Undone), or, when even that fails, leaves the
//            journal for the next start (NotUndone).
// A stop requested (the flag of TZWalkSetup, set from any thread: Ctrl+C, the window's
// "Annuler") is seen between steps and inside copies and patches: the act phase fails
// and the walk is undone (Stopped). Seen before the journal, it ends the walk with
// nothing changed (Stopped too).
// An installation copies the "$A" entries in, a removal deletes the "$D" ones; both
// patch the "$P" entries with their own patch files. A removal also removes the folders
// that the installation made, once nothing else is left in them. An installation
// writes the record of what it installed as its last steps, a removal removes it.
// An upgrade (TZWalkSetup::Recorded) is one installation that first takes back, file
// by file, what the recorded version installed (patcher/game/ZUpgrade.h): the files
// both versions leave alike are not touched, and a failure or a stop anywhere leaves
// exactly the recorded version.
//
// Runs on its caller's thread, through the text patcher it is given, whose events
// report each operation; the walk's own lines go to Line, an unforeseen input/output
// failure's message to Failure. An unsafe entry (patcher/game/ZListEntry.h) is never
// acted on.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "patcher/game/ZEntryState.h"
#include "patcher/game/ZWalkJournal.h"
#include "patcher/game/ZWalkRecord.h"
#include "patcher/game/ZWalkText.h"
#include "patcher/text/ZTPTypes.h"

class TZTextPatcher;

enum class TZWalkDirection { Install, Uninstall };

// What a walk left in the game folder.
enum class TZWalkEnd {
  Unchanged,       // nothing to change, or a dry run whose checks passed: nothing was changed
  Refused,         // a check failed before the first change: nothing was changed
  Done,            // every step done
  Undone,          // a failure after the first change: everything undone, as before
  NotUndone,       // even the undo failed: the journal stays for the next start
  DoneExceptKept,  // a removal done but for the entries in neither state, left as they are
  Stopped,         // stopped on request: nothing changed, or everything undone
};

// True for the ends that the player must be told about as a failure.
inline bool IsFailedWalk(TZWalkEnd End) {
  return End != TZWalkEnd::Unchanged && End != TZWalkEnd::Done;
}

// What a walk works with. Folders end with a separator.
struct TZWalkSetup {
  TZTextPatcher& TextPatcher;
  QString WorkingDir;  // the program's data: files to add, patch files
  QString GameDir;     // the folder the walk changes
  TZWalkLine Line;     // the walk's own lines
  std::function<void(const QString& Message)> Failure;  // an unforeseen failure
  const std::atomic<bool>* Stop = nullptr;              // set: stop and undo
  // The bytes that the steps write, Done of Total: (0, Total) once the plan is made
  // and the journal written, then after each step.
  std::function<void(qint64 Done, qint64 Total)> Progress = {};
  // An installation: what its record keeps (patcher/game/ZWalkRecord.h), the
  // translation's identity and its removal list, whose patch files lie in WorkingDir.
  // Null: no record is written.
  const TZTPFileHeaderArr* Removal = nullptr;
  TZTranslationIdentity Identity = {};
  // An upgrade: the entries of the translation that the game folder's record says is
  // installed, with their states (read as a removal list; their patches lie in the
  // hidden folder). The installation takes it back and installs its own in one walk.
  const TZTPFileHeaderArr* Recorded = nullptr;
  const TZTranslationFindings* RecordedFound = nullptr;
  // An installation: the entries of the game folder's record, whatever translation it
  // names (the game files it keeps, the files it added), as the states were read.
  const TZTPFileHeaderArr* Installed = nullptr;
  // The files that identify the game version (list paths, patcher/game/ZGameManifest.h):
  // an entry that would delete one of them (ZListEntry.h MayNameFile) refuses the walk.
  QStringList GameVersionFiles = {};
};

class TZWalk {
 public:
  TZWalk(TZWalkDirection Direction, TZWalkSetup Setup);
  TZWalk(const TZWalk&) = delete;
  TZWalk& operator=(const TZWalk&) = delete;

  // Walks Entries (the install list for an installation, the uninstall list for a
  // removal), whose states Found gives (FindTranslationState over the same list).
  // DryRun: the plan and its list, nothing written.
  TZWalkEnd Run(const TZTPFileHeaderArr& Entries, const TZTranslationFindings& Found,
                bool DryRun = false);
  // The entries that a removal left as they were, by their list paths.
  const QStringList& Kept() const { return FKept; }

 private:
  // One step of the plan: its journal line, the operation (none for folders) and the
  // dry run's sentence (none for the program's own record).
  struct TZPlanned {
    TZWalkStep Step;
    std::function<void()> Act;
    std::optional<TZWalkText> Listed;
    qint64 Writes = 0;                      // bytes the step writes: the file's new content
    const TZTPFileHeader* Entry = nullptr;  // the list entry it acts for, if any
    bool Verified = true;  // its file must have the entry's FilePatchedSHA1 after the walk
  };

  bool Install() const { return FDirection == TZWalkDirection::Install; }
  // An entry's game file, found name by name (platform/ZResolvePath.h): its path and
  // its journal path, in the case of the folders on disk. False (told) when the path
  // crosses a link or matches several names ignoring case.
  bool ResolveGame(const QString& File, QString* Path, QString* Relative) const;
  // An entry's file in a data folder (the program's, or the hidden folder for the
  // record's patches), found the same way (links followed in the program's).
  bool ResolveData(const QString& Folder, const QString& File, QString* Path) const;
  // Phase 1. False after any problem, each reported.
  bool Plan(const TZTPFileHeaderArr& Entries, const TZTranslationFindings& Found);
  // An entry already in the state the walk leads to, or in neither: false when it
  // stops the walk; Planned false when it needs no step.
  bool TakeByState(const TZTPFileHeader& Entry, const TZEntryFinding& Finding, bool* Planned);
  // The steps of one entry, its patch files in DataDir; Verified: its file must end
  // with the entry's FilePatchedSHA1. After: a patch that an earlier step applies to
  // the same file (an upgrade), against whose result this one is checked.
  bool PlanEntry(const TZTPFileHeader& Entry, const QString& DataDir, bool Verified,
                 const QString& After = QString());
  bool PlanAdd(const TZTPFileHeader& Entry);
  // A game file that the installation is about to replace, kept in the hidden folder
  // (a step of its own before the replacement) unless the record keeps it already.
  bool PlanKeep(const TZTPFileHeader& Entry, const QString& Target);
  // "$R": the game's own file given back from its kept copy.
  bool PlanRestore(const TZTPFileHeader& Entry);
  // Puts the kept copy Kept back at Target (a step's act); throws EZFileError.
  void GiveBack(const QString& Kept, const QString& Target) const;
  // The game files that the record of this installation keeps: those it keeps now and
  // those that the record kept and the install list still replaces.
  TZKeptOriginals OriginalsAfter() const;
  bool PlanFoldersOf(const QString& Relative);
  bool PlanDelete(const TZTPFileHeader& Entry);
  bool PlanPatch(const TZTPFileHeader& Entry, const QString& DataDir, const QString& After);
  // An upgrade's entries (patcher/game/ZUpgrade.h); Blocked set when a file refuses it.
  bool PlanUpgradeItems(const TZTPFileHeaderArr& Entries, const TZTranslationFindings& Found,
                        bool* Blocked);
  // The record of the folders that an installation made: written by the installation
  // (with those of the list already there), read, followed and removed by the removal.
  bool PlanFolderRecord();
  bool PlanFolderRemovals();
  // The record of the installed translation and its patches: written by an
  // installation that changes anything, removed by a removal. False (told) when the
  // hidden folder cannot be read.
  bool PlanRecordFiles(bool Acting);
  // Room on the game's volume for what the plan writes; false (told) when short.
  bool CheckSpace() const;
  // Every name a step writes is a regular file or nothing, and every folder a step
  // writes in lies on the game folder's volume (the walk's own files, in the hidden
  // folder, are renamed into it); false (each told) otherwise.
  bool CheckTargets() const;
  void ListPlan() const;
  // Phase 2. False (with the failure told) when the journal could not be written.
  bool WriteJournal();
  // Phase 3. False at the first step that failed.
  bool Act();
  bool ActOnFolder(const TZWalkStep& Step);
  bool MakeUndoCopy(const TZWalkStep& Step);
  // Phase 4.
  bool Verify() const;
  bool StopRequested() const { return FSetup.Stop && FSetup.Stop->load(); }
  // Phase 5 after a failure.
  TZWalkEnd Undo();

  // A file the plan makes or that is on disk already, by its journal path.
  bool Replaces(const QString& Relative) const;
  QString NextUndoName() { return QStringLiteral("u%1").arg(++FUndoCopies); }
  void Line(bool Error, const QString& Text) const {
    if (FSetup.Line) FSetup.Line(Error, Text);
  }

  TZWalkDirection FDirection;
  TZWalkSetup FSetup;
  std::vector<TZPlanned> FPlan;
  QStringList FFoldersToMake;   // by journal path
  QStringList FFilesMade;       // files that the plan makes, by journal path
  QStringList FFoldersRemoved;  // by journal path
  const TZTPFileHeaderArr* FEntries = nullptr;
  // The game files kept in the hidden folder: by the record before the walk, and as the
  // installation leaves them (its record's "$R" entries).
  TZKeptOriginals FOriginalsBefore;
  TZKeptOriginals FOriginals;
  std::set<QString> FAddedBefore;  // the files that the record says the translation added
  std::set<QString> FGivenBack;    // the kept copies that this walk gives back, by name
  std::map<QString, QString> FStateDigests;  // the files' digests that the states read, by KeptKey
  int FUndoCopies = 0;
  TZWalkJournal FJournal;
  QStringList FKept;
  bool FStopped = false;
  bool FStepFailed = false;  // the step that Act runs failed, and told why, without throwing
};
