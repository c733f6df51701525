// The Windows seam: the paths it hands to the W calls (Wine takes long paths in either
// form; Windows wants the long form past MAX_PATH), its folders, its lock, and the
// confinement judged on handles.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "platform/ZFileSystem.h"

namespace {

TEST(WinApiPath, LongPathsTakeTheLongFormAndShortOnesStayAsTheyAre) {
  const QString Deep = QString(QStringLiteral("\\dossier")).repeated(40);  // 320 characters
  struct {
    QString Path;
    QString Expected;
  } const Cases[] = {
      {QStringLiteral("C:/Jeux/DRX/gameinfo.txt"), QStringLiteral("C:\\Jeux\\DRX\\gameinfo.txt")},
      {QStringLiteral("C:") + Deep + QStringLiteral("\\f.txt"),
       QStringLiteral("\\\\?\\C:") + Deep + QStringLiteral("\\f.txt")},
      // The long form passes "." and ".." and slashes on as they are: the seam resolves them.
      {QStringLiteral("C:") + Deep + QStringLiteral("/./x/../f.txt"),
       QStringLiteral("\\\\?\\C:") + Deep + QStringLiteral("\\f.txt")},
      {QStringLiteral("\\\\serveur\\jeux") + Deep,
       QStringLiteral("\\\\?\\UNC\\serveur\\jeux") + Deep},
      {QStringLiteral("\\\\?\\C:") + Deep, QStringLiteral("\\\\?\\C:") + Deep},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(WinApiPath(Case.Path).toStdString(), Case.Expected.toStdString())
        << Case.Path.toStdString();
}

TEST(WinApiPath, ALongRelativePathIsMadeAbsolute) {
  const QString Relative = QString(QStringLiteral("dossier\\")).repeated(35) + QStringLiteral("f");
  const QString Result = WinApiPath(Relative);
  EXPECT_TRUE(Result.startsWith(QStringLiteral("\\\\?\\"))) << Result.toStdString();
  EXPECT_TRUE(Result.endsWith(QStringLiteral("\\dossier\\f"))) << Result.toStdString();
  EXPECT_EQ(Result.mid(4, 2).toUpper(), QDir::currentPath().left(2).toUpper());  // the drive
}

// The program's own folders start with a dot: hidden on Windows as elsewhere.
TEST(WinFolders, AFolderNamedWithALeadingDotIsHidden) {
  QTemporaryDir Dir;
  for (const char* Name : {".cache", "visible"}) {
    const QString Path = QDir::toNativeSeparators(Dir.filePath(QString::fromLatin1(Name))) + u'\\';
    ASSERT_TRUE(NativeFileSystem().MakeFolder(Path, nullptr)) << Name;
    const DWORD Attributes = GetFileAttributesW(WinApiPath(Path).toStdWString().c_str());
    ASSERT_NE(Attributes, INVALID_FILE_ATTRIBUTES) << Name;
    EXPECT_EQ((Attributes & FILE_ATTRIBUTE_HIDDEN) != 0, Name[0] == '.') << Name;
  }
}

// A folder's handle is flushed (FlushFileBuffers with FILE_FLAG_BACKUP_SEMANTICS), which a
// walk needs before its journal goes: it must not fail on the volumes the tests run on.
TEST(WinFolders, AFolderIsFlushedThroughItsHandle) {
  QTemporaryDir Dir;
  TZOsError Error;
  EXPECT_TRUE(NativeFileSystem().SyncFolder(QDir::toNativeSeparators(Dir.path()), &Error))
      << Error.Text().toStdString();
  EXPECT_FALSE(
      NativeFileSystem().SyncFolder(QDir::toNativeSeparators(Dir.filePath("none")), &Error));
}

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// A scratch game folder: game\sub\own.txt inside, outside\precious.txt beside it.
class WinGame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(Path("game/sub")));
    ASSERT_TRUE(QDir().mkpath(Path("outside")));
    Write(Path("game/sub/own.txt"), "own");
    Write(Path("outside/precious.txt"), "precious");
  }
  void TearDown() override { SetWinCallHook({}); }

  QString Path(const char* Rel) const {
    return QDir::toNativeSeparators(Dir.filePath(QString::fromLatin1(Rel)));
  }
  QString Root() const { return Path("game") + u'\\'; }
  static void Write(const QString& File, const QByteArray& Bytes) {
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    ASSERT_EQ(F.write(Bytes), Bytes.size());
  }
  static QByteArray Read(const QString& File) {
    QFile F(File);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("(none)");
  }
  QStringList Outside() const {
    return QDir(Path("outside")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }

  QTemporaryDir Dir;
  TZFileSystem& Fs = NativeFileSystem();
};

