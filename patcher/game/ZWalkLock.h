// The lock of a game folder: one walk or recovery at a time on a folder, whatever
// process runs it (two windows, a window and zelt-pack, two zelt-pack).
//
// The lock is the whole-file lock of the file "lock" in the folder's hidden folder
// (patcher/game/ZWalkJournal.h), taken before anything reads or undoes a walk's state
// and held until the walk's end. The system releases it when the process dies; a lock
// file left behind (POSIX keeps it) is simply locked again. When the lock ends, its
// file goes, then the hidden folder when nothing else is left in it.
#pragma once

#include <QString>
#include <memory>

#include "patcher/game/ZWalkJournal.h"
#include "platform/ZFileSystem.h"

class TZWalkLock {
 public:
  enum TZResult {
    Taken,       // the lock is held
    NotNeeded,   // no hidden folder (and none was to be made): no walk's state to guard
    Busy,        // another process (or another session of this one) holds it
    NotAFolder,  // the hidden folder's name is a file or a link: nothing done
    Failed,      // the lock file could not be made or opened: Error says why
  };

  // Takes the lock of GameDir (ending with a separator). Make: the hidden folder is
  // made when missing (a walk is about to write); else a missing hidden folder gives
  // NotNeeded. Without Make, a folder with neither a lock file nor a journal gives
  // NotNeeded too: a look at the folder makes no file where no walk is. Look: a look
  // that writes nothing (a dry run): no lock file is made and none removed; without
  // one, NotNeeded.
  static TZResult Take(const QString& GameDir, bool Make, bool Look,
                       std::unique_ptr<TZWalkLock>* Lock, TZOsError* Error);

  ~TZWalkLock();
  TZWalkLock(const TZWalkLock&) = delete;
  TZWalkLock& operator=(const TZWalkLock&) = delete;

 private:
  TZWalkLock(QString GameDir, std::unique_ptr<TZFileLock> File, bool Look);

  QString FGameDir;
  std::unique_ptr<TZFileLock> FFile;
  bool FLook;
};

// The sentences of the lock, for the windows and zelt-pack.
QString FolderBusyMessage(const QString& GameDir);
QString FolderLockFailedMessage(const QString& GameDir, const TZOsError& Error);
