/*
 * Drives one game folder through its checks, installation and removal, and turns what TZDRPatcher
 * finds into states, outcomes and French log lines. Start and ChangeGameDir set the folder, take
 * its lock, let RecoverGame deal with an interrupted walk and have CheckGame fill the findings.
 * InstalledState, ReportGame and Run read those findings, so a check must come before them. The
 * lock is released between calls, which is why Run takes it again and repeats recovery and check
 * before a real walk. The patcher reports back through callbacks that lead to the log and the
 * events object.
 */
#include "patcher/game/ZSetupSession.h"

#include <QDir>
#include <QSysInfo>
#include <QThread>
#include <exception>

#include "patcher/game/ZWalkText.h"
#include "platform/ZFileSystem.h"

namespace {

// The message of an exception that escaped the engine.
QString MessageOf(const std::exception& E) {
  // EZFileError carries its own text, used as it is; for other exceptions what() is read in the
  // system's 8-bit encoding.
  if (const auto* File = dynamic_cast<const EZFileError*>(&E)) return File->Message();
  return QString::fromLocal8Bit(E.what());
}

// A question about the game folder that cannot be answered (a game file that cannot be
// read) answers No: the folder counts as not valid, not the program as stopped.
template <typename TQuestion, typename TAnswer>
TAnswer Answer(TQuestion&& Question, TAnswer No) {
  try {
    return Question();
  } catch (const std::exception&) {
    return No;
  }
}

}  // namespace

QString WalkEndText(bool Install, TZWalkEnd End) {
  switch (End) {
    case TZWalkEnd::Unchanged:
    case TZWalkEnd::Refused:
      return WalkText(Install ? TZWalkText::UnchangedInstall : TZWalkText::UnchangedUninstall);
    case TZWalkEnd::Undone:
      return WalkText(Install ? TZWalkText::UndoneInstall : TZWalkText::UndoneUninstall);
    case TZWalkEnd::NotUndone: return WalkText(TZWalkText::NotUndone);
    case TZWalkEnd::Stopped:
      return WalkText(Install ? TZWalkText::StoppedInstall : TZWalkText::StoppedUninstall);
    // Success has no sentence here: DoneText words a finished walk, and LastWalkText handles
    // DoneExceptKept before it calls this, since that text needs the names of the kept files.
    case TZWalkEnd::Done:
    case TZWalkEnd::DoneExceptKept: break;
  }
  return QString();
}

QString KeptFilesText(const QStringList& Kept) {
  // One file is named in the sentence itself. Two files give the number 2 and the list "a.txt",
  // "b.txt", each name in quotes. An empty list would give a count of 0 and no names.
  if (Kept.size() == 1) return WalkText(TZWalkText::RemovedExceptOne, Kept.first());
  QStringList Quoted;
  for (const QString& File : Kept) Quoted << u'"' + File + u'"';
  return WalkText(TZWalkText::RemovedExceptSome, QString::number(Kept.size()),
                  Quoted.join(QStringLiteral(", ")));
}

QString TZSetupSession::LastWalkText(bool Install) const {
  if (LastWalkEnd() == TZWalkEnd::DoneExceptKept) return KeptFilesText(FPatcher->KeptFiles());
  return WalkEndText(Install, LastWalkEnd());
}

QString TZSetupSession::DoneText(bool Install) const {
  // A finished upgrade is told by its two versions, whatever Install says. Run sets FLastUpgrade
  // only when the walk ends with Done, and to an empty text for a first installation or a removal.
  if (!FLastUpgrade.isEmpty())
    return QStringLiteral("Mise à jour terminée dans « %1 » : %2.").arg(GameDir(), FLastUpgrade);
  return Install ? QStringLiteral("La traduction est installée dans « %1 ».").arg(GameDir())
                 : QStringLiteral("La traduction est retirée de « %1 » : ses fichiers sont "
                                  "revenus à leur état d'origine.")
                       .arg(GameDir());
}

QString RecordDamagedText(const QString& GameDir, const QString& Version) {
  return WalkText(TZWalkText::RecordSourcesDamaged, WalkFolderOf(GameDir), Version);
}

QString RecoveryNotice(bool Install) {
  return WalkText(Install ? TZWalkText::RecoveryNoticeInstall
                          : TZWalkText::RecoveryNoticeUninstall);
}

