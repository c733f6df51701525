#include "tools/ZeltPack.h"

int CmdHash(const QStringList& Args) {
  Q_UNUSED(Args);
  return UsageError(QStringLiteral("hash FICHIER..."));
}

int CmdStatus(const QStringList& Args) {
  Q_UNUSED(Args);
  return UsageError(QStringLiteral("status [--data DOSSIER] [--game DOSSIER]"));
}

int CmdInstall(const QStringList& Args) {
  Q_UNUSED(Args);
  return UsageError(QStringLiteral("install [--data DOSSIER] [--game DOSSIER]"));
}

int CmdUninstall(const QStringList& Args) {
  Q_UNUSED(Args);
  return UsageError(QStringLiteral("uninstall [--data DOSSIER] [--game DOSSIER]"));
}
