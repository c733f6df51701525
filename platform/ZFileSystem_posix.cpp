// POSIX file system. Linux has no mandatory sharing modes, so "no sharing" is
// checked with a lease probe: the kernel grants a write lease only while no other
// descriptor holds the file, and a read lease only while nobody has it open for
// writing. It grants none on a file that the caller does not own (root aside); the
// descriptors of the process table answer then. The read-only attribute of Windows
// is a file without any write bit.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ZFileSystem.h"

namespace {

QByteArray Native(const QString& Path) { return QFile::encodeName(Path); }

TZOsError MakeError(const char* Call, const QString& Path, int Code, bool Sharing = false) {
  TZOsError Error;
  Error.Call = QString::fromLatin1(Call);
  Error.Path = Path;
  Error.Code = Code;
  Error.SharingViolation = Sharing;
  return Error;
}

void Set(TZOsError* Out, const TZOsError& Error) {
  if (Out) *Out = Error;
}

bool NoWriteBit(const struct stat& St) { return (St.st_mode & 0222) == 0; }

// The "flags:" line of /proc/<pid>/fdinfo/<fd> (octal open flags) asks for writing.
// A descriptor whose flags cannot be read counts as a writer.
bool OpenForWriting(int Proc, const std::string& Process, const char* Fd) {
  const int Info = ::openat(Proc, (Process + "/fdinfo/" + Fd).c_str(), O_RDONLY | O_CLOEXEC);
  if (Info < 0) return true;
  char Text[256];
  const ssize_t Got = ::read(Info, Text, sizeof Text - 1);
  ::close(Info);
  if (Got <= 0) return true;
  Text[Got] = 0;
  const char* Flags = std::strstr(Text, "flags:");
  if (!Flags) return true;
  const unsigned long Bits = std::strtoul(Flags + 6, nullptr, 8);
  return (Bits & O_ACCMODE) != O_RDONLY;
}

class TZPosixFile final : public TZFileHandle {
 public:
  TZPosixFile(int Fd, QString Path) : FFd(Fd), FPath(std::move(Path)) {}
  ~TZPosixFile() override {
    if (FFd >= 0) ::close(FFd);
  }

  qint64 Read(char* Buffer, qint64 Size) override {
    for (;;) {
      const ssize_t Got = ::read(FFd, Buffer, static_cast<size_t>(Size));
      if (Got >= 0) return Got;
      if (errno != EINTR) return Fail("read");
    }
  }

  bool Write(const char* Data, qint64 Size) override {
    while (Size > 0) {
      const ssize_t Put = ::write(FFd, Data, static_cast<size_t>(Size));
      if (Put < 0) {
        if (errno == EINTR) continue;
        return Fail("write") == 0;
      }
      Data += Put;
      Size -= Put;
    }
    return true;
  }

  qint64 Size() override {
    struct stat St;
    if (::fstat(FFd, &St) != 0) return Fail("fstat");
    return St.st_size;
  }

  bool Flush() override { return ::fsync(FFd) == 0 || Fail("fsync") == 0; }

  bool Close() override {
    const int Fd = FFd;
    FFd = -1;
    return Fd < 0 || ::close(Fd) == 0 || Fail("close") == 0;
  }

 private:
  qint64 Fail(const char* Call) {
    FError = MakeError(Call, FPath, errno);
    return -1;
  }

