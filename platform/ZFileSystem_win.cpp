// Windows file system: CreateFileW with real sharing modes, MoveFileExW for the
// one-step replace, FlushFileBuffers for durability (of files, and of folders through
// their handles).
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <QDir>
#include <optional>

#include "platform/ZFileSystem.h"

// Beyond MAX_PATH (260, less 12 for a file name in a new folder) the W calls take a
// path only in its "\\?\" form, which Windows passes on as it is: no relative
// parts, no "." or "..", backslashes only. Shorter paths keep the plain form.
QString WinApiPath(const QString& Path) {
  constexpr qsizetype KPlainLimit = MAX_PATH - 12;
  QString Result = QDir::toNativeSeparators(Path);
  if (Result.size() < KPlainLimit || Result.startsWith(QLatin1String("\\\\?\\"))) return Result;
  Result = QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(Path)));
  if (Result.startsWith(QLatin1String("\\\\")))  // \\server\share\...
    return QStringLiteral("\\\\?\\UNC\\") + Result.mid(2);
  return QStringLiteral("\\\\?\\") + Result;
}

namespace {

std::wstring Native(const QString& Path) { return WinApiPath(Path).toStdWString(); }

TZOsError MakeError(const char* Call, const QString& Path, DWORD Code) {
  TZOsError Error;
  Error.Call = QString::fromLatin1(Call);
  Error.Path = Path;
  Error.Code = static_cast<int>(Code);
  Error.SharingViolation = Code == ERROR_SHARING_VIOLATION || Code == ERROR_LOCK_VIOLATION;
  return Error;
}

DWORD Attributes(const QString& Path) { return GetFileAttributesW(Native(Path).c_str()); }

// Beneath an open confinement, the refusal of a call on Path when a name from the
// root down to Path (Path's own included) is a reparse point: a symbolic link, a
// junction, a mount point. Checked name by name before the call.
std::optional<TZOsError> Refusal(const char* Call, const QString& Path) {
  bool Escapes = false;
  const std::optional<TZConfinedPath> Confined = ConfinedPathOf(Path, &Escapes);
  if (Escapes) return MakeError(Call, Path, ERROR_ACCESS_DENIED);
  if (!Confined) return std::nullopt;
  QString Reached = QDir::toNativeSeparators(Confined->Root);
  for (const QString& Name : Confined->Names) {
    Reached += Name;
    const DWORD A = Attributes(Reached);
    if (A == INVALID_FILE_ATTRIBUTES) return std::nullopt;  // the call itself tells
    if (A & FILE_ATTRIBUTE_REPARSE_POINT) return LinkRefused(Call, Reached);
    Reached += u'\\';
  }
  return std::nullopt;
}

// The flag that opens a reparse point itself rather than what it points to.
DWORD NoFollowFlag(const QString& Path) {
  return ConfinedPathOf(Path, nullptr) ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
}

// Error codes of a folder flush that the file system does not offer.
bool FlushNotOffered(DWORD Code) {
  return Code == ERROR_INVALID_FUNCTION || Code == ERROR_NOT_SUPPORTED ||
         Code == ERROR_INVALID_PARAMETER;
}

// The lock: the file opened with no sharing at all, so that nobody else can open it
// while it is held; made with FILE_FLAG_DELETE_ON_CLOSE, so that it goes when the lock
// ends, also when the process dies.
class TZWinLock final : public TZFileLock {
 public:
  explicit TZWinLock(HANDLE Handle) : FHandle(Handle) {}
  ~TZWinLock() override { CloseHandle(FHandle); }
  bool RemoveFile(TZOsError*) override { return true; }  // at the close

 private:
  HANDLE FHandle;
};

class TZWinFile final : public TZFileHandle {
 public:
  TZWinFile(HANDLE Handle, QString Path) : FHandle(Handle), FPath(std::move(Path)) {}
  ~TZWinFile() override {
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
  }

  qint64 Read(char* Buffer, qint64 Size) override {
    DWORD Got = 0;
    const DWORD Want = static_cast<DWORD>(std::min<qint64>(Size, 1 << 30));
    if (!ReadFile(FHandle, Buffer, Want, &Got, nullptr)) return Fail("ReadFile");
    return Got;
  }