// Zero means do not wait: with this default LockGame gives up at the first Busy. An override gets
// the folder and how often it was asked before, and returns the milliseconds to wait before the
// next question.
int TZSessionEvents::WaitForFolder(const QString&, int) { return 0; }

// An empty WorkingDir option selects the default folder, derived from ProgramDir;
// FDefaultWorkingDir remembers this so that Start lists the searched folders only in that case.
// The callbacks set below capture this, so the session must stay at its address while the patcher
// can call them.
TZSetupSession::TZSetupSession(TZSessionEvents& Events, TZReportSink& Sink, TZExecutor& Executor,
                               TZSessionOptions Options)
    : FEvents(Events),
      FPatcher(std::make_unique<TZDRPatcher>(
          Options.WorkingDir.isEmpty() ? TZDRPatcher::DefaultWorkingDir(Options.ProgramDir)
                                       : Options.WorkingDir,
          Options.GameVersion)),
      FReport(Sink, Executor),
      FDefaultWorkingDir(Options.WorkingDir.isEmpty()),
      FProgramDir(Options.ProgramDir),
      FProgramVersion(Options.ProgramVersion),
      FLookOnly(Options.LookOnly) {
  FReport.Attach(FPatcher->TextPatcher());
  FPatcher->OnWalkLine() = [this](bool Error, const QString& Line) {
    Error ? FReport.ErrorLine(Line) : FReport.InfoLine(Line);
  };
  FPatcher->OnWalkFailure() = [this](const QString& Message) { FReport.UnexpectedError(Message); };
  FPatcher->OnWalkProgress() = [this](qint64 Done, qint64 Total) {
    FReport.WalkProgress(Done, Total);
  };
  FPatcher->OnCheckProgress() = [this](qint64 Done, qint64 Total) {
    FEvents.CheckProgress(Done, Total);
  };
}

TZSetupSession::~TZSetupSession() = default;

// Loads the program's lists, then locks, recovers and checks the game folder. With an empty
// GameDir, CheckRequirements also has to find the folder; with a given one, LoadLists is enough
// and SetDRDir follows. A failed lock or recovery leaves FGameState at NoFolder and FFound empty.
TZStartResult TZSetupSession::Start(const QString& GameDir) {
  TZStartResult Result;
  // The handler writes to the local Result through a reference, so it is removed right after the
  // load; left in place, a later call would write to an object that is gone.
  FPatcher->OnCheckRequirementsError() = [&](TZDRPatcher*, TZDRPatcherError Error,
                                             const QString& Filename) {
    Result.Error = Error;
    Result.Filename = Filename;
  };
  ReportSetting();
  FEvents.CheckStep(TZCheckStep::LocalFiles);
  bool Ready = false;
  try {
    Ready = GameDir.isEmpty() ? FPatcher->CheckRequirements() : FPatcher->LoadLists();
  } catch (const std::exception& E) {
    Result.Failure = MessageOf(E);
  }
  FPatcher->OnCheckRequirementsError() = nullptr;
  if (Result.Error == ZDRPError::ListNotFound && FDefaultWorkingDir)
    Result.Searched = TZDRPatcher::WorkingDirCandidates(FProgramDir);
  if (!Ready && Result.Error != ZDRPError::SteamNotFound) {
    // What is known of an earlier folder is cleared first, because StartWithoutLists may return
    // before CheckGame fills it again.
    FGameState = TZGameDirState::NoFolder;
    FFound = {};
    FRecordFound = {};
    FUpgrade = {};
    StartWithoutLists(GameDir, &Result);
    return Result;
  }
  FReport.InfoLine(
      QStringLiteral("Fichiers du programme vérifiés : %1 fichiers à installer, %2 à désinstaller.")
          .arg(FPatcher->InstFile().size())
          .arg(FPatcher->UnstFile().size()));
  if (!Ready) {
    FReport.InfoLine(QStringLiteral("Dossier du jeu : aucun (Steam n'a pas été trouvé)."));
    FGameState = TZGameDirState::NoFolder;
    FFound = {};
    return Result;
  }
  if (!GameDir.isEmpty())
    FPatcher->SetDRDir(GameDir);
  else
    ReportSteam();
  // The lock for the undo and the checks, released at the end of the step.
  TZOsError LockError;
  const TZWalkLock::TZResult Locked = LockGame(false, &LockError);
  // Moved to a local, the lock is held until this method returns, by whichever path. Busy and
  // Failed stop below; the other results go on to RecoverGame.
  const std::unique_ptr<TZWalkLock> Held = std::move(FLock);
  if (Locked == TZWalkLock::Busy || Locked == TZWalkLock::Failed) {
    Result.Busy = Locked == TZWalkLock::Busy;
    Result.Failure = Result.Busy ? FolderBusyMessage(FPatcher->DuskreachDir())
                                 : FolderLockFailedMessage(FPatcher->DuskreachDir(), LockError);
    FGameState = TZGameDirState::NoFolder;
    FFound = {};
    return Result;
  }
  if (!RecoverGame(&Result.Failure)) {
    FGameState = TZGameDirState::NoFolder;
    FFound = {};
    return Result;
  }
  CheckGame();
  return Result;
}

