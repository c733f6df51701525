// Windows file system: CreateFileW with real sharing modes, MoveFileExW for the
// one-step replace, FlushFileBuffers for durability (of files, and of folders through
// their handles).
//
// Beneath an open confinement a name checked before a call could be swapped for a
// junction before the call, so every confined call judges what it actually opened:
//   - TZWinPlace opens the entry's own folder without following a reparse point and
//     holds it without FILE_SHARE_DELETE for the whole call: Windows then refuses to
//     rename or replace it or any folder above it until the call is done;
//   - the entry is opened with FILE_FLAG_OPEN_REPARSE_POINT and its handle judged
//     (TZWinPlace::Judge) before anything is read or written through it: no reparse
//     point, and its final path the root's final path plus the names, letter case
//     ignored, which also tells that every folder on the way was the right one;
//   - a call that makes a name (a file, a folder, a link, a rename's target) judges
//     the held folder it makes it in the same way first;
//   - removals and renames act on the judged handle (SetFileInformationByHandle with
//     FileDispositionInfo and FileRenameInfo); creations, hard links and new folders
//     are made by name inside the held, judged folder.
// Under Wine, which does not refuse to rename a held folder, the judge still refuses
// a link of the host system put on the way: its final path differs.
// A failure of the checks is a refusal with TZOsError::Link set. Outside a
// confinement the calls take their paths as they are.
//
// Order of this file: paths and errors; handles and the confined place; the lock and
// the open file; the file system itself.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <QDir>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ZFileSystem.h"

// Beyond MAX_PATH (260, less 12 for a file name in a new folder) the W calls take a
// path only in its "\\?\" form, which Windows passes on as it is: no relative
// parts, no "." or "..", backslashes only. Shorter paths keep the plain form.
QString WinApiPath(const QString& Path) {
  // The limit comes to 248: a path of 247 characters stays plain, one of 248 is converted. A path
  // already in the long form is returned as it is, so converting twice does no harm.
  constexpr qsizetype KPlainLimit = MAX_PATH - 12;
  QString Result = QDir::toNativeSeparators(Path);
  if (Result.size() < KPlainLimit || Result.startsWith(QLatin1String("\\\\?\\"))) return Result;
  // The path is made absolute before it is cleaned, so that leading ".." parts are resolved
  // against the current folder. Backslashes come last because QDir works with forward slashes.
  Result = QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(Path)));
  // A share loses its two leading backslashes and gets the UNC prefix: \\serveur\jeux becomes
  // \\?\UNC\serveur\jeux.
  if (Result.startsWith(QLatin1String("\\\\")))  // \\server\share\...
    return QStringLiteral("\\\\?\\UNC\\") + Result.mid(2);
  return QStringLiteral("\\\\?\\") + Result;
}

namespace {

// Every path given to a W call in this file goes through here. The returned string is a temporary,
// so its c_str() may be used only within the same call expression.
std::wstring Native(const QString& Path) { return WinApiPath(Path).toStdWString(); }

// Path stays as the caller wrote it, without the long prefix, so that messages remain readable. A
// lock violation, which a read or write meets on a locked byte range, counts as a sharing
// violation too.
TZOsError MakeError(const char* Call, const QString& Path, DWORD Code) {
  TZOsError Error;
  Error.Call = QString::fromLatin1(Call);
  Error.Path = Path;
  Error.Code = static_cast<int>(Code);
  Error.SharingViolation = Code == ERROR_SHARING_VIOLATION || Code == ERROR_LOCK_VIOLATION;
  return Error;
}

// Returns INVALID_FILE_ATTRIBUTES on failure. That value has all bits set, so callers must compare
// against it before testing a bit, or a missing path would look like a read-only folder.
DWORD Attributes(const QString& Path) { return GetFileAttributesW(Native(Path).c_str()); }

// Beneath an open confinement, the refusal of Path when a name on the way from the root
// (Path's own included) is a reparse point, told from the names' attributes: a look
// only, which names the link once a handle's judge has refused.
std::optional<TZOsError> LinkOnTheWay(const char* Call, const QString& Path) {
  const std::optional<TZConfinedPath> Confined = ConfinedPathOf(Path, nullptr);
  if (!Confined) return std::nullopt;
  QString Reached = QDir::toNativeSeparators(Confined->Root);
  for (const QString& Name : Confined->Names) {
    Reached += Name;
    const DWORD A = Attributes(Reached);
    if (A == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    if (A & FILE_ATTRIBUTE_REPARSE_POINT) return LinkRefused(Call, Reached);
    Reached += u'\\';
  }
  return std::nullopt;
}

// A path beneath an open confinement's root that climbs out of it with "..".
bool Escapes(const QString& Path) {
  bool Escaping = false;
  ConfinedPathOf(Path, &Escaping);
  return Escaping;
}

// The tests' hook (SetWinCallHook).
std::function<void(const QString&, TZWinCallStage)>& CallHook() {
  static std::function<void(const QString&, TZWinCallStage)> Hook;
  return Hook;
}

void RunHook(const QString& Path, TZWinCallStage Stage) {
  if (CallHook()) CallHook()(Path, Stage);
}

// Path as the native API names it: "\??\C:\...", "\??\UNC\server\share\...".
QString NtPathOf(const QString& Path) {
  QString Long = WinApiPath(Path);
  if (!Long.startsWith(QLatin1String("\\\\?\\"))) {
    Long = QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(Path)));
    Long = Long.startsWith(QLatin1String("\\\\")) ? QStringLiteral("\\\\?\\UNC\\") + Long.mid(2)
                                                  : QStringLiteral("\\\\?\\") + Long;
  }
  return QStringLiteral("\\??\\") + Long.mid(4);
}