  bool Write(const char* Data, qint64 Size) override {
    while (Size > 0) {
      DWORD Put = 0;
      const DWORD Want = static_cast<DWORD>(std::min<qint64>(Size, 1 << 30));
      if (!WriteFile(FHandle, Data, Want, &Put, nullptr)) return Fail("WriteFile") == 0;
      Data += Put;
      Size -= Put;
    }
    return true;
  }

  qint64 Size() override {
    LARGE_INTEGER Value;
    if (!GetFileSizeEx(FHandle, &Value)) return Fail("GetFileSizeEx");
    return Value.QuadPart;
  }

  bool Flush() override { return FlushFileBuffers(FHandle) || Fail("FlushFileBuffers") == 0; }

  bool Close() override {
    const HANDLE Handle = FHandle;
    FHandle = INVALID_HANDLE_VALUE;
    return Handle == INVALID_HANDLE_VALUE || CloseHandle(Handle) || Fail("CloseHandle") == 0;
  }

 private:
  qint64 Fail(const char* Call) {
    FError = MakeError(Call, FPath, GetLastError());
    return -1;
  }

  HANDLE FHandle;
  QString FPath;
};

DWORD ShareFlags(TZShare Share) {
  switch (Share) {
    case TZShare::None: return 0;
    case TZShare::Read: return FILE_SHARE_READ;
    case TZShare::Write: return FILE_SHARE_WRITE;
    case TZShare::ReadWrite: return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
  return 0;
}

DWORD AccessFlags(TZAccess Access) {
  switch (Access) {
    case TZAccess::Read: return GENERIC_READ;
    case TZAccess::Write: return GENERIC_WRITE;
    case TZAccess::ReadWrite: return GENERIC_READ | GENERIC_WRITE;
  }
  return 0;
}

class TZWinFileSystem final : public TZFileSystem {
 public:
  bool FileExists(const QString& Path) override {
    const DWORD A = Attributes(Path);
    return !Path.isEmpty() && A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY) &&
           !Refusal("", Path);
  }

  bool DirExists(const QString& Path) override {
    const DWORD A = Attributes(Path);
    return !Path.isEmpty() && A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY) &&
           !Refusal("", Path);
  }

  TZNameKind NameKind(const QString& Path) override {
    if (Path.isEmpty()) return TZNameKind::None;
    if (const auto Refused = Refusal("", Path); Refused && Refused->Link) return TZNameKind::Link;
    const DWORD A = Attributes(Path);
    if (A == INVALID_FILE_ATTRIBUTES) return TZNameKind::None;
    if (A & FILE_ATTRIBUTE_REPARSE_POINT) return TZNameKind::Link;
    if (A & FILE_ATTRIBUTE_DIRECTORY) return TZNameKind::Folder;
    if (A & FILE_ATTRIBUTE_DEVICE) return TZNameKind::Other;
    return TZNameKind::File;
  }

  std::unique_ptr<TZFileHandle> Open(const QString& Path, TZAccess Access, TZShare Share,
                                     TZOsError* Error) override {
    if (const auto Refused = Refusal("CreateFileW", Path)) return Fail(Error, *Refused);
    const HANDLE Handle =
        CreateFileW(Native(Path).c_str(), AccessFlags(Access), ShareFlags(Share), nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | NoFollowFlag(Path), nullptr);
    if (Handle == INVALID_HANDLE_VALUE) return Fail(Error, "CreateFileW", Path);
    return std::make_unique<TZWinFile>(Handle, Path);
  }

