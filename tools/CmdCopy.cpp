#include "tools/ZeltPack.h"

int CmdCopy(const QStringList& Args) {
  Q_UNUSED(Args);
  return UsageError(QStringLiteral("copy SOURCE DESTINATION"));
}

int CmdDelete(const QStringList& Args) {
  Q_UNUSED(Args);
  return UsageError(QStringLiteral("delete FICHIER"));
}
