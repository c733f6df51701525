// zelt-pack copy and delete: the engine's Copy and Delete with the installer's log
// lines on standard output, as zelt-pack patch prints them.
#include "patcher/text/ZTextPatcher.h"
#include "platform/ZFileSystem.h"
#include "patcher/report/ZReport.h"
#include "tools/ZeltPack.h"

namespace {

// The program's chunk size for copies.
constexpr quint16 KCopyChunk = 2048;

// Runs Operation with the log lines attached; the exit status follows the lines.
template <typename TOperation>
int RunLogged(TOperation Operation) {
  TZTextPatcher Patcher;
  Patcher.SetBufferSize(KCopyChunk);
  TZConsoleSink Sink;
  TZReport Report(Sink);
  Report.Attach(Patcher);
  try {
    Operation(Patcher);
  } catch (const EZFileError& Error) {
    Report.UnexpectedError(Error.Message());
  }
  return Report.ErrorsCount() == 0 && Patcher.LastError() == 0 ? KExitOk : KExitFailed;
}

}  // namespace

int CmdCopy(const QStringList& Args) {
  if (Args.size() != 2) return UsageError(QStringLiteral("copy SOURCE DESTINATION"));
  return RunLogged([&](TZTextPatcher& Patcher) { Patcher.Copy(Args[0], Args[1]); });
}

int CmdDelete(const QStringList& Args) {
  if (Args.size() != 1) return UsageError(QStringLiteral("delete FICHIER"));
  return RunLogged([&](TZTextPatcher& Patcher) { Patcher.Delete(Args[0]); });
}
