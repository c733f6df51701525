// TZSetupSession: the program's steps over the game patcher, in their order, for
// whoever presents them: the windows' background actions and zelt-pack.
//
//   Start()          the program's own lists, the game folder from Steam, the game
//                    version, the installed state          (action FirstStartCheck)
//   ChangeGameDir()  the game version and installed state of another folder
//                                                          (action GamePathEdited)
//   Install(),       refusal when the folder does not allow it, the check of the
//   Uninstall()      sources, the walk, the outcome        (StartInstall, StartUninstall)
//
// The session owns the game patcher (and through it the text patcher and the game
// folder, set only through SetDRDir) and the report, attached once to the text
// patcher, through which the walk's events become log lines. Each step answers with
// a value; while a step runs, the session tells its presenter which check is under
// way (TZSessionEvents), so that a window can show it. Unforeseen failures never
// leave a step: they are part of its answer (and, during a run, two error lines).
//
// All of it runs on one thread at a time, the thread that drives the session (a
// background action in the program); the report's sink is reached through its
// executor, the presenter's events are called on the driving thread.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "patcher/game/ZDRPatcher.h"
#include "patcher/game/ZWalkLock.h"
#include "patcher/report/ZReport.h"

// The four actions of the program.
enum class TZAction { FirstStartCheck, GamePathEdited, StartInstall, StartUninstall };

// The checks that a presenter may show while they run.
enum class TZCheckStep {
  LocalFiles,      // the program's lists
  GameVersion,     // the five files that identify the game version
  GameFiles,       // the installed state
  InstallFiles,    // the sources of an installation
  UninstallFiles,  // the sources of a removal
};

class TZSessionEvents {
 public:
  virtual ~TZSessionEvents() = default;
  // A check begins.
  virtual void CheckStep(TZCheckStep Step) = 0;
  // The check of the sources before a walk has hashed Done bytes of Total.
  virtual void CheckProgress(qint64 Done, qint64 Total) {
    (void)Done;
    (void)Total;
  }
  // The sources passed their check: the walk of an installation (Install true) or of a
  // removal begins.
  virtual void WalkStarting(bool Install) = 0;
  // Another process (another window of the program, zelt-pack) holds the game folder's
  // lock: it is installing or removing there, or undoing a cut walk. Asked is how many
  // times this step asked already. The answer is how long to wait for the folder, in
  // milliseconds, before asking again (the step goes on as soon as it is free); 0
  // gives the step up (see TZOutcome::Busy, TZStartResult::Busy). By default: 0.
  virtual int WaitForFolder(const QString& GameDir, int Asked);
};

// What Start() found out about the program's own files and Steam.
struct TZStartResult {
  TZDRPatcherError Error = 0;  // the failed requirement, 0 when none failed
  QString Filename;            // the list concerned by ListNotFound and ListDamaged
  // The folders where the program looked for its data (ListNotFound, when the data
  // folder was not given), in the order tried.
  QStringList Searched;
  QString Failure;  // the message of an unforeseen failure, empty when none
  // The game folder was held by another process and the presenter gave up waiting:
  // Failure says so.
  bool Busy = false;
  bool Ok() const { return Error == 0 && Failure.isEmpty(); }
  // The program cannot go on: its lists are missing or damaged, or the check failed.
  // A missing Steam is not fatal: the game folder can be typed.
  bool Fatal() const { return !Ok() && Error != ZDRPError::SteamNotFound; }
};

enum class TZOutcome {
  Success,            // the walk ran and logged no error (or had nothing to do)
  Errors,             // the walk logged errors: the folder is back as before it (or,
                      // when even the undo failed, brought back at the next start)
  CorruptSources,     // a file that the walk takes from the data folder is missing or altered
  NotValid,           // the game folder does not hold the supported game version
  AlreadyInstalled,   // an installation where every entry is already translated
  NotInstalled,       // a removal where none is
  RemovedExceptKept,  // a removal done but for entries in neither state, left as they are
  Stopped,            // stopped on request: the folder as before the walk
  Busy,               // another process holds the game folder, and the presenter gave up
                      // waiting for it: nothing was done
  RecoveryPending,    // a dry run that found an interrupted walk: it told what undoing it
                      // would do; the walk itself cannot be tried before that undo
  DamagedRecord,      // a removal through the record whose patches are missing or altered:
                      // nothing was done (RecordDamagedText says what to do)
};

