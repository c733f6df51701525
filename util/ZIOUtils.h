// File access probes, asked before the engine touches a file so that a failure can
// be reported with a precise code. Each opens the file for an instant through
// FileSystem() and releases it; none keeps a handle or changes an existing file.
// An existing file is a path that names a file; a folder does not count.
#pragma once

#include <QString>
#include <QtGlobal>

struct TZOsError;

// Modes of CanOpenFile: bits 0-1 the access (0 read, 1 write, 2 read and write),
// bits 4-7 the sharing granted to others (0 or 1 none, 2 read, 3 write, 4 both).
constexpr quint32 KOpenReadExclusive = 16;
constexpr quint32 KOpenReadWriteExclusive = 18;

// True when no file exists at the path and a new file can be created there (the
// probe file is removed again).
bool CanCreateFile(const QString& FileName);
// The same, with the system's failure in Error when a file cannot be created there.
bool CanCreateFile(const QString& FileName, TZOsError* Error);
// True when a file exists at the path and can be opened with Mode; false for an
// access above 2 or a sharing above 4.
bool CanOpenFile(const QString& FileName, quint32 Mode);
// Whether a file can be opened for reading and writing with sharing refused to
// everybody else, and if not, why.
enum class TZFileUse {
  Free,            // no file at the path, or a file that can be opened so
  ReadOnly,        // the file carries the read-only attribute
  Denied,          // the user has no right to write it (a file of another user, a
                   // protected folder such as Program Files)
  ReadOnlyVolume,  // it lies on a volume mounted or protected read-only
  Held,            // another program holds it open (on Linux: any other open
                   // descriptor), or it cannot be opened so for another reason
};
TZFileUse FileUse(const QString& FileName);
// True when a file exists at the path and cannot be opened for reading and writing
// with sharing refused to everybody else: FileUse is not Free.
bool IsFileInUse(const QString& FileName);
// True when a file exists at the path and another program holds it: it cannot be
// opened for reading with sharing refused, for a sharing conflict. Its permissions
// play no part (the caller only reads it; whether it can is a question of its own).
bool IsHeldForReading(const QString& FileName);
