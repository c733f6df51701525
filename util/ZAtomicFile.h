// Replacing a file in one step. The new content is written to a temporary file
// beside the target, flushed to disk, given the target's permissions and renamed
// over the target, so that a failure or a crash at any moment leaves either the old
// file or the new one, never a file cut short. All access goes through FileSystem().
#pragma once

#include "platform/ZFileSystem.h"

#include <QByteArrayView>

class TZAtomicFile {
 public:
  explicit TZAtomicFile(QString Target);
  // Removes the temporary file if Commit() did not succeed.
  ~TZAtomicFile();
  TZAtomicFile(const TZAtomicFile&) = delete;
  TZAtomicFile& operator=(const TZAtomicFile&) = delete;

  // Creates the temporary file. False (with Error set) when it cannot be created.
  bool Open(TZOsError* Error);
  bool Write(QByteArrayView Data, TZOsError* Error);
  // Flushes and closes the temporary file and renames it over the target (which may
  // not exist yet). On failure the target is as it was and the temporary file is gone.
  bool Commit(TZOsError* Error);

  const QString& TempPath() const { return FTempPath; }

 private:
  void Discard();

  QString FTarget;
  QString FTempPath;
  std::unique_ptr<TZFileHandle> FFile;
  bool FCommitted = false;
};

// Replaces Target by Data in one step; throws EZFileError on failure, leaving Target
// untouched.
void WriteFileAtomically(const QString& Target, QByteArrayView Data);