// What the player is told, with the error outcome of a walk, of the game folder it
// left (empty for a walk done, and for DoneExceptKept: see KeptFilesText).
QString WalkEndText(bool Install, TZWalkEnd End);
// The end of a removal that left Kept (list paths) as they were: what was not removed
// and how to get the original back.
QString KeptFilesText(const QStringList& Kept);
// What the player is told when a removal through the record found its patches missing
// or altered (TZOutcome::DamagedRecord).
QString RecordDamagedText(const QString& GameDir, const QString& Version);
// What the player is told when the game folder was brought back from a walk that was
// interrupted (Install: that walk was an installation).
QString RecoveryNotice(bool Install);

// What the game folder holds of the translation, as the status line, zelt-pack status
// and the buttons tell it.
struct TZInstalledState {
  QString Text;       // one sentence: the state, and what the player can do
  QStringList Files;  // one line per file in neither state (or refusing an upgrade), with why
  QStringList Replaced;  // one line per game file that the translation replaces, kept
  bool Clean = true;  // no such file
  bool CanInstall = false;
  bool CanUninstall = false;
  // The installation replaces another version of the translation (its button reads
  // "Mettre à jour").
  bool Upgrade = false;
};
// The state from the archive's install list alone (no record, or the record of the
// same version).
TZInstalledState InstalledStateOf(const TZTranslationFindings& Found);

struct TZSessionOptions {
  // The data folder; empty: the current folder's DRX when it holds both lists, else
  // the DRX beside the program (TZDRPatcher::DefaultWorkingDir).
  QString WorkingDir;
  // The files that identify the game version.
  TZGameVersion GameVersion = CompiledGameVersion();
  // The program's own folder (the windows pass the executable's), for the default
  // data folder; empty: the current folder's DRX only.
  QString ProgramDir = {};
  // The program's name and version, for the first line of the report (empty: no
  // such line).
  QString ProgramVersion = {};
  // A session that writes nothing (zelt-pack's --dry-run): the start tells an
  // interrupted walk and what undoing it would do instead of undoing it, and takes no
  // lock file of its own.
  bool LookOnly = false;
};

class TZSetupSession {
 public:
  // Events: the presenter's; Sink and Executor: where the report's lines go (see
  // patcher/report/ZReport.h).
  TZSetupSession(TZSessionEvents& Events, TZReportSink& Sink, TZExecutor& Executor,
                 TZSessionOptions Options = {});
  ~TZSetupSession();
  TZSetupSession(const TZSetupSession&) = delete;
  TZSetupSession& operator=(const TZSetupSession&) = delete;

  // The report first gets what support asks for: the program's version, the system, the
  // data folder; then a line for each finding below (the lists, the game folder, its
  // version and installed state).
  // The program's lists, then the game folder: GameDir when it is given, else Steam's,
  // where an interrupted walk is undone first (information lines in the report; a
  // damaged journal is a Failure, the folder left as it is), then its version and
  // installed state. The game folder's lock (patcher/game/ZWalkLock.h) is held for
  // the undo and the checks; while another process holds it, the presenter is asked
  // to wait (WaitForFolder). After a failure the game folder is left as
  // it was; after a missing Steam (SteamNotFound, not Fatal) it is left empty, with the
  // lists loaded, so that ChangeGameDir and the walks can follow. Lists that are
  // missing or damaged are the answer too, but the game folder is still found and an
  // interrupted walk there undone: where it holds the record of an installed
  // translation, that translation can be removed all the same (HasArchive() false,
  // CanUninstall()).
  TZStartResult Start(const QString& GameDir = QString());
  // Stores Dir as the game folder (normalised as SetDRDir does), undoes an
  // interrupted walk there, then finds its version and installed state.
  void ChangeGameDir(const QString& Dir);
  // The installation and the removal, on the game folder of the last Start() or
  // ChangeGameDir(). The game folder's lock is taken first and held until the walk's
  // end; the folder's state is then read again (an interrupted walk undone, its
  // version and installed state), since another process may have walked meanwhile.
  // DryRun: the checks and the list of what would change, nothing written.
  TZOutcome Install(bool DryRun = false) { return Run(true, DryRun); }
  TZOutcome Uninstall(bool DryRun = false) { return Run(false, DryRun); }

