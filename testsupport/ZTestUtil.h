// Helpers shared by the tests: raw file bytes without the engine's seam, and the
// folder of the source tree (for fixtures).
#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <ostream>

QByteArray ReadFileBytes(const QString& Path);
void WriteFileBytes(const QString& Path, const QByteArray& Bytes);
// The source tree, for fixtures under it: $ZELT_SOURCE_DIR when set, else the
// tree the tests were built from.
QString SourceDir();
// Files of Folder, recursively, relative to it, sorted.
QStringList FilesBelow(const QString& Folder);

// Every name below Folder, relative to it with "/", hidden ones included: a file by its
// bytes, a folder as "<dir>", a symbolic link as "-> " and its target (not followed),
// anything else (a FIFO) as "<other>". The lock file of the hidden folder counts as
// empty (Windows cannot read it while its lock is held).
std::map<QString, QByteArray> TreeOf(const QString& Folder);
// Copies the tree From to To (made anew), links as links.
void CopyTree(const QString& From, const QString& To);

// A game folder's files (relative path to bytes) without those of the program's hidden
// folder ".zelt-walk", where an installation leaves its record: the game as the player
// sees it.
template <typename TValue>
std::map<QString, TValue> GameFilesOf(std::map<QString, TValue> Files) {
  std::erase_if(Files, [](const auto& File) { return File.first.startsWith(u".zelt-walk"); });
  return Files;
}

// GoogleTest prints a QString that a check compares as its text (UTF-8), not as bytes.
void PrintTo(const QString& Text, std::ostream* Out);
