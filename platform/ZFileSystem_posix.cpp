// POSIX file system. Linux has no mandatory sharing modes, so "no sharing" is
// checked with a lease probe: the kernel grants a write lease only while no other
// descriptor holds the file, and a read lease only while nobody has it open for
// writing. It grants none on a file that the caller does not own (root aside); the
// descriptors of the process table answer then. The read-only attribute of Windows
// is a file without any write bit.
#include <dirent.h>
#include <fcntl.h>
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

bool StatPath(const QString& Path, struct stat* St) {
  return ::stat(Native(Path).constData(), St) == 0;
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

// Asks the kernel whether others hold the file in a way Share does not allow: a
// lease probe, and where the kernel refuses the lease (a file that the caller does
// not own, a file system without leases), the process table.
bool OthersConflict(const QByteArray& Path, TZShare Share) {
  if (Share == TZShare::Write || Share == TZShare::ReadWrite) return false;
  const int Probe = ::open(Path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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

class TZPosixFileSystem final : public TZFileSystem {
 public:
  TZPosixFileSystem() {
    // A lease holder is sent SIGIO when another process opens the file; the probes
    // hold leases for an instant only, so the signal is of no use to the program.
    std::signal(SIGIO, SIG_IGN);
  }

  bool FileExists(const QString& Path) override {
    struct stat St;
    return !Path.isEmpty() && StatPath(Path, &St) && S_ISREG(St.st_mode);
  }

  bool DirExists(const QString& Path) override {
    struct stat St;
    return !Path.isEmpty() && StatPath(Path, &St) && S_ISDIR(St.st_mode);
  }

  std::unique_ptr<TZFileHandle> Open(const QString& Path, TZAccess Access, TZShare Share,
                                     TZOsError* Error) override {
    const QByteArray Name = Native(Path);
    struct stat St;
    if (!StatPath(Path, &St)) return Fail(Error, "open", Path, errno);
    if (!S_ISREG(St.st_mode))
      return Fail(Error, "open", Path, S_ISDIR(St.st_mode) ? EISDIR : EINVAL);
    if (Access != TZAccess::Read && NoWriteBit(St)) return Fail(Error, "open", Path, EACCES);
    if (OthersConflict(Name, Share)) {
      Set(Error, MakeError("open", Path, EBUSY, true));
      return nullptr;
    }
    const int Flags = Access == TZAccess::Read    ? O_RDONLY
                      : Access == TZAccess::Write ? O_WRONLY
                                                  : O_RDWR;
    const int Fd = ::open(Name.constData(), Flags | O_CLOEXEC | O_NOCTTY);
    if (Fd < 0) return Fail(Error, "open", Path, errno);
    return std::make_unique<TZPosixFile>(Fd, Path);
  }

  std::unique_ptr<TZFileHandle> Create(const QString& Path, TZCreate How,
                                       TZOsError* Error) override {
    struct stat St;
    if (How == TZCreate::Replace && StatPath(Path, &St) && NoWriteBit(St))
      return Fail(Error, "create", Path, EACCES);
    const int Flags =
        O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | (How == TZCreate::NewOnly ? O_EXCL : O_TRUNC);
    const int Fd = ::open(Native(Path).constData(), Flags, 0666);
    if (Fd < 0) return Fail(Error, "create", Path, errno);
    return std::make_unique<TZPosixFile>(Fd, Path);
  }

  bool Remove(const QString& Path, TZOsError* Error) override {
    struct stat St;
    if (::lstat(Native(Path).constData(), &St) == 0 && S_ISREG(St.st_mode) && NoWriteBit(St))
      return Refuse(Error, "unlink", Path, EACCES);
    if (::unlink(Native(Path).constData()) == 0) return true;
    return Refuse(Error, "unlink", Path, errno);
  }

  bool Rename(const QString& From, const QString& To, bool Replace, TZOsError* Error) override {
    const QByteArray Source = Native(From), Target = Native(To);
    if (Replace) {
      struct stat St;
      if (::lstat(Target.constData(), &St) == 0 && S_ISREG(St.st_mode) && NoWriteBit(St))
        return Refuse(Error, "rename", To, EACCES);
      if (::rename(Source.constData(), Target.constData()) == 0) return true;
      return Refuse(Error, "rename", To, errno);
    }
    if (::renameat2(AT_FDCWD, Source.constData(), AT_FDCWD, Target.constData(), RENAME_NOREPLACE) ==
        0)
      return true;
    if (errno != EINVAL && errno != ENOSYS) return Refuse(Error, "rename", To, errno);
    // File systems without RENAME_NOREPLACE: a hard link fails when the name exists.
    if (::link(Source.constData(), Target.constData()) != 0)
      return Refuse(Error, "rename", To, errno);
    ::unlink(Source.constData());
    return true;
  }

  bool IsReadOnly(const QString& Path) override {
    struct stat St;
    return StatPath(Path, &St) && NoWriteBit(St);
  }

  bool CopyPermissions(const QString& From, const QString& To, TZOsError* Error) override {
    struct stat St;
    if (!StatPath(From, &St)) return Refuse(Error, "stat", From, errno);
    if (::chmod(Native(To).constData(), St.st_mode & 07777) == 0) return true;
    return Refuse(Error, "chmod", To, errno);
  }

  bool SyncFolder(const QString& Folder, TZOsError* Error) override {
    const QString Path = Folder.isEmpty() ? QStringLiteral(".") : Folder;
    const int Fd = ::open(Native(Path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) return Refuse(Error, "open", Path, errno);
    const bool Ok = ::fsync(Fd) == 0 || errno == EINVAL;  // some file systems refuse it
    const int Code = errno;
    ::close(Fd);
    return Ok || Refuse(Error, "fsync", Path, Code);
  }

  bool HardLink(const QString& From, const QString& To, TZOsError* Error) override {
    if (::link(Native(From).constData(), Native(To).constData()) == 0) return true;
    return Refuse(Error, "link", To, errno);
  }

  bool MakeFolder(const QString& Path, TZOsError* Error) override {
    if (::mkdir(Native(Path).constData(), 0777) == 0) return true;
    return Refuse(Error, "mkdir", Path, errno);
  }

  bool RemoveFolder(const QString& Path, TZOsError* Error) override {
    if (::rmdir(Native(Path).constData()) == 0) return true;
    return Refuse(Error, "rmdir", Path, errno);
  }

  qint64 FreeSpace(const QString& Folder, TZOsError* Error) override {
    struct statvfs Vfs;
    if (::statvfs(Native(Folder).constData(), &Vfs) != 0) {
      Refuse(Error, "statvfs", Folder, errno);
      return -1;
    }
    return qint64(Vfs.f_bavail) * qint64(Vfs.f_frsize);
  }

  bool ListFolder(const QString& Folder, QStringList* Names, TZOsError* Error) override {
    DIR* Dir = ::opendir(Native(Folder).constData());
    if (!Dir) return Refuse(Error, "opendir", Folder, errno);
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

 private:
  // Records the failure and returns nullptr, so callers can "return Fail(...)".
  static std::nullptr_t Fail(TZOsError* Error, const char* Call, const QString& Path, int Code) {
    Set(Error, MakeError(Call, Path, Code));
    return nullptr;
  }
  static bool Refuse(TZOsError* Error, const char* Call, const QString& Path, int Code) {
    Set(Error, MakeError(Call, Path, Code));
    return false;
  }
};

}  // namespace

TZFileSystem& NativeFileSystem() {
  static TZPosixFileSystem Native;
  return Native;
}
