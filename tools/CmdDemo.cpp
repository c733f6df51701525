#include "tools/ZeltPack.h"

int CmdDemo(const QStringList& Args) {
  Q_UNUSED(Args);
  return UsageError(QStringLiteral("demo DOSSIER"));
}
