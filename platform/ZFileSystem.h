// The file-system seam. Every file access of the engine (patcher/, hash/, util/)
// goes through FileSystem(), so that tests can swap in a file system that fails any
// operation on demand (see testsupport/ZFaultFileSystem.h). One implementation per platform:
// ZFileSystem_posix.cpp and ZFileSystem_win.cpp.
//
// Paths are native paths (QString, UTF-16). Nothing here throws; failures come back
// as false / nullptr / -1 together with a TZOsError that names the call and the path.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// An operating-system failure: the call that failed, the path, the OS code
// (errno or GetLastError) and a French description of it.
struct TZOsError {
  QString Call;
  QString Path;
  int Code = 0;
  // True when the failure is a sharing conflict: another program holds the file.
  bool SharingViolation = false;
  // True when the call was refused because its path crosses a symbolic link, junction
  // or other reparse point beneath an open confinement (TZConfinement); Path names the
  // entry that is the link.
  bool Link = false;

  QString Text() const;  // "write « /x/y » : Espace disque insuffisant (28)"
};

// The exception that unforeseen input/output failures of the engine surface as.
class EZFileError : public std::runtime_error {
 public:
  explicit EZFileError(const TZOsError& Error);
  const TZOsError& Error() const { return FError; }
  // The French sentence for the user, with the call and the path.
  QString Message() const;

 private:
  TZOsError FError;
};

[[noreturn]] void ThrowFileError(const TZOsError& Error);

enum class TZAccess { Read, Write, ReadWrite };
// Sharing granted to others while the file is open, in the manner of Windows' share
// modes. On POSIX, None and Read are enforced at open time with a lease probe: the
// open fails with SharingViolation when another descriptor (of any process) that the
// sharing does not allow holds the file. Where no lease is granted (a file that the
// caller does not own), the descriptors of the processes that the caller may inspect
// (its own user's, every one for root) are looked at instead.
enum class TZShare { None, Read, Write, ReadWrite };
enum class TZCreate {
  NewOnly,  // fail when a file of that name exists
  Replace,  // truncate an existing file of that name
};

// What a name is, looked at without following it: a symbolic link (on Windows any
// reparse point: a symbolic link, a junction, a mount point) is a Link, whatever it
// points to.
enum class TZNameKind { None, File, Folder, Link, Other };

// A whole-file lock on a lock file, held until the object is destroyed, and released
// by the system when the process dies. Exclusive between processes (and between two
// locks of one process).
class TZFileLock {
 public:
  virtual ~TZFileLock() = default;
  // Removes the lock file while the lock is still held: a process that was waiting for
  // it finds it gone and makes its own. On Windows a lock file made by LockFile is
  // removed when the lock ends anyway.
  virtual bool RemoveFile(TZOsError* Error) = 0;
};

// An open file. Closing happens in the destructor; Close() reports failures.
class TZFileHandle {
 public:
  virtual ~TZFileHandle() = default;
  // Reads up to Size bytes; returns the count (0 at end of file) or -1 on failure.
  virtual qint64 Read(char* Buffer, qint64 Size) = 0;
  // Writes all Size bytes; false on failure (short writes are retried inside).
  virtual bool Write(const char* Data, qint64 Size) = 0;
  // Size of the file in bytes, or -1 on failure.
  virtual qint64 Size() = 0;
  // Forces written data to the storage device (fsync / FlushFileBuffers).
  virtual bool Flush() = 0;
  virtual bool Close() = 0;
  // The failure of the last call that returned false / -1.
  const TZOsError& Error() const { return FError; }

 protected:
  TZOsError FError;
};

class TZFileSystem {
 public:
  virtual ~TZFileSystem() = default;

  // True when Path names an existing regular file (a folder does not count).
  virtual bool FileExists(const QString& Path) = 0;
  virtual bool DirExists(const QString& Path) = 0;
  // Opens an existing file. Write access to a file with the read-only attribute
  // (no write permission bit at all) fails, also for root.
  virtual std::unique_ptr<TZFileHandle> Open(const QString& Path, TZAccess Access, TZShare Share,
                                             TZOsError* Error) = 0;
  // Creates a file for reading and writing with no sharing.
  virtual std::unique_ptr<TZFileHandle> Create(const QString& Path, TZCreate How,
                                               TZOsError* Error) = 0;
  // Removes a file; a file with the read-only attribute is refused, as on Windows.
  virtual bool Remove(const QString& Path, TZOsError* Error) = 0;
  // Renames From to To in one step. With Replace an existing To is replaced
  // atomically (unless it has the read-only attribute), a symbolic link at To included:
  // the link goes, and nothing it names is touched; without it, an existing To makes
  // the call fail.
  virtual bool Rename(const QString& From, const QString& To, bool Replace, TZOsError* Error) = 0;
  // The read-only attribute: on POSIX, no write permission bit at all.
  virtual bool IsReadOnly(const QString& Path) = 0;
  // Gives To the permissions of From (the mode bits on POSIX, attributes on Windows).
  virtual bool CopyPermissions(const QString& From, const QString& To, TZOsError* Error) = 0;
  // Makes the creations, renames and removals of names in Folder durable (fsync of
  // the folder on POSIX, FlushFileBuffers of the folder's handle on Windows). A file
  // system that cannot flush a folder (it has no such operation) counts as done.
  virtual bool SyncFolder(const QString& Folder, TZOsError* Error) = 0;
  // Gives the existing file From a second name To, on the same volume (a hard link:
  // both names share the same bytes until one of them is replaced); an existing To
  // makes the call fail.
  virtual bool HardLink(const QString& From, const QString& To, TZOsError* Error) = 0;
  // Makes one folder (its parent must exist); an existing name makes the call fail.
  // A folder whose name starts with a dot is hidden on POSIX; on Windows it gets the
  // hidden attribute too.
  virtual bool MakeFolder(const QString& Path, TZOsError* Error) = 0;
  // Removes an empty folder; a folder that holds anything is refused.
  virtual bool RemoveFolder(const QString& Path, TZOsError* Error) = 0;
  // The names (without their folder) of the files and folders that Folder holds, "."
  // and ".." left out, in no particular order.
  virtual bool ListFolder(const QString& Folder, QStringList* Names, TZOsError* Error) = 0;
  // What Path names, without following its last name (the folders before it are
  // followed, unless Path lies beneath an open confinement).
  virtual TZNameKind NameKind(const QString& Path) = 0;
  // Takes the lock of the lock file at Path, made when missing if Create is given.
  // nullptr when another process (or another lock of this one) holds it (Error's
  // SharingViolation set), or when it cannot be opened or made (no file and no
  // Create: KOsNotFound).
  virtual std::unique_ptr<TZFileLock> LockFile(const QString& Path, bool Create,
                                               TZOsError* Error) = 0;
  // The bytes that the caller may still write on the volume that holds Folder (an
  // existing folder), or -1 with Error when the system does not tell. A query: it
  // changes nothing.
  virtual qint64 FreeSpace(const QString& Folder, TZOsError* Error) = 0;
  // The volume that holds Path (an existing file or folder, its own name not followed):
  // the device number on POSIX, the volume's serial number on Windows; -1 with Error
  // when it cannot be told. Two names on one volume can be renamed into each other.
  virtual qint64 VolumeOf(const QString& Path, TZOsError* Error) = 0;
};

