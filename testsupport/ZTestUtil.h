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
