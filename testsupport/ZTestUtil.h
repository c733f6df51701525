// Helpers shared by the tests: raw file bytes without the engine's seam, and the
// folder of the source tree (for fixtures).
#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>

QByteArray ReadFileBytes(const QString& Path);
void WriteFileBytes(const QString& Path, const QByteArray& Bytes);
// The source tree, for fixtures under it: $ZELT_SOURCE_DIR when set, else the
// tree the tests were built from.
QString SourceDir();
// Files of Folder, recursively, relative to it, sorted.
QStringList FilesBelow(const QString& Folder);

// GoogleTest prints a QString that a check compares as its text (UTF-8), not as bytes.
void PrintTo(const QString& Text, std::ostream* Out);
