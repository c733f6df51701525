#include "patcher/game/ZSetupSession.h"

#include <exception>

#include "platform/ZFileSystem.h"

namespace {

// The message of an exception that escaped the engine.
QString MessageOf(const std::exception& E) {
  if (const auto* File = dynamic_cast<const EZFileError*>(&E)) return File->Message();
  return QString::fromLocal8Bit(E.what());
}

// A question about the game folder that cannot be answered (a game file that cannot be
// read) answers no: the folder counts as not valid, not the program as stopped.
template <typename TQuestion>
bool Answer(TQuestion&& Question) {
  try {
    return Question();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TZSetupSession::TZSetupSession(TZSessionEvents& Events, TZReportSink& Sink, TZExecutor& Executor,
                               TZSessionOptions Options)
    : FEvents(Events),
      FPatcher(std::make_unique<TZDRPatcher>(
          Options.WorkingDir.isEmpty() ? TZDRPatcher::DefaultWorkingDir() : Options.WorkingDir,
          Options.GameVersion)),
      FReport(Sink, Executor) {
  FReport.Attach(FPatcher->TextPatcher());
}

TZSetupSession::~TZSetupSession() = default;

TZStartResult TZSetupSession::Start(const QString& GameDir) {
  TZStartResult Result;
  FPatcher->OnCheckRequirementsError() = [&](TZDRPatcher*, TZDRPatcherError Error,
                                             const QString& Filename) {
    Result.Error = Error;
    Result.Filename = Filename;
  };
  FEvents.CheckStep(TZCheckStep::LocalFiles);
  bool Ready = false;
  try {
    Ready = GameDir.isEmpty() ? FPatcher->CheckRequirements() : FPatcher->LoadLists();
  } catch (const std::exception& E) {
    Result.Failure = MessageOf(E);
  }
  FPatcher->OnCheckRequirementsError() = nullptr;
  if (!Ready) return Result;
  if (!GameDir.isEmpty()) FPatcher->SetDRDir(GameDir);
  CheckGame();
  return Result;
}

void TZSetupSession::ChangeGameDir(const QString& Dir) {
  FPatcher->SetDRDir(Dir);
  CheckGame();
}

void TZSetupSession::CheckGame() {
  FEvents.CheckStep(TZCheckStep::GameVersion);
  FGameValid = Answer([&] { return FPatcher->IsDRValidDir(FPatcher->DuskreachDir()); });
  FEvents.CheckStep(TZCheckStep::GameFiles);
  FGamePatched = Answer([&] { return FPatcher->IsDRPatched(); });
}

TZOutcome TZSetupSession::Run(bool Install) {
  if (!FGameValid) return TZOutcome::NotValid;
  if (Install && FGamePatched) return TZOutcome::AlreadyInstalled;
  if (!Install && !FGamePatched) return TZOutcome::NotInstalled;

  FEvents.CheckStep(Install ? TZCheckStep::InstallFiles : TZCheckStep::UninstallFiles);
  bool SourcesOk = false;
  try {
    SourcesOk = Install ? FPatcher->CheckInstall() : FPatcher->CheckUninstall();
  } catch (const std::exception& E) {
    FReport.UnexpectedError(MessageOf(E));
  }
  if (!SourcesOk) return TZOutcome::CorruptSources;

  FEvents.WalkStarting(Install);
  const int ErrorsBefore = FReport.ErrorsCount();
  // An input/output failure after the checks is logged, and the run goes on to its
  // error outcome.
  try {
    Install ? FPatcher->Patch() : FPatcher->UnPatch();
  } catch (const std::exception& E) {
    FReport.UnexpectedError(MessageOf(E));
  }
  return FReport.ErrorsCount() == ErrorsBefore ? TZOutcome::Success : TZOutcome::Errors;
}
