// zelt-pack patch PATCH CIBLE: applies a patch file to a text file with the
// installer's engine and prints the lines that the installer's log would receive.
#include "patcher/text/ZTextPatcher.h"
#include "patcher/report/ZReport.h"
#include "tools/ZeltPack.h"

int CmdPatch(const QStringList& Args) {
  if (Args.size() != 2 || Args[0].isEmpty() || Args[1].isEmpty()) {
    PrintErr(QStringLiteral("Usage : zelt-pack patch PATCH CIBLE"));
    PrintErr(QStringLiteral("Applique le fichier patch PATCH au fichier texte CIBLE."));
    return KExitUsage;
  }
  TZConsoleSink Sink;
  TZReport Report(Sink);
  TZTextPatcher Patcher;
  Report.Attach(Patcher);
  Patcher.Patch(Args[0], Args[1]);  // an input/output failure reaches main() as EZFileError
  return Report.ErrorsCount() == 0 ? KExitOk : KExitFailed;
}
