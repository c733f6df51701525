/*
 * Builds a demonstration in one folder, first the base tree and then the next version of the
 * translation, and prints a guide to the result. The guide ends with a command line that runs
 * status on it with the demonstration's own home folder.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "tools/ZDemo.h"
#include "tools/ZeltPack.h"

int CmdDemo(const QStringList& Args) {
  if (Args.size() != 1 || Args[0].startsWith(u'-'))
    return UsageError(QStringLiteral("demo DOSSIER"));
  QString Error;
  // The second step runs only after the first succeeded, on the same folder. Both fill the same
  // Error, so the text printed comes from the step that failed.
  if (!MakeDemo(Args[0], &Error) || !MakeDemoNextVersion(Args[0], &Error)) {
    PrintErr(Error);
    return KExitFailed;
  }
  const QString Dir = QDir::toNativeSeparators(QFileInfo(Args[0]).absoluteFilePath());
  PrintOut(QStringLiteral("Démonstration créée dans « %1 » :").arg(Dir));
  PrintOut(
      QStringLiteral("  home/        dossier personnel avec le fichier registry.vdf de Steam"));
  PrintOut(QStringLiteral("  sourcemods/  Duskreach 1.0 (sourcemods/DRX)"));
  PrintOut(QStringLiteral("  translated/  le même jeu, traduit"));
  PrintOut(
      QStringLiteral("  archive/     dossier du programme d'installation et ses données (DRX)"));
  PrintOut(QStringLiteral("  lists/       les listes au format INI"));
  PrintOut(
      QStringLiteral("  translated-1.1/, archive-1.1/  la version 1.1 de la traduction et "
                     "ses données (archive/ contient la 1.0), pour essayer une mise à jour"));
  PrintOut(QStringLiteral("Pour l'essayer :"));
  // The running program's own path is shown, so the command does not depend on PATH.
  PrintOut(QStringLiteral("  cd %1 && HOME=%2 %3 status")
               .arg(QDir::toNativeSeparators(Dir + QStringLiteral("/archive")),
                    QDir::toNativeSeparators(Dir + QStringLiteral("/home")),
                    QDir::toNativeSeparators(QCoreApplication::applicationFilePath())));
  return KExitOk;
}