void TZSetupSession::StartWithoutLists(const QString& GameDir, TZStartResult* Result) {
  // Without its data the program still finds the game folder, brings it back from an
  // interrupted walk and reads what the record says is installed.
  const bool Lists =
      Result->Error == ZDRPError::ListNotFound || Result->Error == ZDRPError::ListDamaged;
  // Only missing or damaged lists lead on; after an exception or another error nothing more is
  // looked at. Result keeps the list's error even when the folder is then found and checked.
  if (!Lists || !Result->Failure.isEmpty()) return;
  if (!GameDir.isEmpty()) {
    FPatcher->SetDRDir(GameDir);
  } else if (FPatcher->SetDRDirFromSteam()) {
    ReportSteam();
  } else {
    return;
  }
  TZOsError LockError;
  const TZWalkLock::TZResult Locked = LockGame(false, &LockError);
  const std::unique_ptr<TZWalkLock> Held = std::move(FLock);
  if (Locked == TZWalkLock::Busy || Locked == TZWalkLock::Failed) {
    Result->Busy = Locked == TZWalkLock::Busy;
    Result->Failure = Result->Busy ? FolderBusyMessage(FPatcher->DuskreachDir())
                                   : FolderLockFailedMessage(FPatcher->DuskreachDir(), LockError);
    return;
  }
  if (RecoverGame(&Result->Failure)) CheckGame();
}

void TZSetupSession::ChangeGameDir(const QString& Dir) {
  FPatcher->SetDRDir(Dir);
  TZOsError LockError;
  const TZWalkLock::TZResult Locked = LockGame(false, &LockError);
  const std::unique_ptr<TZWalkLock> Held = std::move(FLock);
  // This method returns nothing, so a failure shows in FGameState. A failed lock is logged here, a
  // busy folder is not, and RecoverGame gets no place for its message.
  if (Locked == TZWalkLock::Busy || Locked == TZWalkLock::Failed || !RecoverGame(nullptr)) {
    if (Locked == TZWalkLock::Failed)
      FReport.ErrorLine(FolderLockFailedMessage(FPatcher->DuskreachDir(), LockError));
    FGameState = TZGameDirState::NotTheGame;  // nothing may act on it
    FFound = {};
    return;
  }
  CheckGame();
}

// Takes the folder's lock into FLock, which the callers move out at once to hold it for their own
// scope. A lock still in FLock is dropped first, and an empty or missing folder needs none. While
// the lock is Busy, WaitForFolder decides whether to go on; FGaveUp tells afterwards that it did
// not.
TZWalkLock::TZResult TZSetupSession::LockGame(bool Make, TZOsError* Error) {
  FGaveUp = false;
  FLock.reset();
  const QString& Dir = FPatcher->DuskreachDir();
  if (Dir.isEmpty() || !FileSystem().DirExists(Dir)) return TZWalkLock::NotNeeded;
  constexpr int KPoll = 100;  // milliseconds between two tries while waiting
  for (int Asked = 0;; ++Asked) {
    TZWalkLock::TZResult Result = TZWalkLock::Take(Dir, Make, FLookOnly, &FLock, Error);
    if (Result != TZWalkLock::Busy) return Result;
    const int Wait = FEvents.WaitForFolder(Dir, Asked);
    if (Wait <= 0) {
      FGaveUp = true;
      return Result;
    }
    // The wait is cut into steps, each followed by a new try, so that a freed folder is taken
    // early. An answer of 250 gives tries after about 100, 200 and 300 ms, then the next question
    // with Asked one higher.
    for (int Waited = 0; Waited < Wait; Waited += KPoll) {
      QThread::msleep(KPoll);
      Result = TZWalkLock::Take(Dir, Make, FLookOnly, &FLock, Error);
      if (Result != TZWalkLock::Busy) return Result;
    }
  }
}

