// A file system held in memory, for fuzzing and fast tests: the engine runs over it
// through the seam (platform/ZFileSystem.h) exactly as over the disk, without any
// system call. Paths are plain strings ("/m/list"; "\" separates names too on
// Windows); folders are made by AddFile and AddFolder for what they hold. Names are
// told apart by letter case, as on Linux. Errors carry the platform's codes
// (KOsNotFound, KOsFileExists, KOsAccessDenied of platform/ZOsErrorText.h) and sharing
// follows the seam's rules: a file opened with TZShare::None cannot be opened again
// until it is closed, and the reverse. Symbolic links (AddLink) are followed as the
// disk follows them, and refused beneath an open TZConfinement as the disk refuses
// them. One thread at a time.
//
// It also keeps what a power cut would keep. Each folder remembers its names as they
// were at its last SyncFolder, each file its bytes as they were at its last Flush;
// CrashStates() builds every file system that a crash at this moment could leave on a
// disk that keeps only that: each name changed in a folder since the folder's last
// sync may have its old entry or its new one, independently of every other name and
// folder, and each file written since its last flush may have its old bytes or its new
// ones. That is the worst that a file system which orders nothing across folders
// allows (the model of LevelDB's fault-injection environment, name by name). A
// deadline (KillAfter) makes every changing call fail from the n-th on, as a program
// killed at that call: the folder keeps the state of that moment.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <map>
#include <memory>
#include <variant>
#include <vector>

#include "platform/ZFileSystem.h"

class TZMemoryFileSystem final : public TZFileSystem {
 public:
  TZMemoryFileSystem();
  ~TZMemoryFileSystem() override;
  TZMemoryFileSystem(const TZMemoryFileSystem&) = delete;
  TZMemoryFileSystem& operator=(const TZMemoryFileSystem&) = delete;

  // Adds (or replaces) a file and its folders, durable at once.
  void AddFile(const QString& Path, const QByteArray& Data, bool ReadOnly = false);
  void AddFolder(const QString& Path);
  // A symbolic link at Path to Target (an absolute path of this file system).
  void AddLink(const QString& Path, const QString& Target);
  // The bytes of a file (empty when it does not exist); links are not followed.
  QByteArray FileData(const QString& Path) const;
  // Every file, sorted by path ("/" between names); links are not followed.
  QStringList Files() const;
  // Every file (its bytes), folder ("<dir>") and link ("-> " and its target) below
  // Folder, by path relative to it: what a test compares.
  std::map<QString, QByteArray> Snapshot(const QString& Folder = QStringLiteral("/")) const;
  // A digest of Snapshot(Folder), to tell states apart quickly. Cache, when given,
  // keeps the digest of each file's bytes that it has seen (and those bytes, shared,
  // so that they stay what they were): a file that many states share is read once.
  using TZDigestCache = std::map<const char*, std::pair<QByteArray, std::size_t>>;
  std::size_t Fingerprint(const QString& Folder, TZDigestCache* Cache = nullptr) const;
  void Clear();

  // A copy of everything as it is now, all of it durable.
  std::unique_ptr<TZMemoryFileSystem> Clone() const;
  // Every distinct file system that a crash now could leave (see above), each with
  // everything in it durable. When more than Limit combinations exist, Limit of them
  // are taken: the extremes, each single change kept or lost, then a fixed pseudo-random
  // choice; *Combinations tells how many there were.
  std::vector<std::unique_ptr<TZMemoryFileSystem>> CrashStates(
      std::size_t Limit, double* Combinations = nullptr) const;
  // From the Calls-th changing call on (create, write, flush, remove, rename, chmod,
  // folder sync, link, folder making and removal, lock), every changing call fails
  // with an input/output error; 0 lifts the deadline. Killed() tells whether it came.
  void KillAfter(int Calls);
  bool Killed() const { return FKilled; }
  int ChangingCalls() const { return FChangingCalls; }
  // Changing calls fail with an input/output error and change nothing.
  bool Dead();

  bool FileExists(const QString& Path) override;
  bool DirExists(const QString& Path) override;
  std::unique_ptr<TZFileHandle> Open(const QString& Path, TZAccess Access, TZShare Share,
                                     TZOsError* Error) override;
  std::unique_ptr<TZFileHandle> Create(const QString& Path, TZCreate How,
                                       TZOsError* Error) override;
  bool Remove(const QString& Path, TZOsError* Error) override;
  bool Rename(const QString& From, const QString& To, bool Replace, TZOsError* Error) override;
  bool IsReadOnly(const QString& Path) override;
  bool CopyPermissions(const QString& From, const QString& To, TZOsError* Error) override;
  bool SyncFolder(const QString& Folder, TZOsError* Error) override;
  // A hard link shares the node: both names see the same bytes.
  bool HardLink(const QString& From, const QString& To, TZOsError* Error) override;
  bool MakeFolder(const QString& Path, TZOsError* Error) override;
  bool RemoveFolder(const QString& Path, TZOsError* Error) override;
  bool ListFolder(const QString& Folder, QStringList* Names, TZOsError* Error) override;
  TZNameKind NameKind(const QString& Path) override;
  std::unique_ptr<TZFileLock> LockFile(const QString& Path, bool Create, TZOsError* Error) override;
  // As much as SetFreeSpace says (by default more than any test writes).
  qint64 FreeSpace(const QString& Folder, TZOsError* Error) override;
  void SetFreeSpace(qint64 Bytes) { FFreeSpace = Bytes; }
  // One volume holds everything: 1 for any name that exists.
  qint64 VolumeOf(const QString& Path, TZOsError* Error) override;

  // One file's content and state; shared with its open handles, so that a file
  // removed while open stays readable through them, as on POSIX.
  struct TZNode {
    QByteArray Data;
    QByteArray Durable;  // the bytes as of the last flush
    bool ReadOnly = false;
    int Opened = 0;     // open handles
    int Exclusive = 0;  // open handles that share nothing
    bool Locked = false;
  };
  struct TZFolder;
  struct TZLink {
    QString Target;
  };
  using TZEntry =
      std::variant<std::shared_ptr<TZNode>, std::shared_ptr<TZFolder>, std::shared_ptr<TZLink>>;
  struct TZFolder {
    std::map<QString, TZEntry> Names;
    std::map<QString, TZEntry> Durable;  // the names as of the last sync
  };

  // Where a path leads: the folder that holds its last name, and that name.
  struct TZPlace {
    std::shared_ptr<TZFolder> Folder;
    QString Name;
    int Code = 0;       // why the place could not be reached (0: it was)
    bool Link = false;  // a link beneath a confinement stood on the way
    QString LinkPath;   // that link
  };

 private:
  TZPlace Locate(const QString& Path, bool FollowLast) const;
  // Puts Entry at Path (its folders made), durable at once.
  void AddEntry(const QString& Path, const TZEntry& Entry);
  const TZEntry* EntryAt(const TZPlace& Place) const;
  bool CountCall(TZOsError* Error, const char* Call, const QString& Path);

  std::shared_ptr<TZFolder> FRoot;
  int FDeadline = 0;
  int FChangingCalls = 0;
  bool FKilled = false;
  qint64 FFreeSpace = qint64(1) << 40;
};
