#include "tools/ZeltPack.h"

int CmdPatch(const QStringList& Args) {
  Q_UNUSED(Args);
  return UsageError(QStringLiteral("patch PATCH CIBLE"));
}