  int FFd;
  QString FPath;
};

// Whether a descriptor listed in the process table holds the file of File's device
// and inode; with WritersOnly, one open for writing. Each process's descriptors are
// the links of /proc/<pid>/fd, and their flags the "flags:" line of
// /proc/<pid>/fdinfo/<fd>. Only the processes that this one may inspect are seen:
// all of them for root, else the caller's own (whose programs are the ones that can
// hold a file of the caller's game). The cost is one stat per descriptor of each
// process seen (see bench/fileuse).
bool HeldInProcessTable(const struct stat& File, bool WritersOnly) {
  DIR* Proc = ::opendir("/proc");
  if (!Proc) return false;
  bool Held = false;
  while (!Held) {
    const dirent* Process = ::readdir(Proc);
    if (!Process) break;
    if (Process->d_name[0] < '1' || Process->d_name[0] > '9') continue;  // not a process
    const std::string Base = std::string(Process->d_name);
    const int Fds =
        ::openat(::dirfd(Proc), (Base + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fds < 0) continue;  // another user's process, or one that just ended
    DIR* List = ::fdopendir(Fds);
    if (!List) {
      ::close(Fds);
      continue;
    }
    while (const dirent* Fd = ::readdir(List)) {
      if (Fd->d_name[0] == '.') continue;
      struct stat Target;
      if (::fstatat(Fds, Fd->d_name, &Target, 0) != 0 || !S_ISREG(Target.st_mode) ||
          Target.st_dev != File.st_dev || Target.st_ino != File.st_ino)
        continue;
      if (!WritersOnly || OpenForWriting(::dirfd(Proc), Base, Fd->d_name)) {
        Held = true;
        break;
      }
    }
    ::closedir(List);
  }
  ::closedir(Proc);
  return Held;
}

// Where a call acts: a folder's descriptor and a name in it. Outside a confinement, the
// current folder and the whole path, whose links are followed as ever. Beneath the open
// confinement's root, the descriptor of the entry's folder, reached from the root one
// name at a time with O_NOFOLLOW, and the entry's own name, which the calls do not
// follow either (O_NOFOLLOW, AT_SYMLINK_NOFOLLOW): a link put in place of a folder
// between the checks and the call is not followed.
class TZAt {
 public:
  explicit TZAt(const QString& Path) : FPath(Path) {
    bool Escapes = false;
    const std::optional<TZConfinedPath> Confined = ConfinedPathOf(Path, &Escapes);
    if (Escapes) {
      FFailure = MakeError("open", Path, EACCES);
      return;
    }
    if (!Confined) {
      FName = Native(Path);
      return;
    }
    FConfined = true;
    FDir = ::open(Native(Confined->Root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (FDir < 0) {
      FFailure = MakeError("open", Confined->Root, errno);
      return;
    }
    struct stat Root;
    if (::geteuid() == 0 && ::fstat(FDir, &Root) == 0) {
      FOwner = Root.st_uid;
      FGroup = Root.st_gid;
    }
    QString Reached = Confined->Root;
    for (qsizetype I = 0; I + 1 < Confined->Names.size(); ++I) {
      const QByteArray Name = Native(Confined->Names[I]);
      Reached += Confined->Names[I];
      const int Next =
          ::openat(FDir, Name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (Next < 0) {
        const int Code = errno;
        FFailure =
            IsLink(FDir, Name) ? LinkRefused("open", Reached) : MakeError("open", Path, Code);
        FLinkOnTheWay = FFailure.Link;
        ::close(FDir);
        FDir = -1;
        return;
      }
      ::close(FDir);
      FDir = Next;
      Reached += QLatin1Char('/');
    }
    FName = Native(Confined->Names.last());
  }
  ~TZAt() {
    if (FDir >= 0) ::close(FDir);
  }
  TZAt(const TZAt&) = delete;
  TZAt& operator=(const TZAt&) = delete;

  // False when the entry's folder could not be reached: Failure() says why.
  bool Ok() const { return FConfined ? FDir >= 0 : true; }
  const TZOsError& Failure() const { return FFailure; }
  bool LinkOnTheWay() const { return FLinkOnTheWay; }
  int Dir() const { return FConfined ? FDir : AT_FDCWD; }
  const char* Name() const { return FName.constData(); }
  const QString& Path() const { return FPath; }
  bool Confined() const { return FConfined; }
  // The flags that keep a call from following the entry's own name.
  int NoFollowAt() const { return FConfined ? AT_SYMLINK_NOFOLLOW : 0; }
  int NoFollowOpen() const { return FConfined ? O_NOFOLLOW : 0; }

  bool Stat(struct stat* St) const { return ::fstatat(Dir(), Name(), St, NoFollowAt()) == 0; }
  bool StatNoFollow(struct stat* St) const {
    return ::fstatat(Dir(), Name(), St, AT_SYMLINK_NOFOLLOW) == 0;
  }
  // Beneath a confinement: the entry itself is a link, which no call may act on.
  bool EntryIsLink() const {
    struct stat St;
    return FConfined && StatNoFollow(&St) && S_ISLNK(St.st_mode);
  }

  // As the administrator beneath a confinement, gives what a call just made (an open
  // descriptor, or the entry's name when Fd is -1) to the owner of the root; false with
  // errno set when that fails. Elsewhere nothing to do.
  bool GiveToRootOwner(int Fd) const {
    if (FOwner == static_cast<uid_t>(-1)) return true;
    if (Fd >= 0) return ::fchown(Fd, FOwner, FGroup) == 0;
    return ::fchownat(FDir, Name(), FOwner, FGroup, AT_SYMLINK_NOFOLLOW) == 0;
  }

  static bool IsLink(int Dir, const QByteArray& Name) {
    struct stat St;
    return ::fstatat(Dir, Name.constData(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(St.st_mode);
  }

 private:
  QString FPath;
  QByteArray FName;
  int FDir = -1;
  bool FConfined = false;
  bool FLinkOnTheWay = false;
  uid_t FOwner = static_cast<uid_t>(-1);  // the root's owner, when running as root beneath it
  gid_t FGroup = static_cast<gid_t>(-1);  // and its group
  TZOsError FFailure;
};

// Opens a regular file without blocking (a FIFO or a device swapped in since a check
// cannot hold the call) and judges the type on the descriptor itself: -1 with errno set
// when the name is no regular file (EISDIR for a folder, EINVAL for anything else). The
// descriptor is made blocking again for the reads and writes. Same, when given, is the
// file that a check looked at: another file in its place since then fails as busy.
int OpenRegular(const TZAt& At, int Flags, mode_t Mode, const struct stat* Same = nullptr) {
  const int Fd = ::openat(At.Dir(), At.Name(),
                          Flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | At.NoFollowOpen(), Mode);
  if (Fd < 0) return -1;
  struct stat St;
  int Code = 0;
  if (::fstat(Fd, &St) != 0)
    Code = errno;
  else if (!S_ISREG(St.st_mode))
    Code = S_ISDIR(St.st_mode) ? EISDIR : EINVAL;
  else if (Same && (St.st_dev != Same->st_dev || St.st_ino != Same->st_ino))
    Code = EBUSY;
  else if (const int FdFlags = ::fcntl(Fd, F_GETFL); FdFlags < 0 ||
                                                     ::fcntl(Fd, F_SETFL, FdFlags & ~O_NONBLOCK) != 0)
    Code = errno;
  if (Code == 0) return Fd;
  ::close(Fd);
  errno = Code;
  return -1;
}

// Asks the kernel whether others hold the file in a way Share does not allow: a
// lease probe, and where the kernel refuses the lease (a file that the caller does
// not own, a file system without leases), the process table.
bool OthersConflict(const TZAt& At, TZShare Share) {
  if (Share == TZShare::Write || Share == TZShare::ReadWrite) return false;
  const int Probe = ::openat(At.Dir(), At.Name(),
                             O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | At.NoFollowOpen());
  if (Probe < 0) return errno == EWOULDBLOCK;  // someone else holds a lease on it
  const int Lease = Share == TZShare::None ? F_WRLCK : F_RDLCK;
  bool Conflict = false;
  bool Answered = true;
  if (::fcntl(Probe, F_SETLEASE, Lease) == 0) {
    ::fcntl(Probe, F_SETLEASE, F_UNLCK);
  } else {
    Conflict = errno == EAGAIN || errno == EBUSY;
    Answered = Conflict;
  }
  struct stat File;
  Answered = Answered || ::fstat(Probe, &File) != 0;
  ::close(Probe);  // before the look at the process table, where it would count
  if (!Answered) Conflict = HeldInProcessTable(File, Share == TZShare::Read);
  return Conflict;
}

// Codes of a file system that has no such operation (FUSE drivers of FAT32 and exFAT,
// network shares): the call is not refused for this file, it cannot be done at all.
bool NotImplemented(int Code) {
  return Code == ENOSYS || Code == EOPNOTSUPP || Code == ENOTSUP || Code == EINVAL;
}

// A whole-file lock (flock): held by the open file description, so a second lock of
// the same process conflicts too, and released by the kernel with the last descriptor.
class TZPosixLock final : public TZFileLock {
 public:
  TZPosixLock(int Fd, int Dir, QByteArray Name, QString Path)
      : FFd(Fd), FDir(Dir), FName(std::move(Name)), FPath(std::move(Path)) {}
  ~TZPosixLock() override {
    ::close(FFd);
    if (FDir >= 0) ::close(FDir);
  }
  bool RemoveFile(TZOsError* Error) override {
    if (::unlinkat(FDir >= 0 ? FDir : AT_FDCWD, FName.constData(), 0) == 0) return true;
    Set(Error, MakeError("unlink", FPath, errno));
    return false;
  }

 private:
  int FFd;
  int FDir;  // the lock file's folder beneath a confinement, else -1 (FName is the path)
  QByteArray FName;
  QString FPath;
};

class TZPosixFileSystem final : public TZFileSystem {
 public:
  TZPosixFileSystem() {
    // A lease holder is sent SIGIO when another process opens the file; the probes
    // hold leases for an instant only, so the signal is of no use to the program.
    std::signal(SIGIO, SIG_IGN);
  }

  bool FileExists(const QString& Path) override {
    struct stat St;
    if (Path.isEmpty()) return false;
    const TZAt At(Path);
    return At.Ok() && At.Stat(&St) && S_ISREG(St.st_mode);
  }

  bool DirExists(const QString& Path) override {
    struct stat St;
    if (Path.isEmpty()) return false;
    const TZAt At(Path);
    return At.Ok() && At.Stat(&St) && S_ISDIR(St.st_mode);
  }

  TZNameKind NameKind(const QString& Path) override {
    if (Path.isEmpty()) return TZNameKind::None;
    const TZAt At(Path);
    if (!At.Ok()) return At.LinkOnTheWay() ? TZNameKind::Link : TZNameKind::None;
    struct stat St;
    if (!At.StatNoFollow(&St)) return TZNameKind::None;
    if (S_ISREG(St.st_mode)) return TZNameKind::File;
    if (S_ISDIR(St.st_mode)) return TZNameKind::Folder;
    if (S_ISLNK(St.st_mode)) return TZNameKind::Link;
    return TZNameKind::Other;
  }

  std::unique_ptr<TZFileHandle> Open(const QString& Path, TZAccess Access, TZShare Share,
                                     TZOsError* Error) override {
    const TZAt At(Path);
    if (!At.Ok()) return Fail(Error, At.Failure());
    struct stat St;
    if (!At.Stat(&St)) return Fail(Error, "open", Path, errno);
    if (S_ISLNK(St.st_mode)) return Fail(Error, LinkRefused("open", Path));
    if (!S_ISREG(St.st_mode))
      return Fail(Error, "open", Path, S_ISDIR(St.st_mode) ? EISDIR : EINVAL);
    if (Access != TZAccess::Read && NoWriteBit(St)) return Fail(Error, "open", Path, EACCES);
    if (OthersConflict(At, Share)) {
      Set(Error, MakeError("open", Path, EBUSY, true));
      return nullptr;
    }
    const int Flags = Access == TZAccess::Read    ? O_RDONLY
                      : Access == TZAccess::Write ? O_WRONLY
                                                  : O_RDWR;
    const int Fd = OpenRegular(At, Flags, 0, &St);
    if (Fd < 0) {
      if (errno == ELOOP && At.EntryIsLink()) return Fail(Error, LinkRefused("open", Path));
      return Fail(Error, "open", Path, errno);
    }
    return std::make_unique<TZPosixFile>(Fd, Path);
  }

  std::unique_ptr<TZFileHandle> Create(const QString& Path, TZCreate How,
                                       TZOsError* Error) override {
    const TZAt At(Path);
    if (!At.Ok()) return Fail(Error, At.Failure());
    if (At.EntryIsLink()) return Fail(Error, LinkRefused("create", Path));
    struct stat St;
    if (How == TZCreate::Replace && At.Stat(&St) && NoWriteBit(St))
      return Fail(Error, "create", Path, EACCES);
    const int Flags = O_RDWR | O_CREAT | (How == TZCreate::NewOnly ? O_EXCL : O_TRUNC);
    const int Fd = OpenRegular(At, Flags, 0666);
    if (Fd < 0) {
      if (errno == ELOOP && At.EntryIsLink()) return Fail(Error, LinkRefused("create", Path));
      return Fail(Error, "create", Path, errno);
    }
    if (!At.GiveToRootOwner(Fd)) {
      const int Code = errno;
      ::close(Fd);
      return Fail(Error, "chown", Path, Code);
    }
    return std::make_unique<TZPosixFile>(Fd, Path);
  }

  bool Remove(const QString& Path, TZOsError* Error) override {
    const TZAt At(Path);
    if (!At.Ok()) return Refuse(Error, At.Failure());
    struct stat St;
    if (At.StatNoFollow(&St)) {
      if (At.Confined() && S_ISLNK(St.st_mode)) return Refuse(Error, LinkRefused("unlink", Path));
      if (S_ISREG(St.st_mode) && NoWriteBit(St)) return Refuse(Error, "unlink", Path, EACCES);
    }
    if (::unlinkat(At.Dir(), At.Name(), 0) == 0) return true;
    return Refuse(Error, "unlink", Path, errno);
  }

  bool Rename(const QString& From, const QString& To, bool Replace, TZOsError* Error) override {
    const TZAt Source(From);
    const TZAt Target(To);
    if (!Source.Ok()) return Refuse(Error, Source.Failure());
    if (!Target.Ok()) return Refuse(Error, Target.Failure());
    if (Source.EntryIsLink()) return Refuse(Error, LinkRefused("rename", From));
    // renameat replaces a link at the target's name itself, never what it names: an undo
    // puts the file back over a link that another program put in its place.
    if (!Replace && Target.EntryIsLink()) return Refuse(Error, LinkRefused("rename", To));
    if (Replace) {
      struct stat St;
      if (Target.StatNoFollow(&St) && S_ISREG(St.st_mode) && NoWriteBit(St))
        return Refuse(Error, "rename", To, EACCES);
      if (::renameat(Source.Dir(), Source.Name(), Target.Dir(), Target.Name()) == 0) return true;
      return Refuse(Error, "rename", To, errno);
    }
    if (::renameat2(Source.Dir(), Source.Name(), Target.Dir(), Target.Name(), RENAME_NOREPLACE) ==
        0)
      return true;
    if (!NotImplemented(errno)) return Refuse(Error, "rename", To, errno);
    // File systems without RENAME_NOREPLACE: a hard link fails when the name exists.
    if (::linkat(Source.Dir(), Source.Name(), Target.Dir(), Target.Name(), 0) == 0) {
      ::unlinkat(Source.Dir(), Source.Name(), 0);
      return true;
    }
    if (errno == EEXIST || !(NotImplemented(errno) || errno == EPERM || errno == EMLINK))
      return Refuse(Error, "rename", To, errno);
    // Nor hard links (FAT32, exFAT): the name is looked at first. Only the program's
    // own files are renamed so, in its own folder, where nobody else makes names.
    struct stat St;
    if (Target.StatNoFollow(&St)) return Refuse(Error, "rename", To, EEXIST);
    if (::renameat(Source.Dir(), Source.Name(), Target.Dir(), Target.Name()) == 0) return true;
    return Refuse(Error, "rename", To, errno);
  }

  bool IsReadOnly(const QString& Path) override {
    struct stat St;
    const TZAt At(Path);
    return At.Ok() && At.Stat(&St) && !S_ISLNK(St.st_mode) && NoWriteBit(St);
  }

  bool CopyPermissions(const QString& From, const QString& To, TZOsError* Error) override {
    const TZAt Source(From);
    const TZAt Target(To);
    if (!Source.Ok()) return Refuse(Error, Source.Failure());
    if (!Target.Ok()) return Refuse(Error, Target.Failure());
    struct stat St;
    if (!Source.Stat(&St)) return Refuse(Error, "stat", From, errno);
    if (S_ISLNK(St.st_mode)) return Refuse(Error, LinkRefused("stat", From));
    int Result = 0;
    if (Target.Confined()) {
      // fchmodat cannot refuse to follow a link: the file is opened without following.
      const int Fd = ::openat(Target.Dir(), Target.Name(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (Fd < 0)
        return Refuse(
            Error, Target.EntryIsLink() ? LinkRefused("chmod", To) : MakeError("chmod", To, errno));
      Result = ::fchmod(Fd, St.st_mode & 07777);
      const int Code = errno;
      ::close(Fd);
      errno = Code;
    } else {
      Result = ::chmod(Target.Name(), St.st_mode & 07777);
    }
    // A file system that keeps no permissions (FAT32, exFAT through FUSE) refuses or
    // lacks chmod: the file keeps what that file system gives every file. The target
    // is a file that the program has just made, so EPERM is no refusal of its owner.
    if (Result == 0 || NotImplemented(errno) || errno == EPERM) return true;
    return Refuse(Error, "chmod", To, errno);
  }

  bool SyncFolder(const QString& Folder, TZOsError* Error) override {
    const QString Path = Folder.isEmpty() ? QStringLiteral(".") : Folder;
    const TZAt At(Path);
    if (!At.Ok()) return Refuse(Error, At.Failure());
    const int Fd =
        ::openat(At.Dir(), At.Name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | At.NoFollowOpen());
    if (Fd < 0)
      return Refuse(Error,
                    At.EntryIsLink() ? LinkRefused("open", Path) : MakeError("open", Path, errno));
    const bool Ok = ::fsync(Fd) == 0 || errno == EINVAL;  // some file systems refuse it
    const int Code = errno;
    ::close(Fd);
    return Ok || Refuse(Error, "fsync", Path, Code);
  }

  bool HardLink(const QString& From, const QString& To, TZOsError* Error) override {
    const TZAt Source(From);
    const TZAt Target(To);
    if (!Source.Ok()) return Refuse(Error, Source.Failure());
    if (!Target.Ok()) return Refuse(Error, Target.Failure());
    // linkat would give the link itself a second name, not the file it points to.
    if (Source.EntryIsLink()) return Refuse(Error, LinkRefused("link", From));
    if (::linkat(Source.Dir(), Source.Name(), Target.Dir(), Target.Name(), 0) == 0) return true;
    return Refuse(Error, "link", To, errno);
  }

  bool MakeFolder(const QString& Path, TZOsError* Error) override {
    const TZAt At(Path);
    if (!At.Ok()) return Refuse(Error, At.Failure());
    if (::mkdirat(At.Dir(), At.Name(), 0777) != 0) return Refuse(Error, "mkdir", Path, errno);
    if (At.GiveToRootOwner(-1)) return true;
    const int Code = errno;
    ::unlinkat(At.Dir(), At.Name(), AT_REMOVEDIR);
    return Refuse(Error, "chown", Path, Code);
  }

  bool RemoveFolder(const QString& Path, TZOsError* Error) override {
    const TZAt At(Path);
    if (!At.Ok()) return Refuse(Error, At.Failure());
    if (At.EntryIsLink()) return Refuse(Error, LinkRefused("rmdir", Path));
    if (::unlinkat(At.Dir(), At.Name(), AT_REMOVEDIR) == 0) return true;
    return Refuse(Error, "rmdir", Path, errno);
  }

  qint64 FreeSpace(const QString& Folder, TZOsError* Error) override {
    struct statvfs Vfs;
    if (::statvfs(Native(Folder).constData(), &Vfs) != 0) {
      Refuse(Error, "statvfs", Folder, errno);
      return -1;
    }
    // A volume of no size does not tell (fusefat, for FAT32 through FUSE, says so).
    if (Vfs.f_blocks == 0) {
      Refuse(Error, "statvfs", Folder, ENOSYS);
      return -1;
    }
    return qint64(Vfs.f_bavail) * qint64(Vfs.f_frsize);
  }

  qint64 VolumeOf(const QString& Path, TZOsError* Error) override {
    const TZAt At(Path);
    if (!At.Ok()) {
      Refuse(Error, At.Failure());
      return -1;
    }
    struct stat St;
    if (!At.StatNoFollow(&St)) {
      Refuse(Error, "stat", Path, errno);
      return -1;
    }
    return static_cast<qint64>(St.st_dev);
  }

  bool ListFolder(const QString& Folder, QStringList* Names, TZOsError* Error) override {
    const TZAt At(Folder);
    if (!At.Ok()) return Refuse(Error, At.Failure());
    const int Fd =
        ::openat(At.Dir(), At.Name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | At.NoFollowOpen());
    if (Fd < 0)
      return Refuse(Error, At.EntryIsLink() ? LinkRefused("opendir", Folder)
                                            : MakeError("opendir", Folder, errno));
    DIR* Dir = ::fdopendir(Fd);
    if (!Dir) {
      const int Code = errno;
      ::close(Fd);
      return Refuse(Error, "opendir", Folder, Code);
    }
    QStringList Found;
    errno = 0;
    while (const dirent* Entry = ::readdir(Dir)) {
      const QByteArray Name(Entry->d_name);
      if (Name != "." && Name != "..") Found << QFile::decodeName(Name);
      errno = 0;
    }
    const int Code = errno;
    ::closedir(Dir);
    if (Code != 0) return Refuse(Error, "readdir", Folder, Code);
    if (Names) *Names = Found;
    return true;
  }

  std::unique_ptr<TZFileLock> LockFile(const QString& Path, bool Create,
                                       TZOsError* Error) override {
    // A lock file removed by its holder between our open and our lock is no lock: each
    // lock taken is checked against the name, and taken again on the new file.
    for (int Attempt = 0; Attempt < 64; ++Attempt) {
      const TZAt At(Path);
      if (!At.Ok()) return Fail(Error, At.Failure());
      if (At.EntryIsLink()) return Fail(Error, LinkRefused("open", Path));
      // Reading is enough for flock, and works on a read-only volume too.
      const int Fd = ::openat(
          At.Dir(), At.Name(),
          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | At.NoFollowOpen() | (Create ? O_CREAT : 0),
          0666);
      if (Fd < 0) return Fail(Error, "open", Path, errno);
      struct stat Held, Named;
      if (::fstat(Fd, &Held) != 0 || !S_ISREG(Held.st_mode)) {
        ::close(Fd);
        return Fail(Error, "open", Path, EINVAL);
      }
      if (Create && !At.GiveToRootOwner(Fd)) {
        const int Code = errno;
        ::close(Fd);
        return Fail(Error, "chown", Path, Code);
      }
      if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        const int Code = errno;
        ::close(Fd);
        if (Code == EWOULDBLOCK) {
          Set(Error, MakeError("flock", Path, EBUSY, true));
          return nullptr;
        }
        return Fail(Error, "flock", Path, Code);
      }
      if (At.StatNoFollow(&Named) && Held.st_dev == Named.st_dev && Held.st_ino == Named.st_ino) {
        const int Dir = At.Confined() ? ::dup(At.Dir()) : -1;
        return std::make_unique<TZPosixLock>(Fd, Dir, QByteArray(At.Name()), Path);
      }
      ::close(Fd);
      if (!Create) return Fail(Error, "open", Path, ENOENT);
    }
    return Fail(Error, "flock", Path, EBUSY);
  }

 private:
  // Records the failure and returns nullptr, so callers can "return Fail(...)".
  static std::nullptr_t Fail(TZOsError* Error, const char* Call, const QString& Path, int Code) {
    Set(Error, MakeError(Call, Path, Code));
    return nullptr;
  }
  static std::nullptr_t Fail(TZOsError* Error, const TZOsError& Failure) {
    Set(Error, Failure);
    return nullptr;
  }
  static bool Refuse(TZOsError* Error, const char* Call, const QString& Path, int Code) {
    Set(Error, MakeError(Call, Path, Code));
    return false;
  }
  static bool Refuse(TZOsError* Error, const TZOsError& Failure) {
    Set(Error, Failure);
    return false;
  }
};

}  // namespace

TZFileSystem& NativeFileSystem() {
  static TZPosixFileSystem Native;
  return Native;
}
