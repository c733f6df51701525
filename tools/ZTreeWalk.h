// The two game folders that zelt-pack build compares, as lists of entries, and the
// byte comparison of two files. Symbolic links (and Windows junctions) are entries
// of their own: they are never followed, so nothing outside a tree is ever read
// through one.
#pragma once

#include <QString>
#include <functional>
#include <vector>

enum class TZEntryKind { File, Folder, Link, Other };

struct TZTreeEntry {
  QString Path;  // relative to the tree, with "/"
  TZEntryKind Kind = TZEntryKind::File;
  qint64 Size = 0;     // files only
  QString LinkTarget;  // links only: the target as written in the link
};

// Every entry below Root (hidden ones included), sorted by Path; a folder comes
// before its content, a linked folder is not entered. False with a French message
// in Error when a folder cannot be listed.
bool ListTree(const QString& Root, std::vector<TZTreeEntry>& Entries, QString* Error);

// Called after each block read with the bytes read since the last call.
using TZBytesReadEvent = std::function<void(qint64 Bytes)>;

// Compares two files of the same size block by block; stops at the first difference.
// False with a French message in Error when one cannot be read.
bool SameContent(const QString& A, const QString& B, bool& Same, const TZBytesReadEvent& OnRead,
                 QString* Error);

// The whole file, or false with a French message in Error.
bool ReadWhole(const QString& Path, QByteArray& Bytes, QString* Error);
// Up to Size bytes from the start of the file.
bool ReadHead(const QString& Path, qint64 Size, QByteArray& Bytes, QString* Error);
