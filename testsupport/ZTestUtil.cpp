/*
 * Helpers with which tests read, write, list, compare and copy real files on the disk. Reading and
 * writing throw on failure, so a test stops there instead of going on with wrong bytes. Tree
 * functions work with paths relative to the folder given, so trees in different places can be
 * compared.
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
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QFile File(Path);
  // A short write counts as a failure too, not only a failed open.
  if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(Bytes) != Bytes.size())
    throw std::runtime_error("cannot write " + Path.toStdString());
}

QString SourceDir() {
  const QString Dir = qEnvironmentVariable("ZELT_SOURCE_DIR");
  // A value set in the environment wins over the path compiled in.
  return Dir.isEmpty() ? QStringLiteral(ZELT_SOURCE_DIR) : Dir;
}

QStringList FilesBelow(const QString& Folder) {
  QStringList Files;
  QDirIterator It(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (It.hasNext()) Files << QDir(Folder).relativeFilePath(It.next());
  // QDirIterator promises no order, so sorting makes lists comparable.
  Files.sort();
  return Files;
}

// GoogleTest finds this by argument type and prints readable text when a comparison fails.
void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

std::map<QString, QByteArray> TreeOf(const QString& Folder) {
  std::map<QString, QByteArray> Tree;
  QDirIterator It(Folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Path = It.next();
    const QFileInfo Info = It.fileInfo();
    const QString Rel = QDir(Folder).relativeFilePath(Path);
    // Links are tested first because isDir and isFile follow them and would report the target. The
    // walk's lock file is listed with empty bytes and never read.
    if (Info.isSymLink())
      Tree[Rel] = "-> " + Info.symLinkTarget().toUtf8();
    else if (Info.isDir())
      Tree[Rel] = "<dir>";
    else if (!Info.isFile())
      Tree[Rel] = "<other>";
    else
      Tree[Rel] = Rel == u".zelt-walk/lock" ? QByteArray() : ReadFileBytes(Path);
  }
  return Tree;
}

void CopyTree(const QString& From, const QString& To) {
  // QFile::copy refuses a target that exists, so the old tree has to go first.
  QDir(To).removeRecursively();
  QDir().mkpath(To);
  QDirIterator It(From, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Path = It.next();
    const QFileInfo Info = It.fileInfo();
    const QString Target = To + u'/' + QDir(From).relativeFilePath(Path);
    if (Info.isSymLink())
      QFile::link(Info.symLinkTarget(), Target);
    else if (Info.isDir())
      QDir().mkpath(Target);
    else
      QFile::copy(Path, Target);
  }
}