bool TZSetupSession::RecoverGame(QString* Failure) {
  TZRecovery Recovered = TZRecovery::Nothing;
  try {
    Recovered = FPatcher->Recover(FLookOnly);
  } catch (const std::exception& E) {
    FReport.UnexpectedError(MessageOf(E));
    Recovered = TZRecovery::Failed;
  }
  FRecovered = Recovered == TZRecovery::Restored;
  FPendingRecovery = Recovered == TZRecovery::Pending;
  // Nothing, Restored and Pending all let the caller go on to CheckGame. Pending is kept in
  // FPendingRecovery, which makes Run return RecoveryPending before it looks at anything else in
  // the folder.
  if (Recovered != TZRecovery::Damaged && Recovered != TZRecovery::Failed &&
      Recovered != TZRecovery::NotAFolder)
    return true;
  if (Failure) {
    if (Recovered == TZRecovery::Damaged)
      *Failure =
          DamagedJournalMessage(WalkFolderOf(GameDir()) + QString::fromUtf16(KWalkJournalName));
    else if (Recovered == TZRecovery::NotAFolder)
      *Failure = HiddenFolderMessage(GameDir(), HiddenFolderState(GameDir()));
    else
      *Failure = WalkText(TZWalkText::RecoveryFailed, GameDir());
  }
  return false;
}

void TZSetupSession::CheckGame(bool Tell) {
  if (Tell) FEvents.CheckStep(TZCheckStep::GameVersion);
  // UpgradeState comes last because it takes the findings of both the record and the lists. A
  // question that throws gives NotTheGame or empty findings, so no values of an earlier check stay
  // behind.
  FGameState = Answer([&] { return FPatcher->GameDirState(FPatcher->DuskreachDir()); },
                      TZGameDirState::NotTheGame);
  if (Tell) FEvents.CheckStep(TZCheckStep::GameFiles);
  // The record first: the game files that it keeps and the files that it added decide
  // the states of the install list's entries.
  FPatcher->ReadRecord();
  FFound = Answer([&] { return FPatcher->TranslationState(); }, TZTranslationFindings{});
  if (FPatcher->RecordDamaged() && Tell) FReport.ErrorLine(DamagedRecordMessage(GameDir()));
  FRecordFound = Answer([&] { return FPatcher->RecordState(); }, TZTranslationFindings{});
  FUpgrade = FPatcher->UpgradeState(FRecordFound, FFound);
  if (Tell) ReportGame();  // a look again under the walk's lock says nothing new
}

TZInstalledState InstalledStateOf(const TZTranslationFindings& Found) {
  TZInstalledState State;
  State.Text = TranslationStateText(Found);
  State.Files = ChangedEntryLines(Found);
  State.Replaced = ReplacedFileLines(Found);
  // Partly also counts as Clean: only files that are neither original nor translated make the
  // state Changed.
  State.Clean = Found.State != TZTranslationState::Changed;
  State.CanInstall = Found.CanInstall();
  State.CanUninstall = Found.CanUninstall();
  return State;
}