// Confinement. While a TZConfinement is open on a thread, every call of the seam made
// on that thread on a path that lies beneath its root (not the root itself, which may
// be reached through links: a game folder in a Steam library on another disk) reaches
// its entry one name at a time from the root and follows no symbolic link, junction or
// other reparse point on the way, the entry's own name included: such a call fails
// with the error's Link set, naming the link. FileExists and DirExists answer false
// for a link; NameKind tells it. On POSIX the calls act relative to descriptors
// opened with O_NOFOLLOW (openat, renameat, linkat, ...), so that no link put in place
// between a check and the call is followed either; on Windows the folders down to the
// entry are opened, judged on their handles (no reparse point, the final path the
// root's plus the names) and held so that they cannot be renamed during the call, and
// the entry's own handle is judged the same way before it is used.
//
// What the calls make beneath the root (files, folders, the lock file) belongs to the
// root's owner and group when the process runs as the administrator (POSIX: root, a
// walk run with sudo), so that the player who owns the game folder goes on alone.
// Every file is opened without blocking (a FIFO put in a file's place cannot hold the
// program) and judged on what was opened: a name that is not a regular file fails.
//
// A walk and a recovery run inside one, with the game folder as root. Confinements
// nest; the innermost one holds. Root ends with a separator.
class TZConfinement {
 public:
  explicit TZConfinement(QString Root);
  ~TZConfinement();
  TZConfinement(const TZConfinement&) = delete;
  TZConfinement& operator=(const TZConfinement&) = delete;

 private:
  QString FRoot;
  const QString* FOuter;
};

// The names from the innermost open confinement's root down to Path (native or "/"
// separators; "." parts left out), when Path lies strictly beneath that root;
// std::nullopt when no confinement is open or Path is elsewhere. A ".." part makes
// *Escapes true (such a path is never acted upon beneath a root).
struct TZConfinedPath {
  QString Root;
  QStringList Names;
};
std::optional<TZConfinedPath> ConfinedPathOf(const QString& Path, bool* Escapes);
// The TZOsError of a call refused beneath a confinement because Link is a link.
TZOsError LinkRefused(const char* Call, const QString& Link);

// The file system in force: the platform's own unless a test installed another.
TZFileSystem& FileSystem();
// The platform's own implementation, for wrappers to forward to.
TZFileSystem& NativeFileSystem();

// Installs another file system for the life of the object (tests only; not thread
// safe: install it before any operation starts).
class TZScopedFileSystem {
 public:
  explicit TZScopedFileSystem(TZFileSystem& Replacement);
  ~TZScopedFileSystem();
  TZScopedFileSystem(const TZScopedFileSystem&) = delete;
  TZScopedFileSystem& operator=(const TZScopedFileSystem&) = delete;

 private:
  TZFileSystem* FPrevious;
};

// Reads a whole file through the seam; throws EZFileError on failure.
QByteArray ReadWholeFile(const QString& Path);
// The same for a file that may hold at most Limit bytes: never reads more than Limit
// + 1 of them, whatever size the file claims; a larger file sets *TooLarge and yields
// nothing (one that claims a larger size is not read at all).
QByteArray ReadWholeFile(const QString& Path, qint64 Limit, bool* TooLarge);

#ifdef _WIN32
// Windows: Path as the seam hands it to the W calls: native separators, and past
// MAX_PATH (less 12) the absolute "\\?\" form ("\\?\UNC\" for a share).
QString WinApiPath(const QString& Path);

// Tests only: Hook is called by every call of the seam on a path beneath an open
// confinement, with that path, before the call opens anything (Checked: what the
// caller checked may have changed since) and once the folders down to the entry are
// held (Held: the call comes next). An empty function removes it. Not thread safe.
enum class TZWinCallStage { Checked, Held };
void SetWinCallHook(std::function<void(const QString& Path, TZWinCallStage Stage)> Hook);
#endif