  // Every Steam of the user and the one that gave the game folder, as the last Start
  // without a game folder found them (patcher/game/ZSteamGame.h); nothing before.
  const TZSteamGame& SteamGame() const { return FPatcher->SteamGame(); }
  // The game folder and what was found in it (by the last Start or ChangeGameDir).
  const QString& GameDir() const { return FPatcher->DuskreachDir(); }
  bool GameValid() const { return FGameState == TZGameDirState::Valid; }
  TZGameDirState GameState() const { return FGameState; }
  // Installed: every entry translated (Translation() tells more).
  bool GamePatched() const { return FFound.State == TZTranslationState::Installed; }
  // The state of each entry of the install list, and of the translation.
  const TZTranslationFindings& Translation() const { return FFound; }
  // The data folder's lists loaded (else only a removal through the record can run).
  bool HasArchive() const { return FPatcher->ListsLoaded(); }
  // The record of the installed translation (patcher/game/ZWalkRecord.h), when the
  // game folder has one, with the state of its entries.
  const std::optional<TZWalkRecord>& Record() const { return FPatcher->Record(); }
  const TZTranslationFindings& RecordedTranslation() const { return FRecordFound; }
  // Another version than the archive's is recorded: an installation is an upgrade,
  // which Upgrade() says the files of.
  bool OtherVersionInstalled() const { return FPatcher->OtherVersionRecorded(); }
  const TZUpgradeFindings& Upgrade() const { return FUpgrade; }
  // The data folder's translation (its version label, the digest of its install list).
  const TZTranslationIdentity& ArchiveIdentity() const { return FPatcher->Identity(); }
  // What the status line, zelt-pack status and the buttons tell.
  TZInstalledState InstalledState() const;
  bool CanInstall() const { return GameValid() && InstalledState().CanInstall; }
  bool CanUninstall() const { return GameValid() && InstalledState().CanUninstall; }
  // The first source file that the last check found missing or altered (with
  // CorruptSources), empty when none.
  const QString& BadSource() const { return FPatcher->BadSource(); }
  // What the last walk left in the game folder (with its outcome: see WalkEndText).
  TZWalkEnd LastWalkEnd() const { return FPatcher->LastWalkEnd(); }
  // The sentence that ends the last walk's error outcome (WalkEndText, KeptFilesText).
  QString LastWalkText(bool Install) const;
  // The last walk replaced another version of the translation: "the version 1.1 of the
  // translation replaces the version 1.0", empty after any other walk.
  const QString& LastUpgradeText() const { return FLastUpgrade; }
  // The sentence of a walk done, for zelt-pack (the window says it in its dialog).
  QString DoneText(bool Install) const;
  // Asks the walk under way (or the next one) to stop and undo itself: Install and
  // Uninstall then answer Stopped. Any thread, signal handlers too.
  void RequestStop() { FPatcher->RequestStop(); }
  std::atomic<bool>& StopFlag() { return FPatcher->StopFlag(); }
  // True when the last Start or ChangeGameDir brought the game folder back from an
  // interrupted walk; RecoveredInstall() tells whether that walk was an installation.
  bool Recovered() const { return FRecovered; }
  // True when the last step gave up because another process held the game folder.
  bool GaveUpOnBusyFolder() const { return FGaveUp; }
  bool RecoveredInstall() const { return FPatcher->RecoveredInstall(); }

  TZDRPatcher& Patcher() { return *FPatcher; }
  TZReport& Report() { return FReport; }

 private:
  // An interrupted walk left in the game folder is undone first; false for a
  // journal that cannot be acted upon (its message in Failure).
  bool RecoverGame(QString* Failure);
  // After the lists failed to load: the game folder found, recovered and looked at all
  // the same, for a removal through its record.
  void StartWithoutLists(const QString& GameDir, TZStartResult* Result);
  // Tell: the presenter is told of each check, and the report of what it found.
  void CheckGame(bool Tell = true);
  // The report's information lines on the setting and on the findings; ReportSteam:
  // where Steam was found more than once, which one gave the game folder and the
  // others that hold the game too.
  void ReportSetting();
  void ReportSteam();
  void ReportGame();
  TZOutcome Run(bool Install, bool DryRun);
  // Takes the game folder's lock for a step (Make: the step writes), waiting while the
  // presenter wants to. FGaveUp set on Busy.
  TZWalkLock::TZResult LockGame(bool Make, TZOsError* Error);

  TZSessionEvents& FEvents;
  std::unique_ptr<TZDRPatcher> FPatcher;
  TZReport FReport;
  bool FDefaultWorkingDir = false;
  QString FProgramDir;
  QString FProgramVersion;
  TZGameDirState FGameState = TZGameDirState::NoFolder;
  TZTranslationFindings FFound;
  TZTranslationFindings FRecordFound;
  TZUpgradeFindings FUpgrade;
  bool FRecovered = false;
  bool FLookOnly = false;
  bool FPendingRecovery = false;  // a dry run found an interrupted walk
  bool FGaveUp = false;
  std::unique_ptr<TZWalkLock> FLock;
  QString FLastUpgrade;
};