// Chooses between the findings of the archive's lists (FFound) and those of the record
// (FRecordFound). Without a record the lists decide; without an archive the record does. With
// both, the same version takes its text from the lists and its removal from the record, and
// another version is shown as an upgrade. With neither, the state is empty.
TZInstalledState TZSetupSession::InstalledState() const {
  const std::optional<TZWalkRecord>& Recorded = Record();
  if (!Recorded) return HasArchive() ? InstalledStateOf(FFound) : TZInstalledState{};
  const QString Installed = Recorded->Identity.LabelBeside(FPatcher->Identity());
  if (!HasArchive()) {
    // The record alone: a removal is all that can be done.
    TZInstalledState State = InstalledStateOf(FRecordFound);
    // Installing needs the archive, so it is switched off whatever the record's findings allow.
    // Changed keeps the text that InstalledStateOf gave it; the other states get a text of their
    // own.
    State.CanInstall = false;
    switch (FRecordFound.State) {
      case TZTranslationState::Installed:
        State.Text = WalkText(TZWalkText::StateNoArchive, Installed);
        break;
      case TZTranslationState::Partly:
        State.Text = WalkText(TZWalkText::StateNoArchivePartly, Installed,
                              QString::number(FRecordFound.Translated),
                              QString::number(FRecordFound.Total()));
        break;
      case TZTranslationState::NotInstalled:
        State.Text = WalkText(TZWalkText::StateNoArchiveNothing);
        break;
      case TZTranslationState::Changed: break;
    }
    return State;
  }
  // The same version: the archive's lists say it all; the removal goes by the record.
  if (!OtherVersionInstalled()) {
    TZInstalledState State = InstalledStateOf(FFound);
    State.CanUninstall = FRecordFound.CanUninstall();
    return State;
  }
  if (FRecordFound.Translated == 0) return InstalledStateOf(FFound);  // nothing of it is left
  TZInstalledState State;
  const QString Archive = FPatcher->Identity().LabelBeside(Recorded->Identity);
  State.Upgrade = true;
  State.CanInstall = FUpgrade.CanUpgrade();
  State.CanUninstall = FRecordFound.CanUninstall();
  for (const TZChangedEntry& Entry : FUpgrade.Blocked)
    State.Files << WalkText(TZWalkText::ChangedFile, Entry.File, Entry.Why);
  // Blocked files decide the text: with none it is made from both versions alone, with one it also
  // gets that file's name, with three only the number 3, the names being in State.Files.
  State.Clean = FUpgrade.Blocked.empty();
  if (State.Clean) {
    State.Text = WalkText(TZWalkText::StateOtherVersion, Installed, Archive);
  } else {
    const QString Files =
        FUpgrade.Blocked.size() == 1
            ? WalkText(TZWalkText::OneBlockingFile, FUpgrade.Blocked.front().File)
            : WalkText(TZWalkText::SomeBlockingFiles, QString::number(FUpgrade.Blocked.size()));
    State.Text = WalkText(TZWalkText::StateOtherVersionBlocked, Installed, Archive, Files);
  }
  return State;
}

void TZSetupSession::ReportSetting() {
  if (!FProgramVersion.isEmpty())
    FReport.InfoLine(QStringLiteral("Programme : ") + FProgramVersion);
  FReport.InfoLine(QStringLiteral("Système : %1 (%2)")
                       .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture()));
  FReport.InfoLine(QStringLiteral("Dossier des données : ") + FPatcher->WorkingDir());
}

void TZSetupSession::ReportSteam() {
  const TZSteamGame& Steam = SteamGame();
  if (Steam.Folders.size() < 2) return;  // one Steam: the game folder's line says it all
  QStringList Found;
  for (const TZSteamFolder& Folder : Steam.Folders)
    Found << QStringLiteral("%1 (« %2 »)").arg(SteamKindName(Folder.Kind), Folder.SourceMods);
  FReport.InfoLine(QStringLiteral("Installations de Steam : %1 ; dossier du jeu pris dans %2.")
                       .arg(Found.join(QStringLiteral(", ")),
                            SteamKindName(Steam.Folders[std::size_t(Steam.Chosen)].Kind)));
  for (const int Other : Steam.AlsoWithGame)
    FReport.InfoLine(QStringLiteral("Duskreach se trouve aussi dans ") +
                     SteamGameDirText(Steam, Other) + u'.');
}

namespace {

QString TranslationLine(TZTranslationState State) {
  switch (State) {
    case TZTranslationState::Installed:
      return QStringLiteral("La traduction est installée dans ce dossier.");
    case TZTranslationState::NotInstalled:
      return QStringLiteral("La traduction n'est pas installée dans ce dossier.");
    case TZTranslationState::Partly:
      return QStringLiteral("La traduction n'est installée qu'en partie dans ce dossier.");
    case TZTranslationState::Changed: break;
  }
  // Changed is the case that falls through; its line ends with a colon because ReportTranslation
  // lists the files below it.
  return QStringLiteral("Des fichiers de ce dossier ne sont ni d'origine ni traduits :");
}

// The state's line, then for changed files a line each: the log names them itself, as
// zelt-pack status and the window's status line do.
void ReportTranslation(TZReport& Report, const TZTranslationFindings& Found) {
  Report.InfoLine(TranslationLine(Found.State));
  if (Found.State == TZTranslationState::Changed)
    for (const QString& Line : ChangedEntryLines(Found)) Report.InfoLine(Line);
  for (const QString& Line : ReplacedFileLines(Found)) Report.InfoLine(Line);
}

}  // namespace

