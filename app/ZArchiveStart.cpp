#include "app/ZArchiveStart.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Explorer extracts a file opened in a zip into %TEMP%\Temp<N>_<archive name>\ (the
// archive's own folders below it).
bool IsZipViewerFolder(const QString& Name) {
  static const QRegularExpression KForm(QStringLiteral("^Temp[0-9]+_.+\\.zip$"),
                                        QRegularExpression::CaseInsensitiveOption);
  return KForm.match(Name).hasMatch();
}

// A release archive, however the browser that saved it numbered it ("… (1).zip").
bool HoldsReleaseArchive(const QString& Folder) {
  const QFileInfoList Zips =
      QDir(Folder).entryInfoList({QStringLiteral("ZELT_Install*.zip")}, QDir::Files | QDir::Hidden);
  return !Zips.isEmpty();
}

}  // namespace

bool StartedInsideArchive(const QString& ProgramDir) {
  if (ProgramDir.isEmpty()) return false;
  // The names split at either separator on every system: a path that Windows wrote
  // reads the same here.
  static const QRegularExpression KSeparators(QStringLiteral("[/\\\\]"));
  for (const QString& Name : ProgramDir.split(KSeparators, Qt::SkipEmptyParts))
    if (IsZipViewerFolder(Name)) return true;
  const QString Path = QDir::fromNativeSeparators(ProgramDir);
  const QDir Folder(Path);
  if (HoldsReleaseArchive(Folder.absolutePath())) return true;
  const QString Parent = QFileInfo(Folder.absolutePath()).path();
  return Parent != Folder.absolutePath() && HoldsReleaseArchive(Parent);
}

QString UnpackArchiveFirstMessage() {
  return QStringLiteral(
      "Décompressez d'abord toute l'archive (clic droit, « Extraire tout… »), puis lancez "
      "ZELT_Install depuis le dossier obtenu.");
}