  std::unique_ptr<TZFileHandle> Create(const QString& Path, TZCreate How,
                                       TZOsError* Error) override {
    if (const auto Refused = Refusal("CreateFileW", Path)) return Fail(Error, *Refused);
    const HANDLE Handle =
        CreateFileW(Native(Path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    How == TZCreate::NewOnly ? CREATE_NEW : CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | NoFollowFlag(Path), nullptr);
    if (Handle == INVALID_HANDLE_VALUE) return Fail(Error, "CreateFileW", Path);
    return std::make_unique<TZWinFile>(Handle, Path);
  }

  bool Remove(const QString& Path, TZOsError* Error) override {
    if (const auto Refused = Refusal("DeleteFileW", Path)) return Refuse(Error, *Refused);
    return DeleteFileW(Native(Path).c_str()) || Refuse(Error, "DeleteFileW", Path);
  }

  bool Rename(const QString& From, const QString& To, bool Replace, TZOsError* Error) override {
    if (const auto Refused = Refusal("MoveFileExW", From)) return Refuse(Error, *Refused);
    if (const auto Refused = Refusal("MoveFileExW", To)) return Refuse(Error, *Refused);
    // Windows refuses to replace a read-only file; Wine replaces it. Refuse it here, so
    // that both behave alike.
    if (Replace && IsReadOnly(To)) {
      if (Error) *Error = MakeError("MoveFileExW", To, ERROR_ACCESS_DENIED);
      return false;
    }
    const DWORD Flags = MOVEFILE_WRITE_THROUGH | (Replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW(Native(From).c_str(), Native(To).c_str(), Flags) ||
           Refuse(Error, "MoveFileExW", To);
  }

  bool IsReadOnly(const QString& Path) override {
    const DWORD A = Attributes(Path);
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_READONLY);
  }

  bool CopyPermissions(const QString& From, const QString& To, TZOsError* Error) override {
    if (const auto Refused = Refusal("GetFileAttributesW", From)) return Refuse(Error, *Refused);
    if (const auto Refused = Refusal("SetFileAttributesW", To)) return Refuse(Error, *Refused);
    const DWORD A = Attributes(From);
    if (A == INVALID_FILE_ATTRIBUTES) return Refuse(Error, "GetFileAttributesW", From);
    const DWORD Keep = A & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    return SetFileAttributesW(Native(To).c_str(), Keep ? Keep : FILE_ATTRIBUTE_NORMAL) ||
           Refuse(Error, "SetFileAttributesW", To);
  }

  // The folder's own handle (FILE_FLAG_BACKUP_SEMANTICS opens a folder), flushed: the
  // creations, deletions, hard links and renames of its names reach the disk.
  bool SyncFolder(const QString& Folder, TZOsError* Error) override {
    const QString Path = Folder.isEmpty() ? QStringLiteral(".") : Folder;
    if (const auto Refused = Refusal("CreateFileW", Path)) return Refuse(Error, *Refused);
    const HANDLE Handle =
        CreateFileW(Native(Path).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | NoFollowFlag(Path), nullptr);
    if (Handle == INVALID_HANDLE_VALUE) return Refuse(Error, "CreateFileW", Path);
    const bool Ok = FlushFileBuffers(Handle);
    const DWORD Code = GetLastError();
    CloseHandle(Handle);
    if (Ok || FlushNotOffered(Code)) return true;
    if (Error) *Error = MakeError("FlushFileBuffers", Path, Code);
    return false;
  }

  bool HardLink(const QString& From, const QString& To, TZOsError* Error) override {
    if (const auto Refused = Refusal("CreateHardLinkW", From)) return Refuse(Error, *Refused);
    if (const auto Refused = Refusal("CreateHardLinkW", To)) return Refuse(Error, *Refused);
    return CreateHardLinkW(Native(To).c_str(), Native(From).c_str(), nullptr) ||
           Refuse(Error, "CreateHardLinkW", To);
  }

  bool MakeFolder(const QString& Path, TZOsError* Error) override {
    if (const auto Refused = Refusal("CreateDirectoryW", Path)) return Refuse(Error, *Refused);
    if (!CreateDirectoryW(Native(Path).c_str(), nullptr))
      return Refuse(Error, "CreateDirectoryW", Path);
    QString Name = QDir::toNativeSeparators(Path);
    while (Name.endsWith(u'\\')) Name.chop(1);
    if (Name.mid(Name.lastIndexOf(u'\\') + 1).startsWith(u'.'))
      SetFileAttributesW(Native(Path).c_str(), FILE_ATTRIBUTE_HIDDEN);  // best effort
    return true;
  }

  bool RemoveFolder(const QString& Path, TZOsError* Error) override {
    if (const auto Refused = Refusal("RemoveDirectoryW", Path)) return Refuse(Error, *Refused);
    return RemoveDirectoryW(Native(Path).c_str()) || Refuse(Error, "RemoveDirectoryW", Path);
  }

  qint64 FreeSpace(const QString& Folder, TZOsError* Error) override {
    ULARGE_INTEGER Free;
    if (!GetDiskFreeSpaceExW(Native(Folder).c_str(), &Free, nullptr, nullptr)) {
      Refuse(Error, "GetDiskFreeSpaceExW", Folder);
      return -1;
    }
    return qint64(Free.QuadPart);
  }

  // The serial number of the volume, read from a handle of the name itself (a reparse
  // point is not followed beneath a confinement).
  qint64 VolumeOf(const QString& Path, TZOsError* Error) override {
    if (const auto Refused = Refusal("CreateFileW", Path)) {
      Refuse(Error, *Refused);
      return -1;
    }
    const HANDLE Handle = CreateFileW(
        Native(Path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | NoFollowFlag(Path), nullptr);
    if (Handle == INVALID_HANDLE_VALUE) {
      Refuse(Error, "CreateFileW", Path);
      return -1;
    }
    BY_HANDLE_FILE_INFORMATION Info;
    const bool Ok = GetFileInformationByHandle(Handle, &Info);
    const DWORD Code = GetLastError();
    CloseHandle(Handle);
    if (!Ok) {
      if (Error) *Error = MakeError("GetFileInformationByHandle", Path, Code);
      return -1;
    }
    return qint64(Info.dwVolumeSerialNumber);
  }

  bool ListFolder(const QString& Folder, QStringList* Names, TZOsError* Error) override {
    if (const auto Refused = Refusal("FindFirstFileW", Folder)) return Refuse(Error, *Refused);
    QString Pattern = QDir::toNativeSeparators(Folder);
    if (!Pattern.endsWith(u'\\')) Pattern += u'\\';
    Pattern += u'*';
    WIN32_FIND_DATAW Data;
    const HANDLE Find = FindFirstFileW(Native(Pattern).c_str(), &Data);
    if (Find == INVALID_HANDLE_VALUE) return Refuse(Error, "FindFirstFileW", Folder);
    QStringList Found;
    do {
      const QString Name = QString::fromWCharArray(Data.cFileName);
      if (Name != QLatin1String(".") && Name != QLatin1String("..")) Found << Name;
    } while (FindNextFileW(Find, &Data));
    const DWORD Code = GetLastError();
    FindClose(Find);
    if (Code != ERROR_NO_MORE_FILES) {
      if (Error) *Error = MakeError("FindNextFileW", Folder, Code);
      return false;
    }
    if (Names) *Names = Found;
    return true;
  }

  std::unique_ptr<TZFileLock> LockFile(const QString& Path, bool Create,
                                       TZOsError* Error) override {
    if (const auto Refused = Refusal("CreateFileW", Path)) return Fail(Error, *Refused);
    const DWORD Flags =
        FILE_ATTRIBUTE_NORMAL | NoFollowFlag(Path) | (Create ? FILE_FLAG_DELETE_ON_CLOSE : 0);
    const HANDLE Handle =
        CreateFileW(Native(Path).c_str(), GENERIC_READ | (Create ? DELETE : 0), 0, nullptr,
                    Create ? OPEN_ALWAYS : OPEN_EXISTING, Flags, nullptr);
    if (Handle != INVALID_HANDLE_VALUE) return std::make_unique<TZWinLock>(Handle);
    const DWORD Code = GetLastError();
    // A lock file whose holder is closing it is pending deletion: refused for now.
    const bool Held = Code == ERROR_SHARING_VIOLATION ||
                      (Code == ERROR_ACCESS_DENIED && Attributes(Path) != INVALID_FILE_ATTRIBUTES);
    if (Error) {
      *Error = MakeError("CreateFileW", Path, Held ? ERROR_SHARING_VIOLATION : Code);
    }
    return nullptr;
  }

 private:
  static std::nullptr_t Fail(TZOsError* Error, const TZOsError& Failure) {
    if (Error) *Error = Failure;
    return nullptr;
  }
  static bool Refuse(TZOsError* Error, const TZOsError& Failure) {
    if (Error) *Error = Failure;
    return false;
  }
  static std::nullptr_t Fail(TZOsError* Error, const char* Call, const QString& Path) {
    if (Error) *Error = MakeError(Call, Path, GetLastError());
    return nullptr;
  }
  static bool Refuse(TZOsError* Error, const char* Call, const QString& Path) {
    if (Error) *Error = MakeError(Call, Path, GetLastError());
    return false;
  }
};

}  // namespace

TZFileSystem& NativeFileSystem() {
  static TZWinFileSystem Native;
  return Native;
}