void TZSetupSession::ReportGame() {
  FReport.InfoLine(QStringLiteral("Dossier du jeu : ") + GameDir());
  switch (FGameState) {
    case TZGameDirState::Valid:
      FReport.InfoLine(QStringLiteral("Version du jeu vérifiée : Duskreach 1.0."));
      // Another version that still has translated files gets one line with both versions, in place
      // of findings that compare the folder with the archive's lists. When nothing of it is left,
      // the usual lines serve, as in InstalledState.
      if (OtherVersionInstalled() && FRecordFound.Translated > 0)
        FReport.InfoLine(QStringLiteral("La version %1 de la traduction est installée ; "
                                        "l'archive contient la version %2.")
                             .arg(Record()->Identity.LabelBeside(ArchiveIdentity()),
                                  ArchiveIdentity().LabelBeside(Record()->Identity)));
      else
        ReportTranslation(FReport, HasArchive() ? FFound : FRecordFound);
      if (const std::optional<TZWalkRecord>& Recorded = Record())
        FReport.InfoLine(QStringLiteral("Fiche de la traduction installée : version %1.")
                             .arg(Recorded->Identity.Label()));
      return;
    case TZGameDirState::NoFolder:
      return FReport.InfoLine(QStringLiteral("Aucun dossier du jeu indiqué."));
    case TZGameDirState::NotFound:
      return FReport.InfoLine(QStringLiteral("Ce dossier n'existe pas."));
    case TZGameDirState::NotTheGame:
      return FReport.InfoLine(QStringLiteral("Ce dossier ne contient pas Duskreach 1.0."));
    case TZGameDirState::OtherVersion:
      return FReport.InfoLine(
          QStringLiteral("Ce dossier contient une autre version de Duskreach que la 1.0."));
  }
}

