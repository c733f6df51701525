#include "patcher/game/ZWalkLock.h"

#include <algorithm>

#include "patcher/game/ZWalkText.h"
#include "platform/ZOsErrorText.h"

TZWalkLock::TZWalkLock(QString GameDir, std::unique_ptr<TZFileLock> File, bool Look)
    : FGameDir(std::move(GameDir)), FFile(std::move(File)), FLook(Look) {}

TZWalkLock::TZResult TZWalkLock::Take(const QString& GameDir, bool Make, bool Look,
                                      std::unique_ptr<TZWalkLock>* Lock, TZOsError* Error) {
  TZConfinement Confined(GameDir);
  TZFileSystem& Fs = FileSystem();
  const QString Folder = WalkFolderOf(GameDir);
  const QString LockPath = Folder + QString::fromUtf16(KWalkLockName);
  // A holder that ends removes the lock file, then the hidden folder when empty: a
  // folder or a file that vanished under our feet is looked for again.
  for (int Attempt = 0; Attempt < 16; ++Attempt) {
    const TZHiddenFolder State = HiddenFolderState(GameDir);
    if (State == TZHiddenFolder::File || State == TZHiddenFolder::Link) return NotAFolder;
    if (State == TZHiddenFolder::Missing) {
      if (!Make || Look) return NotNeeded;
      TZOsError Failure;
      if (!Fs.MakeFolder(Folder, &Failure)) {
        if (Fs.NameKind(GameDir + QString::fromUtf16(KWalkFolderName)) != TZNameKind::None)
          continue;  // made by another process meanwhile
        if (Error) *Error = Failure;
        return Failed;
      }
      if (!Fs.SyncFolder(GameDir, &Failure)) {
        if (Error) *Error = Failure;
        return Failed;
      }
    }
    TZOsError Failure;
    // A look at the folder (a start, a status) makes nothing when the hidden folder
    // holds only the installed translation's record: no lock file, no journal to undo,
    // no leftover to clear. A walk makes the lock file before anything else, and takes
    // the lock again before it changes anything.
    if (!Make && !Look) {
      QStringList Names;
      if (Fs.ListFolder(Folder, &Names, nullptr) &&
          std::all_of(Names.begin(), Names.end(), IsInstalledStateName))
        return NotNeeded;
    }
    std::unique_ptr<TZFileLock> File = Fs.LockFile(LockPath, !Look, &Failure);
    if (File) {
      Lock->reset(new TZWalkLock(GameDir, std::move(File), Look));
      return Taken;
    }
    if (Failure.SharingViolation) return Busy;
    if (Fs.NameKind(LockPath) == TZNameKind::None && Fs.DirExists(Folder) && Look)
      return NotNeeded;  // nobody walks without a lock file
    if (Fs.NameKind(LockPath) != TZNameKind::None || Fs.DirExists(Folder)) {
      if (Error) *Error = Failure;
      return Failed;
    }
  }
  if (Error) *Error = TZOsError{QStringLiteral("flock"), LockPath, KOsSharing, true};
  return Busy;
}

TZWalkLock::~TZWalkLock() {
  TZConfinement Confined(FGameDir);
  TZFileSystem& Fs = FileSystem();
  if (FLook) return;
  // Removed while still held, so that a process waiting for it finds it gone and
  // makes its own; then the hidden folder, when nothing of a walk is left in it.
  FFile->RemoveFile(nullptr);
  FFile.reset();
  const QString Folder = WalkFolderOf(FGameDir);
  QStringList Names;
  if (Fs.DirExists(Folder) && Fs.ListFolder(Folder, &Names, nullptr) && Names.isEmpty() &&
      Fs.RemoveFolder(Folder, nullptr))
    Fs.SyncFolder(FGameDir, nullptr);
}

QString FolderBusyMessage(const QString& GameDir) {
  return WalkText(TZWalkText::FolderBusy, GameDir);
}

QString FolderLockFailedMessage(const QString& GameDir, const TZOsError& Error) {
  return WalkText(TZWalkText::FolderLockFailed, GameDir, EZFileError(Error).Message());
}