// The walk's lock is busy only when another holder has it. A folder at its name, or a
// lock file that cannot be opened for deletion (read-only), is a failure of its own,
// named with its cause, or a window would wait for it forever.
TEST_F(WinGame, ALockThatCannotBeOpenedIsAFailureWithItsCauseNotABusyFolder) {
  struct {
    const char* Name;
    std::function<void(const QString&)> Make;
    int Code;
    const char* Words;
  } const Cases[] = {
      {"a folder", [](const QString& At) { ASSERT_TRUE(QDir().mkpath(At)); }, 336,
       "c'est un dossier"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const QString Folder =
        Path("game/.zelt-walk-") + QString::fromLatin1(Case.Name).replace(u' ', u'-');
    ASSERT_TRUE(QDir().mkpath(Folder));
    const QString Lock = Folder + QStringLiteral("\\lock");
    Case.Make(Lock);
    TZConfinement Scope(Root());
    TZOsError Error;
    EXPECT_EQ(Fs.LockFile(Lock, true, &Error), nullptr);
    EXPECT_FALSE(Error.SharingViolation);
    EXPECT_FALSE(Error.Link);
    EXPECT_EQ(Error.Code, Case.Code);
    EXPECT_TRUE(Error.Text().contains(QString::fromUtf8(Case.Words))) << Error.Text().toStdString();
    EXPECT_TRUE(Error.Text().contains(Lock)) << Error.Text().toStdString();
  }
  // A held lock is the one case of a busy folder.
  TZConfinement Scope(Root());
  TZOsError Error;
  auto Held = Fs.LockFile(Path("game/lock"), true, &Error);
  ASSERT_NE(Held, nullptr) << Error.Text().toStdString();
  EXPECT_EQ(Fs.LockFile(Path("game/lock"), true, &Error), nullptr);
  EXPECT_TRUE(Error.SharingViolation);
}

// A reserved device name where a walk would write is something, not nothing.
TEST_F(WinGame, ADeviceNameIsNeitherAbsentNorAFile) {
  TZConfinement Scope(Root());
  for (const char* Name : {"game/sub/nul", "game/nul"}) {
    EXPECT_EQ(Fs.NameKind(Path(Name)), TZNameKind::Other) << Name;
    EXPECT_FALSE(Fs.FileExists(Path(Name))) << Name;
  }
  EXPECT_EQ(Fs.NameKind(Path("game/sub/own.txt")), TZNameKind::File);
  EXPECT_EQ(Fs.NameKind(Path("game/sub")), TZNameKind::Folder);
  EXPECT_EQ(Fs.NameKind(Path("game/sub/none")), TZNameKind::None);
  EXPECT_EQ(Fs.NameKind(Path("game/none/none")), TZNameKind::None);
}

// Makes Link lead to the folder Target: a junction (a mount point) where the volume
// offers them, else a symbolic link to a folder. False when neither leads there (Wine
// 8 offers neither: its CreateSymbolicLinkW makes nothing and says it did).
bool MakeJunction(const QString& Target, const QString& Link) {
  if (!CreateDirectoryW(Link.toStdWString().c_str(), nullptr)) return false;
  const HANDLE Handle =
      CreateFileW(Link.toStdWString().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (Handle != INVALID_HANDLE_VALUE) {
    // REPARSE_DATA_BUFFER of a mount point: tag, sizes, then the substitute name
    // ("\??\C:\...") and an empty print name, each ended by a null.
    const std::wstring Substitute = (QStringLiteral("\\??\\") + Target).toStdWString();
    const WORD SubBytes = WORD(Substitute.size() * sizeof(wchar_t));
    std::vector<char> Buffer(8 + 8 + SubBytes + 2 * sizeof(wchar_t), 0);
    auto Put16 = [&](size_t At, WORD Value) { memcpy(Buffer.data() + At, &Value, 2); };
    const DWORD Tag = IO_REPARSE_TAG_MOUNT_POINT;
    memcpy(Buffer.data(), &Tag, 4);
    Put16(4, WORD(Buffer.size() - 8));            // ReparseDataLength
    Put16(8, 0);                                  // SubstituteNameOffset
    Put16(10, SubBytes);                          // SubstituteNameLength
    Put16(12, WORD(SubBytes + sizeof(wchar_t)));  // PrintNameOffset
    Put16(14, 0);                                 // PrintNameLength
    memcpy(Buffer.data() + 16, Substitute.data(), SubBytes);
    DWORD Returned = 0;
    const bool Made = DeviceIoControl(Handle, FSCTL_SET_REPARSE_POINT, Buffer.data(),
                                      DWORD(Buffer.size()), nullptr, 0, &Returned, nullptr);
    CloseHandle(Handle);
    if (Made) return true;
  }
  RemoveDirectoryW(Link.toStdWString().c_str());
  return CreateSymbolicLinkW(
      Link.toStdWString().c_str(), Target.toStdWString().c_str(),
      SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
}

void RemoveJunction(const QString& Link) {
  if (!RemoveDirectoryW(Link.toStdWString().c_str())) DeleteFileW(Link.toStdWString().c_str());
}

// The middle folder game\sub swapped for a junction to outside\ between the check of
// the names and the call (from the seam's own hook, so no timing is involved): every
// call refuses it, naming it, and nothing outside is read, made, changed or removed.
TEST_F(WinGame, AJunctionSwappedInForAMiddleFolderAfterTheCheckIsNeverFollowed) {
  const QString Sub = Path("game/sub");
  const QString Away = Path("game/sub-away");
  {  // the junction must lead where the swap means it to
    ASSERT_TRUE(MoveFileW(Sub.toStdWString().c_str(), Away.toStdWString().c_str()));
    const bool Made = MakeJunction(Path("outside"), Sub);
    const bool Leads = Made && Read(Path("game/sub/precious.txt")) == "precious";
    if (Made) RemoveJunction(Sub);
    ASSERT_TRUE(MoveFileW(Away.toStdWString().c_str(), Sub.toStdWString().c_str()));
    if (!Leads) GTEST_SKIP() << "no junction nor folder link can be made here (Wine makes none)";
  }
  const auto In = [&](const char* Rel) { return Path("game/sub/") + QString::fromLatin1(Rel); };
  struct {
    const char* Name;
    std::function<bool(TZOsError*)> Call;
  } const Cases[] = {
      {"open",
       [&](TZOsError* E) {
         return !!Fs.Open(In("precious.txt"), TZAccess::Read, TZShare::ReadWrite, E);
       }},
      {"create", [&](TZOsError* E) { return !!Fs.Create(In("new.txt"), TZCreate::NewOnly, E); }},
      {"replace",
       [&](TZOsError* E) { return !!Fs.Create(In("precious.txt"), TZCreate::Replace, E); }},
      {"remove", [&](TZOsError* E) { return Fs.Remove(In("precious.txt"), E); }},
      {"rename from",
       [&](TZOsError* E) { return Fs.Rename(In("precious.txt"), Path("game/taken"), false, E); }},
      {"rename into",
       [&](TZOsError* E) { return Fs.Rename(Path("game/mine.txt"), In("mine.txt"), false, E); }},
      {"hard link into",
       [&](TZOsError* E) { return Fs.HardLink(Path("game/mine.txt"), In("mine.txt"), E); }},
      {"hard link from",
       [&](TZOsError* E) { return Fs.HardLink(In("precious.txt"), Path("game/linked"), E); }},
      {"attributes",
       [&](TZOsError* E) {
         return Fs.CopyPermissions(Path("game/mine.txt"), In("precious.txt"), E);
       }},
      {"make folder", [&](TZOsError* E) { return Fs.MakeFolder(In("made"), E); }},
      {"remove folder", [&](TZOsError* E) { return Fs.RemoveFolder(In("empty"), E); }},
      {"list", [&](TZOsError* E) { return Fs.ListFolder(In("empty"), nullptr, E); }},
      {"sync", [&](TZOsError* E) { return Fs.SyncFolder(In("empty"), E); }},
      {"lock", [&](TZOsError* E) { return !!Fs.LockFile(In("lock"), true, E); }},
  };
  Write(Path("game/mine.txt"), "mine");
  SetFileAttributesW(Path("outside/precious.txt").toStdWString().c_str(), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(QDir().mkpath(Path("outside/empty")));
  ASSERT_TRUE(QDir().mkpath(Path("game/sub/empty")));
  const QStringList Before = Outside();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    bool Swapped = false;
    SetWinCallHook([&](const QString& At, TZWinCallStage Stage) {
      if (Swapped || Stage != TZWinCallStage::Checked || !At.startsWith(Sub + u'\\')) return;
      Swapped = MoveFileW(Sub.toStdWString().c_str(), Away.toStdWString().c_str()) &&
                MakeJunction(Path("outside"), Sub);
    });
    TZOsError Error;
    {
      TZConfinement Scope(Root());
      EXPECT_FALSE(Case.Call(&Error));
    }
    SetWinCallHook({});
    EXPECT_TRUE(Swapped);
    EXPECT_TRUE(Error.Link) << Error.Text().toStdString();
    EXPECT_EQ(Error.Path, Sub) << Error.Text().toStdString();
    RemoveJunction(Sub);
    ASSERT_TRUE(MoveFileW(Away.toStdWString().c_str(), Sub.toStdWString().c_str()));
    EXPECT_EQ(Outside(), Before);
    EXPECT_EQ(Read(Path("outside/precious.txt")), "precious");
    EXPECT_EQ(GetFileAttributesW(Path("outside/precious.txt").toStdWString().c_str()),
              DWORD(FILE_ATTRIBUTE_HIDDEN));
  }
  // Asked the same way, what a name is: a link, never what it leads to.
  SetWinCallHook([&](const QString& At, TZWinCallStage Stage) {
    if (Stage == TZWinCallStage::Checked && At.startsWith(Sub + u'\\') &&
        MoveFileW(Sub.toStdWString().c_str(), Away.toStdWString().c_str()))
      MakeJunction(Path("outside"), Sub);
  });
  {
    TZConfinement Scope(Root());
    EXPECT_EQ(Fs.NameKind(In("precious.txt")), TZNameKind::Link);
  }
  SetWinCallHook({});
  RemoveJunction(Sub);
  ASSERT_TRUE(MoveFileW(Away.toStdWString().c_str(), Sub.toStdWString().c_str()));
}

// Once the folders down to the entry are held, they cannot be renamed away until the
// call is done: a swap tried then fails, and the call acts in the real folder.
TEST_F(WinGame, AHeldFolderCannotBeSwappedDuringTheCall) {
  const QString Sub = Path("game/sub");
  bool Tried = false, Moved = false;
  SetWinCallHook([&](const QString& At, TZWinCallStage Stage) {
    if (Tried || Stage != TZWinCallStage::Held || !At.startsWith(Sub + u'\\')) return;
    Tried = true;
    Moved = MoveFileW(Sub.toStdWString().c_str(), Path("game/sub-away").toStdWString().c_str());
  });
  TZOsError Error;
  bool Made = false;
  {
    TZConfinement Scope(Root());
    Made = Fs.Create(Path("game/sub/new.txt"), TZCreate::NewOnly, &Error) != nullptr;
  }
  SetWinCallHook({});
  EXPECT_TRUE(Tried);
  if (Moved && UnderWine())
    GTEST_SKIP() << "Wine renames a folder that a handle without FILE_SHARE_DELETE holds";
  EXPECT_FALSE(Moved);
  EXPECT_TRUE(Made) << Error.Text().toStdString();
  EXPECT_TRUE(QFile::exists(Path("game/sub/new.txt")));
}

// The calls that act through judged handles do what the path calls did.
TEST_F(WinGame, RealEntriesBeneathTheRootWorkThroughTheirHandles) {
  TZConfinement Scope(Root());
  TZOsError Error;
  const auto Ok = [&](bool Done) {
    EXPECT_TRUE(Done) << Error.Text().toStdString();
    return Done;
  };
  Ok(Fs.MakeFolder(Path("game/sub/.hidden"), &Error));
  EXPECT_TRUE(GetFileAttributesW(Path("game/sub/.hidden").toStdWString().c_str()) &
              FILE_ATTRIBUTE_HIDDEN);
  auto File = Fs.Create(Path("game/sub/.hidden/a.txt"), TZCreate::NewOnly, &Error);
  ASSERT_NE(File, nullptr) << Error.Text().toStdString();
  EXPECT_TRUE(File->Write("abc", 3));
  File.reset();
  EXPECT_EQ(Fs.Create(Path("game/sub/.hidden/a.txt"), TZCreate::NewOnly, &Error), nullptr);
  Ok(Fs.Rename(Path("game/sub/.hidden/a.txt"), Path("game/sub/b.txt"), false, &Error));
  EXPECT_FALSE(Fs.Rename(Path("game/sub/b.txt"), Path("game/sub/own.txt"), false, &Error));
  EXPECT_EQ(Read(Path("game/sub/own.txt")), "own");
  Ok(Fs.HardLink(Path("game/sub/b.txt"), Path("game/sub/c.txt"), &Error));
  Ok(Fs.Rename(Path("game/sub/c.txt"), Path("game/sub/own.txt"), true, &Error));
  EXPECT_EQ(Read(Path("game/sub/own.txt")), "abc");
  SetFileAttributesW(Path("game/sub/b.txt").toStdWString().c_str(), FILE_ATTRIBUTE_HIDDEN);
  Ok(Fs.CopyPermissions(Path("game/sub/b.txt"), Path("game/sub/own.txt"), &Error));
  EXPECT_TRUE(GetFileAttributesW(Path("game/sub/own.txt").toStdWString().c_str()) &
              FILE_ATTRIBUTE_HIDDEN);
  auto Opened = Fs.Open(Path("game/sub/own.txt"), TZAccess::Read, TZShare::ReadWrite, &Error);
  ASSERT_NE(Opened, nullptr) << Error.Text().toStdString();
  EXPECT_EQ(Opened->Size(), 3);
  Opened.reset();
  auto Written = Fs.Open(Path("game/sub/own.txt"), TZAccess::Write, TZShare::None, &Error);
  ASSERT_NE(Written, nullptr) << Error.Text().toStdString();  // judged without read access
  EXPECT_TRUE(Written->Write("d", 1));
  Written.reset();
  EXPECT_EQ(Fs.Open(Path("game/sub"), TZAccess::Read, TZShare::ReadWrite, &Error), nullptr);
  SetFileAttributesW(Path("game/sub/b.txt").toStdWString().c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(Fs.Remove(Path("game/sub/b.txt"), &Error));  // read-only, as DeleteFileW
  SetFileAttributesW(Path("game/sub/b.txt").toStdWString().c_str(), FILE_ATTRIBUTE_NORMAL);
  Ok(Fs.Remove(Path("game/sub/b.txt"), &Error));
  EXPECT_FALSE(Fs.FileExists(Path("game/sub/b.txt")));
  EXPECT_FALSE(Fs.RemoveFolder(Path("game/sub"), &Error));  // not empty
  QStringList Names;
  Ok(Fs.ListFolder(Path("game/sub"), &Names, &Error));
  Names.sort();
  EXPECT_EQ(Names, (QStringList{".hidden", "own.txt"}));
  Ok(Fs.SyncFolder(Path("game/sub"), &Error));
  Ok(Fs.RemoveFolder(Path("game/sub/.hidden"), &Error));
  EXPECT_FALSE(Fs.DirExists(Path("game/sub/.hidden")));
  EXPECT_TRUE(Fs.DirExists(Path("game/sub")));
  EXPECT_TRUE(Fs.FileExists(Path("game/sub/own.txt")));
}

}  // namespace