// An owned handle, closed with the object.
class TZHandle {
 public:
  TZHandle() = default;
  explicit TZHandle(HANDLE Handle) : FHandle(Handle) {}
  TZHandle(TZHandle&& Other) noexcept : FHandle(Other.Release()) {}
  TZHandle& operator=(TZHandle&& Other) noexcept {
    if (this != &Other) {
      Reset();
      FHandle = Other.Release();
    }
    return *this;
  }
  ~TZHandle() { Reset(); }
  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return FHandle; }
  HANDLE Release() { return std::exchange(FHandle, INVALID_HANDLE_VALUE); }
  void Reset() {
    if (Valid()) CloseHandle(Release());
  }

 private:
  HANDLE FHandle = INVALID_HANDLE_VALUE;
};

TZHandle OpenHandle(const QString& Path, DWORD Access, DWORD Share, DWORD Disposition,
                    DWORD Flags) {
  return TZHandle(
      CreateFileW(Native(Path).c_str(), Access, Share, nullptr, Disposition, Flags, nullptr));
}

// The path that an open handle stands for, as the system resolved it ("\\?\C:\..."),
// or empty text when the system does not tell.
QString FinalPathOf(HANDLE Handle) {
  std::vector<wchar_t> Buffer(MAX_PATH + 1);
  for (int Attempt = 0; Attempt < 4; ++Attempt) {
    const DWORD Length = GetFinalPathNameByHandleW(Handle, Buffer.data(), DWORD(Buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (Length == 0) return QString();
    if (Length < Buffer.size()) return QString::fromWCharArray(Buffer.data(), Length);
    Buffer.resize(Length + 1);
  }
  return QString();
}

// What a lock refused because a folder has its name says (MinGW's headers may lack it).
constexpr DWORD KIsFolderCode = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED

bool IsNotFound(DWORD Code) {
  return Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND || Code == ERROR_INVALID_NAME;
}

// Held folders let others read and write their entries, never rename or remove them.
constexpr DWORD KHeldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD KAllShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Opens a folder as well as a file, and a reparse point itself rather than its target.
constexpr DWORD KEntryFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// What a call does with its place. One that makes a new name in its folder (a file, a
// folder, a link, a rename's target) has that folder judged before it acts; one that
// opens the entry judges the entry, which tells for every folder above it; a query
// holds nothing.
enum class TZUse { Query, Open, Make };

// The attributes of an open handle, or INVALID_FILE_ATTRIBUTES. (FileBasicInfo costs
// one query; GetFileInformationByHandle asks the volume too, which is slow under Wine.)
DWORD AttributesOf(HANDLE Handle) {
  FILE_BASIC_INFO Info;
  return GetFileInformationByHandleEx(Handle, FileBasicInfo, &Info, sizeof Info)
             ? Info.FileAttributes
             : INVALID_FILE_ATTRIBUTES;
}

// The final path of a confinement's root, kept from one call to the next: a root is
// the same folder for a whole walk. Fresh asks the system again (a judge that fails
// against the kept one asks once more before it refuses).
QString RootFinalPath(const QString& Root, bool Fresh) {
  static std::mutex Lock;
  static QString KeptRoot, KeptFinal;
  {
    const std::lock_guard<std::mutex> Hold(Lock);
    if (!Fresh && KeptRoot == Root) return KeptFinal;
  }
  const TZHandle Handle = OpenHandle(Root, FILE_READ_ATTRIBUTES, KAllShare, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS);  // links followed
  QString Final = Handle.Valid() ? FinalPathOf(Handle.Get()) : QString();
  while (Final.endsWith(u'\\')) Final.chop(1);
  const std::lock_guard<std::mutex> Hold(Lock);
  KeptRoot = Final.isEmpty() ? QString() : Root;
  KeptFinal = Final;
  return Final;
}

// Where a call on Path acts. Beneath an open confinement: the entry's own folder,
// opened without following a reparse point and held without FILE_SHARE_DELETE for the
// life of the object, so that neither it nor a folder above it can be renamed or
// replaced meanwhile (Windows refuses to rename a folder with an open handle beneath
// it); for TZUse::Make that folder is judged too, for TZUse::Query nothing is held. Ok() false with
// Failure() when it is missing, a reparse point or not where its names say. Outside a confinement:
// nothing held, Ok().
class TZWinPlace {
 public:
  TZWinPlace(const char* Call, const QString& Path, TZUse Use = TZUse::Open)
      : FCall(Call), FPath(Path) {
    bool Escaping = false;
    std::optional<TZConfinedPath> Confined = ConfinedPathOf(Path, &Escaping);
    if (Escaping) {
      FFailure = MakeError(Call, Path, ERROR_ACCESS_DENIED);
      return;
    }
    if (!Confined) {
      FOk = true;
      return;
    }
    FConfined = true;
    FRoot = QDir::toNativeSeparators(Confined->Root);
    FNames = std::move(Confined->Names);
    RunHook(Path, TZWinCallStage::Checked);
    FOk = Use == TZUse::Query ||
          (HoldFolder() && (Use == TZUse::Open || FNames.size() == 1 || JudgeFolder()));
    if (FOk) RunHook(Path, TZWinCallStage::Held);
  }

  bool Confined() const { return FConfined; }
  bool Ok() const { return FOk; }
  const TZOsError& Failure() const { return FFailure; }

  // The refusal of a handle opened on the entry: a reparse point, or another entry
  // than the one the path names beneath the root (the refusal names the first name on
  // the way that is a link). What it is (its attributes) goes to *Attributes.
  std::optional<TZOsError> Judge(HANDLE Entry, DWORD* Attributes = nullptr) const {
    return JudgeAt(Entry, FNames.size(), FPath, Attributes);
  }

 private:
  bool HoldFolder() {
    if (FNames.size() == 1) return true;  // the root's own entry: nothing to hold
    FFolderPath = FRoot + QStringList(FNames.mid(0, FNames.size() - 1)).join(u'\\');
    FFolder = OpenHandle(FFolderPath, FILE_READ_ATTRIBUTES, KHeldShare, OPEN_EXISTING, KEntryFlags);
    if (FFolder.Valid()) return true;
    FFailure = MakeError(FCall, FPath, GetLastError());
    return false;
  }

  bool JudgeFolder() {
    DWORD A = 0;
    if (auto Refused = JudgeAt(FFolder.Get(), FNames.size() - 1, FFolderPath, &A)) {
      FFailure = *Refused;
      return false;
    }
    if (A & FILE_ATTRIBUTE_DIRECTORY) return true;
    FFailure = MakeError(FCall, FPath, ERROR_PATH_NOT_FOUND);
    return false;
  }

  // Judges Handle as the entry of the first Depth names, Named.
  std::optional<TZOsError> JudgeAt(HANDLE Handle, qsizetype Depth, const QString& Named,
                                   DWORD* Attributes) const {
    const DWORD A = AttributesOf(Handle);
    if (A == INVALID_FILE_ATTRIBUTES) return MakeError(FCall, Named, GetLastError());
    if (Attributes) *Attributes = A;
    if (A & FILE_ATTRIBUTE_REPARSE_POINT) return Culprit(Named);
    QString Names;
    for (qsizetype I = 0; I < Depth; ++I) Names += u'\\' + FNames[I];
    const QString Final = FinalPathOf(Handle);
    for (const bool Fresh : {false, true}) {
      const QString Root = RootFinalPath(FRoot, Fresh);
      if (!Root.isEmpty() && Final.compare(Root + Names, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    }
    return Culprit(Named);
  }

  // A refusal: it names the first name on the way that is a link, else Named.
  TZOsError Culprit(const QString& Named) const {
    if (auto Link = LinkOnTheWay(FCall, FPath)) return *Link;
    return LinkRefused(FCall, Named);
  }

  const char* FCall;       // the call named in failures
  QString FPath;           // the path the call acts on
  bool FConfined = false;  // beneath an open confinement
  bool FOk = false;        // the place was reached and judged
  TZOsError FFailure;      // why not, when not
  QString FRoot;           // the confinement's root, native separators, one at the end
  QStringList FNames;      // the names from the root down to the entry
  QString FFolderPath;     // the entry's own folder, when it is not the root
  TZHandle FFolder;        // its handle, held
};

// Beneath a confinement, Path's entry opened without following it and judged: an
// invalid handle with *Error set when the open failed or the judge refused. Flags
// holds FILE_FLAG_BACKUP_SEMANTICS where a folder may be opened.
TZHandle OpenJudged(const char* Call, const TZWinPlace& Place, const QString& Path, DWORD Access,
                    DWORD Share, DWORD Disposition, DWORD Flags, TZOsError* Error,
                    DWORD* Attributes = nullptr) {
  TZHandle Handle =
      OpenHandle(Path, Access, Share, Disposition, Flags | FILE_FLAG_OPEN_REPARSE_POINT);
  if (!Handle.Valid()) {
    if (Error) *Error = MakeError(Call, Path, GetLastError());
    return Handle;
  }
  if (auto Refused = Place.Judge(Handle.Get(), Attributes)) {
    if (Error) *Error = *Refused;
    return TZHandle();
  }
  return Handle;
}

// Sets the attributes of an open handle (FILE_ATTRIBUTE_NORMAL clears them all).
bool SetAttributesOf(HANDLE Handle, DWORD Attributes) {
  FILE_BASIC_INFO Info{};
  Info.FileAttributes = Attributes;  // the times left at zero stay as they are
  return SetFileInformationByHandle(Handle, FileBasicInfo, &Info, sizeof Info);
}

bool IsDotName(const QString& Path) {
  QString Name = QDir::toNativeSeparators(Path);
  while (Name.endsWith(u'\\')) Name.chop(1);
  return Name.mid(Name.lastIndexOf(u'\\') + 1).startsWith(u'.');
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

// Owns the handle; INVALID_HANDLE_VALUE in FHandle means that it is closed already. The destructor
// closes what Close has not, but has no way to report a failure.
class TZWinFile final : public TZFileHandle {
 public:
  TZWinFile(HANDLE Handle, QString Path) : FHandle(Handle), FPath(std::move(Path)) {}
  ~TZWinFile() override {
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
  }

  // ReadFile counts in 32 bits, so one call asks for at most 1 GiB and may return less than Size.
  // The result is 0 at the end of the file and -1 on failure.
  qint64 Read(char* Buffer, qint64 Size) override {
    DWORD Got = 0;
    const DWORD Want = static_cast<DWORD>(std::min<qint64>(Size, 1 << 30));
    if (!ReadFile(FHandle, Buffer, Want, &Got, nullptr)) return Fail("ReadFile");
    return Got;
  }

  // Goes on until everything is written, in pieces of at most 1 GiB: 3 GiB take at least three
  // rounds. On failure the earlier pieces stay in the file. Fail returns -1, so comparing it with
  // 0 records the error and yields false in one expression.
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

  // The member is cleared before CloseHandle runs, so the destructor cannot close the same handle
  // again even when closing fails. A second Close returns true.
  bool Close() override {
    const HANDLE Handle = FHandle;
    FHandle = INVALID_HANDLE_VALUE;
    return Handle == INVALID_HANDLE_VALUE || CloseHandle(Handle) || Fail("CloseHandle") == 0;
  }

 private:
  // Must run directly after the failed call, since any other system call may overwrite the
  // thread's last error.
  qint64 Fail(const char* Call) {
    FError = MakeError(Call, FPath, GetLastError());
    return -1;
  }

  HANDLE FHandle;
  QString FPath;
};

// The flags name what others may do while the handle is open; 0 shuts out every further open for
// reading or writing. The system also checks them against handles that are already open, and
// refuses the new one on a conflict.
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
    if (ConfinedPathOf(Path, nullptr)) return NameKind(Path) == TZNameKind::File;
    const DWORD A = Attributes(Path);
    return !Path.isEmpty() && A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY) &&
           !Escapes(Path);
  }

  bool DirExists(const QString& Path) override {
    if (ConfinedPathOf(Path, nullptr)) return NameKind(Path) == TZNameKind::Folder;
    const DWORD A = Attributes(Path);
    return !Path.isEmpty() && A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY) &&
           !Escapes(Path);
  }

  // Told from a handle on the name itself: a device or a pipe (a reserved name such as
  // NUL or COM1) is Other, never absent; a name that exists but cannot be opened is
  // told from its attributes, and is Other when even they cannot be read. A name that
  // is not there is a Link when a name on its way is one.
  TZNameKind NameKind(const QString& Path) override {
    if (Path.isEmpty() || Escapes(Path)) return TZNameKind::None;
    if (Attributes(Path) == INVALID_FILE_ATTRIBUTES && IsNotFound(GetLastError()))
      return LinkOnTheWay("", Path) ? TZNameKind::Link : TZNameKind::None;
    const TZWinPlace Place("", Path, TZUse::Query);
    const TZHandle Handle =
        OpenHandle(Path, FILE_READ_ATTRIBUTES, KAllShare, OPEN_EXISTING, KEntryFlags);
    if (!Handle.Valid()) return LinkOnTheWay("", Path) ? TZNameKind::Link : KindOfFailure(Path);
    if (GetFileType(Handle.Get()) != FILE_TYPE_DISK) return TZNameKind::Other;
    const DWORD A = AttributesOf(Handle.Get());
    if (A == INVALID_FILE_ATTRIBUTES) return TZNameKind::Other;
    if (A & FILE_ATTRIBUTE_REPARSE_POINT) return TZNameKind::Link;
    if (Place.Confined() && Place.Judge(Handle.Get())) return TZNameKind::Link;
    if (A & FILE_ATTRIBUTE_DIRECTORY) return TZNameKind::Folder;
    if (A & FILE_ATTRIBUTE_DEVICE) return TZNameKind::Other;
    return TZNameKind::File;
  }

  std::unique_ptr<TZFileHandle> Open(const QString& Path, TZAccess Access, TZShare Share,
                                     TZOsError* Error) override {
    const TZWinPlace Place("CreateFileW", Path);
    if (!Place.Ok()) return Fail(Error, Place.Failure());
    if (Place.Confined()) {
      // Judging a handle reads its attributes, which write access alone does not allow.
      TZHandle Handle =
          OpenJudged("CreateFileW", Place, Path, AccessFlags(Access) | FILE_READ_ATTRIBUTES,
                     ShareFlags(Share), OPEN_EXISTING, 0, Error);
      return OpenFile(std::move(Handle), Path);
    }
    const HANDLE Handle = CreateFileW(Native(Path).c_str(), AccessFlags(Access), ShareFlags(Share),
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Handle == INVALID_HANDLE_VALUE) return Fail(Error, "CreateFileW", Path);
    return std::make_unique<TZWinFile>(Handle, Path);
  }

  std::unique_ptr<TZFileHandle> Create(const QString& Path, TZCreate How,
                                       TZOsError* Error) override {
    const TZWinPlace Place("CreateFileW", Path, TZUse::Make);
    if (!Place.Ok()) return Fail(Error, Place.Failure());
    const DWORD Disposition = How == TZCreate::NewOnly ? CREATE_NEW : CREATE_ALWAYS;
    if (Place.Confined()) {
      TZHandle Handle = OpenJudged("CreateFileW", Place, Path, GENERIC_READ | GENERIC_WRITE, 0,
                                   Disposition, FILE_ATTRIBUTE_NORMAL, Error);
      return OpenFile(std::move(Handle), Path);
    }
    const HANDLE Handle = CreateFileW(Native(Path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, Disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Handle == INVALID_HANDLE_VALUE) return Fail(Error, "CreateFileW", Path);
    return std::make_unique<TZWinFile>(Handle, Path);
  }

  // Beneath a confinement the file is opened for deletion, judged, and deleted through
  // that handle: what goes is what was judged.
  bool Remove(const QString& Path, TZOsError* Error) override {
    const TZWinPlace Place("DeleteFileW", Path);
    if (!Place.Ok()) return Refuse(Error, Place.Failure());
    if (!Place.Confined())
      return DeleteFileW(Native(Path).c_str()) || Refuse(Error, "DeleteFileW", Path);
    DWORD A = 0;
    const TZHandle Handle = OpenJudged("DeleteFileW", Place, Path, DELETE | FILE_READ_ATTRIBUTES,
                                       KAllShare, OPEN_EXISTING, 0, Error, &A);
    if (!Handle.Valid()) return false;
    // DeleteFileW refuses a folder and a read-only file: so does this.
    if (A & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
      return Refuse(Error, MakeError("DeleteFileW", Path, ERROR_ACCESS_DENIED));
    return Dispose(Handle.Get()) || Refuse(Error, "DeleteFileW", Path);
  }

  bool Rename(const QString& From, const QString& To, bool Replace, TZOsError* Error) override {
    const TZWinPlace FromPlace("MoveFileExW", From);
    if (!FromPlace.Ok()) return Refuse(Error, FromPlace.Failure());
    const TZWinPlace ToPlace("MoveFileExW", To, TZUse::Make);
    if (!ToPlace.Ok()) return Refuse(Error, ToPlace.Failure());
    // Windows refuses to replace a read-only file; Wine replaces it. Refuse it here, so
    // that both behave alike.
    if (Replace && IsReadOnly(To)) {
      if (Error) *Error = MakeError("MoveFileExW", To, ERROR_ACCESS_DENIED);
      return false;
    }
    if (FromPlace.Confined() && ToPlace.Confined())
      return RenameJudged(FromPlace, From, To, Replace, Error);
    const DWORD Flags = MOVEFILE_WRITE_THROUGH | (Replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW(Native(From).c_str(), Native(To).c_str(), Flags) ||
           Refuse(Error, "MoveFileExW", To);
  }

  bool IsReadOnly(const QString& Path) override {
    const DWORD A = Attributes(Path);
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_READONLY);
  }

  bool CopyPermissions(const QString& From, const QString& To, TZOsError* Error) override {
    const TZWinPlace FromPlace("GetFileAttributesW", From);
    if (!FromPlace.Ok()) return Refuse(Error, FromPlace.Failure());
    const TZWinPlace ToPlace("SetFileAttributesW", To);
    if (!ToPlace.Ok()) return Refuse(Error, ToPlace.Failure());
    DWORD A = Attributes(From);
    if (FromPlace.Confined() &&
        !OpenJudged("GetFileAttributesW", FromPlace, From, FILE_READ_ATTRIBUTES, KAllShare,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, Error, &A)
             .Valid())
      return false;
    if (A == INVALID_FILE_ATTRIBUTES) return Refuse(Error, "GetFileAttributesW", From);
    const DWORD Keep = A & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    const DWORD Set = Keep ? Keep : FILE_ATTRIBUTE_NORMAL;
    if (!ToPlace.Confined())
      return SetFileAttributesW(Native(To).c_str(), Set) || Refuse(Error, "SetFileAttributesW", To);
    const TZHandle Handle =
        OpenJudged("SetFileAttributesW", ToPlace, To, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                   KAllShare, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, Error);
    return Handle.Valid() &&
           (SetAttributesOf(Handle.Get(), Set) || Refuse(Error, "SetFileAttributesW", To));
  }

  // The folder's own handle (FILE_FLAG_BACKUP_SEMANTICS opens a folder), flushed: the
  // creations, deletions, hard links and renames of its names reach the disk.
  bool SyncFolder(const QString& Folder, TZOsError* Error) override {
    const QString Path = Folder.isEmpty() ? QStringLiteral(".") : Folder;
    const TZWinPlace Place("CreateFileW", Path);
    if (!Place.Ok()) return Refuse(Error, Place.Failure());
    const DWORD Access = GENERIC_READ | GENERIC_WRITE;
    const TZHandle Handle =
        Place.Confined()
            ? OpenJudged("CreateFileW", Place, Path, Access, KAllShare, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, Error)
            : OpenHandle(Path, Access, KAllShare, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!Handle.Valid()) return Place.Confined() ? false : Refuse(Error, "CreateFileW", Path);
    if (FlushFileBuffers(Handle.Get())) return true;
    const DWORD Code = GetLastError();
    if (FlushNotOffered(Code)) return true;
    if (Error) *Error = MakeError("FlushFileBuffers", Path, Code);
    return false;
  }

  // Beneath a confinement both folders are held and From is held open, judged, without
  // FILE_SHARE_DELETE: the name that gets linked is the file that was judged.
  bool HardLink(const QString& From, const QString& To, TZOsError* Error) override {
    const TZWinPlace FromPlace("CreateHardLinkW", From);
    if (!FromPlace.Ok()) return Refuse(Error, FromPlace.Failure());
    const TZWinPlace ToPlace("CreateHardLinkW", To, TZUse::Make);
    if (!ToPlace.Ok()) return Refuse(Error, ToPlace.Failure());
    TZHandle Source;
    if (FromPlace.Confined()) {
      Source = OpenJudged("CreateHardLinkW", FromPlace, From, FILE_READ_ATTRIBUTES, KHeldShare,
                          OPEN_EXISTING, 0, Error);
      if (!Source.Valid()) return false;
    }
    return CreateHardLinkW(Native(To).c_str(), Native(From).c_str(), nullptr) ||
           Refuse(Error, "CreateHardLinkW", To);
  }

  bool MakeFolder(const QString& Path, TZOsError* Error) override {
    const TZWinPlace Place("CreateDirectoryW", Path, TZUse::Make);
    if (!Place.Ok()) return Refuse(Error, Place.Failure());
    if (!CreateDirectoryW(Native(Path).c_str(), nullptr))
      return Refuse(Error, "CreateDirectoryW", Path);
    if (!Place.Confined()) {
      if (IsDotName(Path))
        SetFileAttributesW(Native(Path).c_str(), FILE_ATTRIBUTE_HIDDEN);  // best effort
      return true;
    }
    // What was made is judged too: a link swapped in for it right after is refused.
    const TZHandle Made =
        OpenJudged("CreateDirectoryW", Place, Path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                   KAllShare, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, Error);
    if (!Made.Valid()) return false;
    if (IsDotName(Path)) SetAttributesOf(Made.Get(), FILE_ATTRIBUTE_HIDDEN);  // best effort
    return true;
  }

  bool RemoveFolder(const QString& Path, TZOsError* Error) override {
    const TZWinPlace Place("RemoveDirectoryW", Path);
    if (!Place.Ok()) return Refuse(Error, Place.Failure());
    if (!Place.Confined())
      return RemoveDirectoryW(Native(Path).c_str()) || Refuse(Error, "RemoveDirectoryW", Path);
    DWORD A = 0;
    const TZHandle Handle =
        OpenJudged("RemoveDirectoryW", Place, Path, DELETE | FILE_READ_ATTRIBUTES, KAllShare,
                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, Error, &A);
    if (!Handle.Valid()) return false;
    if (!(A & FILE_ATTRIBUTE_DIRECTORY))
      return Refuse(Error, MakeError("RemoveDirectoryW", Path, ERROR_DIRECTORY));
    return Dispose(Handle.Get()) || Refuse(Error, "RemoveDirectoryW", Path);
  }

  qint64 FreeSpace(const QString& Folder, TZOsError* Error) override {
    ULARGE_INTEGER Free;
    if (!GetDiskFreeSpaceExW(Native(Folder).c_str(), &Free, nullptr, nullptr)) {
      Refuse(Error, "GetDiskFreeSpaceExW", Folder);
      return -1;
    }
    return qint64(Free.QuadPart);
  }

  // The serial number of the volume, read from a handle of the name itself (judged, no
  // reparse point followed, beneath a confinement).
  qint64 VolumeOf(const QString& Path, TZOsError* Error) override {
    const TZWinPlace Place("CreateFileW", Path);
    if (!Place.Ok()) {
      Refuse(Error, Place.Failure());
      return -1;
    }
    const TZHandle Handle =
        Place.Confined()
            ? OpenJudged("CreateFileW", Place, Path, FILE_READ_ATTRIBUTES, KAllShare, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, Error)
            : OpenHandle(Path, FILE_READ_ATTRIBUTES, KAllShare, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS);
    if (!Handle.Valid()) {
      if (!Place.Confined()) Refuse(Error, "CreateFileW", Path);
      return -1;
    }
    BY_HANDLE_FILE_INFORMATION Info;
    if (!GetFileInformationByHandle(Handle.Get(), &Info)) {
      Refuse(Error, "GetFileInformationByHandle", Path);
      return -1;
    }
    return qint64(Info.dwVolumeSerialNumber);
  }

  // Beneath a confinement the folder listed is held open, judged, for the listing.
  bool ListFolder(const QString& Folder, QStringList* Names, TZOsError* Error) override {
    const TZWinPlace Place("FindFirstFileW", Folder);
    if (!Place.Ok()) return Refuse(Error, Place.Failure());
    TZHandle Listed;
    if (Place.Confined()) {
      Listed = OpenJudged("FindFirstFileW", Place, Folder, FILE_READ_ATTRIBUTES, KHeldShare,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, Error);
      if (!Listed.Valid()) return false;
    }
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

  // Only a sharing or lock violation means that another walk holds the lock. Access
  // denied also comes from a lock file that its holder is closing (it is pending
  // deletion for that instant): tried again briefly while the name is a file. A folder
  // at that name, or a file that stays refused, is a failure of its own.
  std::unique_ptr<TZFileLock> LockFile(const QString& Path, bool Create,
                                       TZOsError* Error) override {
    const TZWinPlace Place("CreateFileW", Path, Create ? TZUse::Make : TZUse::Open);
    if (!Place.Ok()) return Fail(Error, Place.Failure());
    const DWORD Flags = FILE_ATTRIBUTE_NORMAL | (Create ? FILE_FLAG_DELETE_ON_CLOSE : 0) |
                        (Place.Confined() ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const DWORD Access = GENERIC_READ | (Create ? DELETE : 0);
    const DWORD Disposition = Create ? OPEN_ALWAYS : OPEN_EXISTING;
    constexpr int KTries = 20;  // 5 ms apart
    DWORD Code = 0;
    for (int Try = 0; Try < KTries; ++Try) {
      if (Try > 0) Sleep(5);
      TZHandle Handle = OpenHandle(Path, Access, 0, Disposition, Flags);
      if (Handle.Valid()) {
        if (Place.Confined()) {
          if (auto Refused = Place.Judge(Handle.Get())) return Fail(Error, *Refused);
        }
        return std::make_unique<TZWinLock>(Handle.Release());
      }
      Code = GetLastError();
      if (Code != ERROR_ACCESS_DENIED) break;
      const DWORD A = Attributes(Path);
      if (A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY)) {
        Code = KIsFolderCode;
        break;
      }
    }
    if (Error) *Error = MakeError("CreateFileW", Path, Code);
    return nullptr;
  }

 private:
  // The open file of a judged handle, or the failure that OpenJudged set.
  static std::unique_ptr<TZFileHandle> OpenFile(TZHandle Handle, const QString& Path) {
    if (!Handle.Valid()) return nullptr;
    return std::make_unique<TZWinFile>(Handle.Release(), Path);
  }

  // Deletes the entry of an open handle (opened with DELETE) when it closes.
  static bool Dispose(HANDLE Handle) {
    FILE_DISPOSITION_INFO Info{};
    Info.DeleteFile = TRUE;
    return SetFileInformationByHandle(Handle, FileDispositionInfo, &Info, sizeof Info);
  }

  // From's entry opened for deletion and judged, then renamed through that handle to
  // To, whose folder the caller holds.
  static bool RenameJudged(const TZWinPlace& FromPlace, const QString& From, const QString& To,
                           bool Replace, TZOsError* Error) {
    const TZHandle Handle =
        OpenJudged("MoveFileExW", FromPlace, From, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                   KAllShare, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, Error);
    if (!Handle.Valid()) return false;
    // The new name as an absolute NT path: Windows takes FileName as it is, Wine as a
    // DOS path, and both read "\??\C:\..." alike. To's folder is held meanwhile.
    const std::wstring Name = NtPathOf(To).toStdWString();
    const DWORD NameBytes = DWORD(Name.size() * sizeof(wchar_t));
    std::vector<char> Buffer(sizeof(FILE_RENAME_INFO) + NameBytes);  // a null at the end
    auto* Info = reinterpret_cast<FILE_RENAME_INFO*>(Buffer.data());
    Info->ReplaceIfExists = Replace;
    Info->RootDirectory = nullptr;
    Info->FileNameLength = NameBytes;
    std::copy(Name.begin(), Name.end(), Info->FileName);
    if (SetFileInformationByHandle(Handle.Get(), FileRenameInfo, Info, DWORD(Buffer.size())))
      return true;
    return Refuse(Error, "MoveFileExW", To);
  }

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
  // What a name is when no handle on it can be had: absent only when the system says
  // it is not found.
  static TZNameKind KindOfFailure(const QString& Path) {
    const DWORD A = Attributes(Path);
    if (A == INVALID_FILE_ATTRIBUTES)
      return IsNotFound(GetLastError()) ? TZNameKind::None : TZNameKind::Other;
    if (A & FILE_ATTRIBUTE_REPARSE_POINT) return TZNameKind::Link;
    if (A & FILE_ATTRIBUTE_DIRECTORY) return TZNameKind::Folder;
    return A & FILE_ATTRIBUTE_DEVICE ? TZNameKind::Other : TZNameKind::File;
  }
};

}  // namespace

void SetWinCallHook(std::function<void(const QString& Path, TZWinCallStage Stage)> Hook) {
  CallHook() = std::move(Hook);
}

// The object is built on the first call and shared by all callers until the program ends, so the
// reference may be kept.
TZFileSystem& NativeFileSystem() {
  static TZWinFileSystem Native;
  return Native;
}
