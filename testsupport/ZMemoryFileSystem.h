// A file system held in memory, for fuzzing and fast tests: the engine runs over it
// through the seam (platform/ZFileSystem.h) exactly as over the disk, without any
// system call. Paths are plain strings ("/m/list"); a folder exists when it was
// added or holds a file. Errors carry the platform's codes (KOsNotFound, KOsFileExists,
// KOsAccessDenied of platform/ZOsErrorText.h) and
// sharing follows the seam's rules: a file opened with TZShare::None cannot be
// opened again until it is closed, and the reverse. One thread at a time.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <map>
#include <memory>
#include <set>

#include "platform/ZFileSystem.h"

class TZMemoryFileSystem final : public TZFileSystem {
 public:
  // Adds (or replaces) a file and its folders.
  void AddFile(const QString& Path, const QByteArray& Data, bool ReadOnly = false);
  void AddFolder(const QString& Path);
  // The bytes of a file (empty when it does not exist).
  QByteArray FileData(const QString& Path) const;
  // Every file, sorted by path.
  QStringList Files() const;
  void Clear();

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
  // As much as SetFreeSpace says (by default more than any test writes).
  qint64 FreeSpace(const QString& Folder, TZOsError* Error) override;
  void SetFreeSpace(qint64 Bytes) { FFreeSpace = Bytes; }

  // One file's content and state; shared with its open handles, so that a file
  // removed while open stays readable through them, as on POSIX.
  struct TZNode {
    QByteArray Data;
    bool ReadOnly = false;
    int Opened = 0;     // open handles
    int Exclusive = 0;  // open handles that share nothing
  };

 private:
  static QString Key(const QString& Path);
  std::shared_ptr<TZNode> Find(const QString& Path) const;
  // The names directly inside Folder (files and folders).
  QStringList Children(const QString& Folder) const;

  std::map<QString, std::shared_ptr<TZNode>> FFiles;
  std::set<QString> FFolders;
  qint64 FFreeSpace = qint64(1) << 40;
};
