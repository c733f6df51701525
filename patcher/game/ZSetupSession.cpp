#include "patcher/game/ZSetupSession.h"

#include <QSysInfo>
#include <exception>

#include "patcher/game/ZWalkText.h"
#include "platform/ZFileSystem.h"

namespace {

// The message of an exception that escaped the engine.
QString MessageOf(const std::exception& E) {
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
    case TZWalkEnd::Done: break;
  }
  return QString();
}

QString RecoveryNotice(bool Install) {
  return WalkText(Install ? TZWalkText::RecoveryNoticeInstall
                          : TZWalkText::RecoveryNoticeUninstall);
}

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
      FProgramVersion(Options.ProgramVersion) {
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

TZStartResult TZSetupSession::Start(const QString& GameDir) {
  TZStartResult Result;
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
    FGameState = TZGameDirState::NoFolder;
    FGamePatched = false;
    return Result;
  }
  FReport.InfoLine(
      QStringLiteral("Fichiers du programme vérifiés : %1 fichiers à installer, %2 à désinstaller.")
          .arg(FPatcher->InstFile().size())
          .arg(FPatcher->UnstFile().size()));
  if (!Ready) {
    FReport.InfoLine(QStringLiteral("Dossier du jeu : aucun (Steam n'a pas été trouvé)."));
    FGameState = TZGameDirState::NoFolder;
    FGamePatched = false;
    return Result;
  }
  if (!GameDir.isEmpty()) FPatcher->SetDRDir(GameDir);
  if (!RecoverGame(&Result.Failure)) {
    FGameState = TZGameDirState::NoFolder;
    FGamePatched = false;
    return Result;
  }
  CheckGame();
  return Result;
}

void TZSetupSession::ChangeGameDir(const QString& Dir) {
  FPatcher->SetDRDir(Dir);
  if (!RecoverGame(nullptr)) {
    FGameState = TZGameDirState::NotTheGame;  // nothing may act on it
    FGamePatched = false;
    return;
  }
  CheckGame();
}

bool TZSetupSession::RecoverGame(QString* Failure) {
  TZRecovery Recovered = TZRecovery::Nothing;
  try {
    Recovered = FPatcher->Recover();
  } catch (const std::exception& E) {
    FReport.UnexpectedError(MessageOf(E));
    Recovered = TZRecovery::Failed;
  }
  FRecovered = Recovered == TZRecovery::Restored;
  if (Recovered != TZRecovery::Damaged && Recovered != TZRecovery::Failed) return true;
  if (Failure)
    *Failure =
        Recovered == TZRecovery::Damaged
            ? DamagedJournalMessage(WalkFolderOf(GameDir()) + QString::fromUtf16(KWalkJournalName))
            : WalkText(TZWalkText::RecoveryFailed, GameDir());
  return false;
}

void TZSetupSession::CheckGame() {
  FEvents.CheckStep(TZCheckStep::GameVersion);
  FGameState = Answer([&] { return FPatcher->GameDirState(FPatcher->DuskreachDir()); },
                      TZGameDirState::NotTheGame);
  FEvents.CheckStep(TZCheckStep::GameFiles);
  FGamePatched = Answer([&] { return FPatcher->IsDRPatched(); }, false);
  ReportGame();
}

void TZSetupSession::ReportSetting() {
  if (!FProgramVersion.isEmpty())
    FReport.InfoLine(QStringLiteral("Programme : ") + FProgramVersion);
  FReport.InfoLine(QStringLiteral("Système : %1 (%2)")
                       .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture()));
  FReport.InfoLine(QStringLiteral("Dossier des données : ") + FPatcher->WorkingDir());
}

void TZSetupSession::ReportGame() {
  FReport.InfoLine(QStringLiteral("Dossier du jeu : ") + GameDir());
  switch (FGameState) {
    case TZGameDirState::Valid:
      FReport.InfoLine(QStringLiteral("Version du jeu vérifiée : Duskreach 1.0."));
      FReport.InfoLine(FGamePatched ? QStringLiteral("La traduction est installée dans ce dossier.")
                                    : QStringLiteral("La traduction n'est pas installée dans ce "
                                                     "dossier."));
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

TZOutcome TZSetupSession::Run(bool Install, bool DryRun) {
  if (!GameValid()) return TZOutcome::NotValid;
  if (Install && FGamePatched) return TZOutcome::AlreadyInstalled;
  if (!Install && !FGamePatched) return TZOutcome::NotInstalled;

  FEvents.CheckStep(Install ? TZCheckStep::InstallFiles : TZCheckStep::UninstallFiles);
  bool SourcesOk = false;
  try {
    SourcesOk = Install ? FPatcher->CheckInstall() : FPatcher->CheckUninstall();
  } catch (const std::exception& E) {
    FReport.UnexpectedError(MessageOf(E));
  }
  if (!SourcesOk) {
    if (!FPatcher->BadSource().isEmpty())
      FReport.ErrorLine(
          QStringLiteral("Fichier manquant ou modifié : \"%1\"").arg(FPatcher->BadSource()));
    return TZOutcome::CorruptSources;
  }
  FReport.InfoLine(Install ? QStringLiteral("Fichiers d'installation vérifiés.")
                           : QStringLiteral("Fichiers de désinstallation vérifiés."));

  if (!DryRun) FEvents.WalkStarting(Install);
  FReport.StartRun();
  // An input/output failure that escapes the walk is logged, and the run goes on to its
  // error outcome.
  try {
    if (!(Install ? FPatcher->Patch(DryRun) : FPatcher->UnPatch(DryRun))) {
      // The folder changed since it was looked at (gone, or installed or removed by
      // another program): nothing was done, and the player is told why.
      if (!FileSystem().DirExists(GameDir())) return TZOutcome::NotValid;
      return Install ? TZOutcome::AlreadyInstalled : TZOutcome::NotInstalled;
    }
  } catch (const std::exception& E) {
    FReport.UnexpectedError(MessageOf(E));
    return TZOutcome::Errors;
  }
  return IsFailedWalk(FPatcher->LastWalkEnd()) ? TZOutcome::Errors : TZOutcome::Success;
}
