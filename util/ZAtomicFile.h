// Replacing a file in one step. The new content is written to a temporary file
// beside the target, flushed to disk, given the target's permissions and renamed
// over the target, so that a failure or a crash at any moment leaves either the old
// file or the new one, never a file cut short. All access goes through FileSystem().
#pragma once

#include <QByteArrayView>
#include <QStringList>

#include "platform/ZFileSystem.h"

class TZAtomicFile {
 public:
  explicit TZAtomicFile(QString Target);
  // Removes the temporary file if Commit() did not succeed.
  ~TZAtomicFile();
  TZAtomicFile(const TZAtomicFile&) = delete;
  TZAtomicFile& operator=(const TZAtomicFile&) = delete;

  // Creates the temporary file, "<name>.<8 letters>.tmp" beside the target, or for a
  // name too long to take that suffix a random name of the same length. False (with
  // Error set) when it cannot be created.
  bool Open(TZOsError* Error);
  bool Write(QByteArrayView Data, TZOsError* Error);
  // Flushes and closes the temporary file and renames it over the target (which may
  // not exist yet). On failure the target is as it was and the temporary file is gone.
  // A read-only target fails with access denied, the temporary file untouched by its
  // permissions. Beneath an open confinement a target that is a link is refused.
  bool Commit(TZOsError* Error);

  const QString& TempPath() const { return FTempPath; }

 private:
  void Discard();
  TZOsError OnTarget(TZOsError Error) const;

  QString FTarget;
  QString FTempPath;
  std::unique_ptr<TZFileHandle> FFile;
  bool FCommitted = false;
};

// Replaces Target by Data in one step; throws EZFileError on failure, leaving Target
// untouched.
void WriteFileAtomically(const QString& Target, QByteArrayView Data);

// Makes a renamed file's new name durable: syncs Folder now, or, while a
// TZFolderSyncBatch is open on this thread, once when the batch closes.
void SyncFolderAfterRename(const QString& Folder);

// Defers the folder syncs that follow renames on this thread until the end of its
// scope, then syncs each folder touched once. Meant for a walk that replaces many
// files in few folders (an installation syncs the same folder up to hundreds of
// times otherwise, at a few milliseconds each).
//
// What a crash before the end can cost: every file's data is already on disk
// before its rename, and a rename is atomic, so each name still holds either the
// old whole file or the new whole one. Only a rename that the file system had not
// yet written may be undone by the crash; the game then finds its original file
// (or, for an added file, no file), never a cut one. The next run redoes it.
class TZFolderSyncBatch {
 public:
  TZFolderSyncBatch();
  ~TZFolderSyncBatch();
  TZFolderSyncBatch(const TZFolderSyncBatch&) = delete;
  TZFolderSyncBatch& operator=(const TZFolderSyncBatch&) = delete;

  void Add(const QString& Folder);
  // Syncs every folder touched so far, now; false (with Error) at the first that
  // cannot be synced. A walk calls it before its journal may go.
  bool Commit(TZOsError* Error);

 private:
  TZFolderSyncBatch* FOuter;
  QStringList FFolders;  // in the order first touched
};

// While a TZTempFolderScope is open on this thread, the temporary files of
// TZAtomicFile and of the text patcher's copy are made in its folder instead of
// beside their target: a walk keeps them in its own folder, where the leftovers of an
// interrupted run are found again. There the names tell them apart from anything else:
// TZAtomicFile's "<name>.<8 letters>.tmp" as beside the target, the copy's eight random
// letters and digits. The folder must be on the targets' volume.
class TZTempFolderScope {
 public:
  explicit TZTempFolderScope(QString Folder);  // Folder ends with a separator
  ~TZTempFolderScope();
  TZTempFolderScope(const TZTempFolderScope&) = delete;
  TZTempFolderScope& operator=(const TZTempFolderScope&) = delete;

 private:
  QString FFolder;
  const QString* FOuter;
};

// Where a temporary file for Target goes, named like Target: beside it; or in the open
// TZTempFolderScope's folder, as eight letters (the copy draws its own letters for them).
QString TempPlaceFor(const QString& Target);
