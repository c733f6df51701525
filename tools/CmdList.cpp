#include "tools/ZeltPack.h"

int CmdConvert(const QStringList& Args) {
  Q_UNUSED(Args);
  return UsageError(QStringLiteral("convert SOURCE.ini DESTINATION"));
}

int CmdDump(const QStringList& Args) {
  Q_UNUSED(Args);
  return UsageError(QStringLiteral("dump LISTE"));
}