// The steps go from the lock and recovery through the folder's state and the sources to the walk,
// and the first that cannot go on gives the outcome. A dry run skips the recovery and the new
// check, and relies on the findings of the last one.
TZOutcome TZSetupSession::Run(bool Install, bool DryRun) {
  // The lock until the walk's end; the folder's state read again under it.
  TZOsError LockError;
  const TZWalkLock::TZResult Locked = LockGame(!DryRun, &LockError);
  const std::unique_ptr<TZWalkLock> Held = std::move(FLock);
  switch (Locked) {
    case TZWalkLock::Busy: return TZOutcome::Busy;
    case TZWalkLock::NotAFolder:
      FReport.ErrorLine(HiddenFolderMessage(GameDir(), HiddenFolderState(GameDir())));
      return TZOutcome::Errors;
    case TZWalkLock::Failed:
      FReport.ErrorLine(FolderLockFailedMessage(GameDir(), LockError));
      return TZOutcome::Errors;
    case TZWalkLock::Taken:
    case TZWalkLock::NotNeeded: break;
  }
  if (FPendingRecovery) return TZOutcome::RecoveryPending;  // told by the start
  // The findings may be older than the lock, as another program could have worked in the folder
  // since the last check. A real run therefore recovers and checks again, so that the tests below
  // read fresh values.
  if (Held && !DryRun) {
    if (!RecoverGame(nullptr)) return TZOutcome::Errors;
    CheckGame(false);
  }
  if (!GameValid()) return TZOutcome::NotValid;
  if (Install && !HasArchive()) return TZOutcome::CorruptSources;
  // Where every entry already is where the walk leads, there is nothing to do; entries
  // in neither state are named by the walk itself. A removal goes by the record when
  // there is one.
  bool ByRecord = !Install && Record().has_value();
  // With 12 files all translated, Original and Changed are both 0 and nothing is left to do; one
  // changed file is enough to go on, so that the walk can name it. Over another version, the
  // upgrade's changes and blocked files are counted instead.
  if (Install && OtherVersionInstalled()) {
    if (FUpgrade.Changes == 0 && FUpgrade.Blocked.empty()) return TZOutcome::AlreadyInstalled;
  } else if (Install && FFound.Original == 0 && FFound.Changed == 0) {
    return TZOutcome::AlreadyInstalled;
  }
  if (!Install && (ByRecord ? FRecordFound : FFound).Translated == 0)
    return TZOutcome::NotInstalled;
  if (!Install && !ByRecord && !HasArchive()) return TZOutcome::NotInstalled;

  FEvents.CheckStep(Install ? TZCheckStep::InstallFiles : TZCheckStep::UninstallFiles);
  // Stays false when a check throws, so an exception ends below as a damaged record or corrupt
  // sources and no walk starts.
  bool SourcesOk = false;
  try {
    // An installation keeps the removal's patches in its record: both lists' files are
    // checked.
    SourcesOk = Install    ? FPatcher->CheckInstall() && FPatcher->CheckUninstall()
                : ByRecord ? FPatcher->RecordSourceFindings().empty()
                           : FPatcher->CheckUninstall();
    // The record's patches damaged: the archive of the same version serves instead.
    if (!SourcesOk && ByRecord && HasArchive() && !OtherVersionInstalled()) {
      // Clearing ByRecord turns the later steps to the archive as well: a second failure is then
      // CorruptSources, not DamagedRecord, and UnPatch gets true as its second argument.
      ByRecord = false;
      SourcesOk = FPatcher->CheckUninstall();
    }
  } catch (const std::exception& E) {
    FReport.UnexpectedError(MessageOf(E));
  }
  if (!SourcesOk && ByRecord) {
    FReport.ErrorLine(RecordDamagedText(GameDir(), Record()->Identity.Label()));
    return TZOutcome::DamagedRecord;
  }
  if (!SourcesOk) {
    if (!FPatcher->BadSource().isEmpty())
      FReport.ErrorLine(
          QStringLiteral("Fichier manquant ou modifié : \"%1\"").arg(FPatcher->BadSource()));
    return TZOutcome::CorruptSources;
  }
  FReport.InfoLine(Install ? QStringLiteral("Fichiers d'installation vérifiés.")
                           : QStringLiteral("Fichiers de désinstallation vérifiés."));
  if (!DryRun && FPatcher->StopRequested()) return TZOutcome::Stopped;  // nothing changed

  FLastUpgrade.clear();
  // The text is made before the walk, while Record() still describes the version being replaced.
  // It reaches FLastUpgrade only when the walk ends with Done, so DoneText does not announce a
  // stopped or undone upgrade.
  const QString Upgrade =
      Install && OtherVersionInstalled()
          ? QStringLiteral("la version %1 de la traduction remplace la version %2")
                .arg(ArchiveIdentity().LabelBeside(Record()->Identity),
                     Record()->Identity.LabelBeside(ArchiveIdentity()))
          : QString();
  if (!DryRun) FEvents.WalkStarting(Install);
  FReport.StartRun();
  // An input/output failure that escapes the walk is logged, and the run goes on to its
  // error outcome.
  try {
    if (!(Install ? FPatcher->Patch(DryRun) : FPatcher->UnPatch(DryRun, !ByRecord))) {
      // The folder changed since it was looked at (gone, or installed or removed by
      // another program): nothing was done, and the player is told why.
      if (!FileSystem().DirExists(GameDir())) return TZOutcome::NotValid;
      return Install ? TZOutcome::AlreadyInstalled : TZOutcome::NotInstalled;
    }
  } catch (const std::exception& E) {
    FReport.UnexpectedError(MessageOf(E));
    return TZOutcome::Errors;
  }
  switch (FPatcher->LastWalkEnd()) {
    case TZWalkEnd::Unchanged:
      // A dry run that found entries to leave as they are: each is an error line.
      return FPatcher->KeptFiles().isEmpty() ? TZOutcome::Success : TZOutcome::Errors;
    case TZWalkEnd::Done: FLastUpgrade = Upgrade; return TZOutcome::Success;
    case TZWalkEnd::DoneExceptKept: return TZOutcome::RemovedExceptKept;
    case TZWalkEnd::Stopped: return TZOutcome::Stopped;
    // These ends share one outcome; LastWalkText still tells them apart through LastWalkEnd.
    case TZWalkEnd::Refused:
    case TZWalkEnd::Undone:
    case TZWalkEnd::NotUndone: break;
  }
  return TZOutcome::Errors;
}
