/*
 * Reads, writes and lists real files through Qt. Failures to read or write throw, so a test stops
 * there and does not go on with wrong bytes.
 */
#include "testsupport/ZTestUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

QByteArray ReadFileBytes(const QString& Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " + Path.toStdString());
  return File.readAll();
}

void WriteFileBytes(const QString& Path, const QByteArray& Bytes) {
  // Creates missing parent folders, since QFile does not.
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QFile File(Path);
  // A short write counts as a failure too.
  if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(Bytes) != Bytes.size())
    throw std::runtime_error("cannot write " + Path.toStdString());
}

QString SourceDir() {
  // A variable set to nothing counts as unset.
  const QString Dir = qEnvironmentVariable("ZELT_SOURCE_DIR");
  return Dir.isEmpty() ? QStringLiteral(ZELT_SOURCE_DIR) : Dir;
}

QStringList FilesBelow(const QString& Folder) {
  QStringList Files;
  QDirIterator It(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (It.hasNext()) Files << QDir(Folder).relativeFilePath(It.next());
  // QDirIterator guarantees no order; sorting makes lists comparable.
  Files.sort();
  return Files;
}

void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }
