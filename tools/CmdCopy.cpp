// zelt-pack copy and delete: the engine's Copy and Delete with the installer's log
// lines, information on standard output and errors on standard error.
#include "patcher/text/ZTextPatcher.h"
#include "platform/ZFileSystem.h"
#include "report/ZReport.h"
#include "tools/ZeltPack.h"

namespace {

// The program's chunk size for copies.
constexpr quint16 KCopyChunk = 2048;

class TZPrintSink final : public TZReportSink {
 public:
  void WriteInfo(const QString& Line) override { Print(u"[INFO ] ", Line, false); }
  void WriteError(const QString& Line) override {
    ++FErrors;
    Print(u"[ERROR] ", Line, true);
  }
  void Refresh() override {}
  int Errors() const { return FErrors; }

 private:
  // A message of several lines gives several prefixed lines.
  static void Print(const char16_t* Prefix, const QString& Text, bool Error) {
    for (const QString& Line : Text.split(u'\n')) {
      const QString Out = QString::fromUtf16(Prefix) + Line;
      Error ? PrintErr(Out) : PrintOut(Out);
    }
  }
  int FErrors = 0;
};

// Runs Operation with the log lines attached; the exit status follows the lines.
template <typename TOperation>
int RunLogged(TOperation Operation) {
  TZTextPatcher Patcher;
  Patcher.SetBufferSize(KCopyChunk);
  TZPrintSink Sink;
  TZReport Report(Sink);
  Report.Attach(Patcher);
  try {
    Operation(Patcher);
  } catch (const EZFileError& Error) {
    Report.UnexpectedError(Error.Message());
  }
  return Sink.Errors() == 0 && Patcher.LastError() == 0 ? KExitOk : KExitFailed;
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
