/*
 * Runs the native file system on real files in a temporary folder and checks both what a call
 * returns and what a refused call leaves in TZOsError. Files are mostly prepared and read back by
 * helpers, so a wrong answer cannot hide behind the call under test. The fault test works through
 * FileSystem() instead, which a scope object redirects for a while. The Confinement tests lay out
 * folders and symbolic links first and then open a confinement, so the same calls have to refuse
 * links they would otherwise follow. The last test needs no disk: it compares error messages word
 * for word.
 */
#include "platform/ZFileSystem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>

#include "platform/ZOsErrorText.h"
#include "platform/ZTestFiles.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZTestUtil.h"

namespace {

// The test framework builds a new fixture for each test, so no test sees the files of another.
// Handles and locks kept in a test's body are gone before the folder is deleted.
class FileSystemTest : public ::testing::Test {
 protected:
  QString Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
  QTemporaryDir Dir;
  // One object serves every test of the process. This reference stays on the native file system
  // even while a scope redirects FileSystem().
  TZFileSystem& Fs = NativeFileSystem();
};

TEST_F(FileSystemTest, FilesAndFoldersAreTold) {
  WriteFileBytes(Path("a"), "x");
  EXPECT_TRUE(Fs.FileExists(Path("a")));
  // A folder exists too, but FileExists wants a regular file.
  EXPECT_FALSE(Fs.FileExists(Dir.path()));
  EXPECT_TRUE(Fs.DirExists(Dir.path()));
  EXPECT_FALSE(Fs.FileExists(Path("missing")));
  EXPECT_FALSE(Fs.FileExists(QString()));
}

// Root passes the kernel's permission checks, and removing or renaming depends on the folder's
// rights, not the file's. On POSIX the calls therefore look at the write bits themselves, and this
// test holds for an ordinary user and for root alike.
TEST_F(FileSystemTest, ReadOnlyAttributeBindsRootToo) {
  WriteFileBytes(Path("ro"), "keep");
  // No write bit at all on POSIX, the read-only attribute on Windows.
  QFile::setPermissions(Path("ro"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  TZOsError Error;
  EXPECT_TRUE(Fs.IsReadOnly(Path("ro")));
  // Sharing everything skips the probe for other holders, so the refusal is about access and not
  // about a file in use.
  EXPECT_EQ(Fs.Open(Path("ro"), TZAccess::ReadWrite, TZShare::ReadWrite, &Error), nullptr);
  EXPECT_EQ(Error.Code, KOsAccessDenied);
  // Reading needs no write bit. The handle is a temporary that closes at the end of the statement,
  // so it does not disturb the calls below.
  EXPECT_NE(Fs.Open(Path("ro"), TZAccess::Read, TZShare::None, nullptr), nullptr);
  EXPECT_FALSE(Fs.Remove(Path("ro"), nullptr));
  WriteFileBytes(Path("new"), "new");
  EXPECT_FALSE(Fs.Rename(Path("new"), Path("ro"), true, nullptr));
  // The check has to come before the open: O_TRUNC would empty the file at once, and the
  // comparison below would find nothing instead of "keep".
  EXPECT_EQ(Fs.Create(Path("ro"), TZCreate::Replace, nullptr), nullptr);
  EXPECT_EQ(ReadFileBytes(Path("ro")), "keep");
}

TEST_F(FileSystemTest, NoSharingIsRefusedWhileAnotherDescriptorHoldsTheFile) {
  WriteFileBytes(Path("held"), "x");
  QFile Other(Path("held"));  // a reader that shares everything, as most programs do
  ASSERT_TRUE(Other.open(QIODevice::ReadOnly));
  TZOsError Error;
  // The other descriptor belongs to this same process and still counts: on POSIX a write lease is
  // refused as long as any other open of the file exists.
  EXPECT_EQ(Fs.Open(Path("held"), TZAccess::ReadWrite, TZShare::None, &Error), nullptr);
  EXPECT_TRUE(Error.SharingViolation);
  // A reader does not stop others who only read.
  EXPECT_NE(Fs.Open(Path("held"), TZAccess::Read, TZShare::Read, nullptr), nullptr);
  // The read handle of the statement above was a temporary and is closed already. With this one
  // closed too, nobody holds the file and the exclusive open goes through.
  Other.close();
  EXPECT_NE(Fs.Open(Path("held"), TZAccess::ReadWrite, TZShare::None, nullptr), nullptr);
}

// Both renames use the same two names, so the second one also proves that the refused first one
// left the source in place.
TEST_F(FileSystemTest, RenameWithoutReplaceKeepsAnExistingTarget) {
  WriteFileBytes(Path("from"), "new");
  WriteFileBytes(Path("to"), "old");
  EXPECT_FALSE(Fs.Rename(Path("from"), Path("to"), false, nullptr));
  EXPECT_EQ(ReadFileBytes(Path("to")), "old");
  EXPECT_TRUE(Fs.Rename(Path("from"), Path("to"), true, nullptr));
  EXPECT_EQ(ReadFileBytes(Path("to")), "new");
  EXPECT_FALSE(Fs.FileExists(Path("from")));
}

TEST_F(FileSystemTest, CreateNewOnlyRefusesAnExistingName) {
  WriteFileBytes(Path("f"), "old");
  EXPECT_EQ(Fs.Create(Path("f"), TZCreate::NewOnly, nullptr), nullptr);
  // Replace empties the file that NewOnly has just refused to touch.
  auto File = Fs.Create(Path("f"), TZCreate::Replace, nullptr);
  ASSERT_NE(File, nullptr);
  EXPECT_TRUE(File->Write("abc", 3));
  EXPECT_TRUE(File->Flush());
  EXPECT_EQ(File->Size(), 3);
  // Destroying the handle closes the file before it is read back by name.
  File.reset();
  EXPECT_EQ(ReadFileBytes(Path("f")), "abc");
}

TEST_F(FileSystemTest, FaultsFireOnTheNamedCallAndAreRecorded) {
  WriteFileBytes(Path("f"), QByteArray(100, 'x'));
  TZFaultFileSystem Faults;
  // Declared after Faults and so destroyed before it: FileSystem() does not keep pointing at a
  // dead object.
  TZScopedFileSystem Scope(Faults);
  // The two numbers are the calls to let through and the calls to fail after them: 1 and 1 make
  // the three reads below give 10, -1 and 10. The file has 100 bytes, so none of them meets its
  // end.
  Faults.Inject({TZFileOp::Read, QStringLiteral("f"), 1, 1, KOsDiskFull});
  auto File = FileSystem().Open(Path("f"), TZAccess::Read, TZShare::ReadWrite, nullptr);
  ASSERT_NE(File, nullptr);
  char Buffer[10];
  EXPECT_EQ(File->Read(Buffer, 10), 10);  // the first read is let through
  EXPECT_EQ(File->Read(Buffer, 10), -1);
  EXPECT_EQ(File->Error().Code, KOsDiskFull);
  EXPECT_EQ(File->Read(Buffer, 10), 10);  // one failure only
  EXPECT_EQ(Faults.InjectedCount(), 1);
  // One open and three reads; the read that was made to fail is recorded as well.
  ASSERT_EQ(Faults.Calls().size(), 4u);
  EXPECT_EQ(Faults.Calls()[0].Op, TZFileOp::Open);

  Faults.Inject({TZFileOp::Open, QString(), 0, 1, KOsSharing, true});
  TZOsError Error;
  EXPECT_EQ(FileSystem().Open(Path("f"), TZAccess::Read, TZShare::None, &Error), nullptr);
  EXPECT_TRUE(Error.SharingViolation);
  // The single injected failure was used up by the open above, so this error is the real one of a
  // missing file. ReadWholeFile throws where the file system's own calls return null or false.
  EXPECT_THROW(ReadWholeFile(Path("missing")), EZFileError);
}

// Game folders can lie deep: Windows wants paths past 260 characters in their long
// form, which the seam writes itself.
TEST_F(FileSystemTest, PathsPastTheOldLengthLimitWork) {
  // Each turn adds 31 characters, a name of 30 and its slash, so no single name is too long while
  // the whole path is. A start of 20 characters passes 299 and stops at 330.
  QString Folder = Dir.path();
  while (Folder.size() < 300) Folder += QStringLiteral("/dossier-assez-long-pour-le-jeu");
  // MakeFolder makes one level at a time; mkpath makes the whole chain.
  ASSERT_TRUE(QDir().mkpath(Folder));
  const QString From = Folder + QStringLiteral("/gameinfo.txt.tmp");
  const QString To = Folder + QStringLiteral("/gameinfo.txt");
  TZOsError Error;
  auto File = Fs.Create(From, TZCreate::NewOnly, &Error);
  ASSERT_NE(File, nullptr) << Error.Text().toStdString();
  EXPECT_TRUE(File->Write("abc", 3));
  // Close reports a failure that the destructor would drop, and the file is no longer open when it
  // is renamed.
  EXPECT_TRUE(File->Close());
  EXPECT_TRUE(Fs.FileExists(From));
  EXPECT_TRUE(Fs.DirExists(Folder));
  EXPECT_TRUE(Fs.Rename(From, To, true, &Error)) << Error.Text().toStdString();
  // Source and target are the same file, so its mode does not change; what counts is that both
  // long paths are accepted.
  EXPECT_TRUE(Fs.CopyPermissions(To, To, &Error)) << Error.Text().toStdString();
  EXPECT_EQ(ReadWholeFile(To), "abc");
  EXPECT_FALSE(Fs.IsReadOnly(To));
  EXPECT_TRUE(Fs.Remove(To, &Error)) << Error.Text().toStdString();
  EXPECT_FALSE(Fs.FileExists(To));
}

// What a walk's undo copy relies on: a second name keeps the old bytes when the file is
// replaced in one step, renaming it back restores them (also over the very same file),
// and only empty folders go.
TEST_F(FileSystemTest, AHardLinkKeepsTheReplacedFileAndFoldersGoOnlyEmpty) {
  WriteFileBytes(Path("game.txt"), "old");
  ASSERT_TRUE(Fs.MakeFolder(Path("hidden"), nullptr));
  // A folder that is already there is a failure, so the caller knows whether it made the folder
  // itself.
  EXPECT_FALSE(Fs.MakeFolder(Path("hidden"), nullptr));
  const QString Undo = Path("hidden/u1");
  ASSERT_TRUE(Fs.HardLink(Path("game.txt"), Undo, nullptr));
  EXPECT_FALSE(Fs.HardLink(Path("game.txt"), Undo, nullptr));  // the name is taken
  WriteFileBytes(Path("new.tmp"), "new");
  // The rename puts another file at the name game.txt, and the old one lives on under u1. Writing
  // into game.txt in place would have changed the bytes behind both names.
  ASSERT_TRUE(Fs.Rename(Path("new.tmp"), Path("game.txt"), true, nullptr));
  EXPECT_EQ(ReadFileBytes(Undo), "old");
  QStringList Names;
  ASSERT_TRUE(Fs.ListFolder(Dir.path(), &Names, nullptr));
  // A folder is listed in no fixed order. new.tmp is gone with the rename, and u1 is missing
  // because the listing does not go down into folders.
  Names.sort();
  EXPECT_EQ(Names, QStringList({"game.txt", "hidden"}));
  TZOsError Error;
  EXPECT_FALSE(Fs.RemoveFolder(Path("hidden"), &Error));  // it holds u1
  EXPECT_FALSE(Error.Call.isEmpty());
  ASSERT_TRUE(Fs.Rename(Undo, Path("game.txt"), true, nullptr));
  EXPECT_EQ(ReadFileBytes(Path("game.txt")), "old");
  // A link renamed over the file it names: the file stays whole.
  ASSERT_TRUE(Fs.HardLink(Path("game.txt"), Undo, nullptr));
  EXPECT_TRUE(Fs.Rename(Undo, Path("game.txt"), true, nullptr));
  EXPECT_EQ(ReadFileBytes(Path("game.txt")), "old");
  // POSIX rename does nothing, and succeeds, when both names belong to the same file, so u1 can
  // still be there. The result is not checked because the name may also be gone; either way the
  // folder must be empty for the next call.
  Fs.Remove(Undo, nullptr);
  EXPECT_TRUE(Fs.RemoveFolder(Path("hidden"), nullptr));
  EXPECT_FALSE(Fs.DirExists(Path("hidden")));
  EXPECT_FALSE(Fs.ListFolder(Path("hidden"), &Names, nullptr));
}

TEST_F(FileSystemTest, ReadWholeFileReturnsEveryByte) {
  QByteArray Big(300000, '\0');
  // 7 is odd, so the pattern runs through all 256 byte values before it repeats: I = 37 gives 259,
  // stored as 3. Zero bytes and line ends are among them, so a read that stops at or converts one
  // would show.
  for (int I = 0; I < Big.size(); ++I) Big[I] = char(I * 7);
  WriteFileBytes(Path("big"), Big);
  EXPECT_EQ(ReadWholeFile(Path("big")), Big);
}

// A journal or a list of a few bytes that claims to be huge (a sparse file) is judged
// by what is read, never read whole.
TEST_F(FileSystemTest, ReadWholeFileWithALimitReadsNoMoreThanTheLimit) {
  WriteFileBytes(Path("small"), "12345");
  // Starts as true, so the false expected below must have been written by the call.
  bool TooLarge = true;
  EXPECT_EQ(ReadWholeFile(Path("small"), 5, &TooLarge), "12345");
  EXPECT_FALSE(TooLarge);
  // The limit itself is allowed: 5 bytes pass with 5. With 4 the result is empty, not the first
  // four bytes.
  EXPECT_TRUE(ReadWholeFile(Path("small"), 4, &TooLarge).isEmpty());
  EXPECT_TRUE(TooLarge);
  QFile Sparse(Path("sparse"));
  ASSERT_TRUE(Sparse.open(QIODevice::WriteOnly));
  // The cast comes before the shift, since 1 << 40 does not fit an int.
  if (!Sparse.resize(qint64(1) << 40)) GTEST_SKIP() << "no sparse file of 1 TiB here";
  Sparse.close();
  EXPECT_TRUE(ReadWholeFile(Path("sparse"), 16 << 20, &TooLarge).isEmpty());
  EXPECT_TRUE(TooLarge);
}

TEST_F(FileSystemTest, NameKindDoesNotFollowTheLastName) {
  WriteFileBytes(Path("file"), "x");
  ASSERT_TRUE(QDir().mkpath(Path("folder")));
  EXPECT_EQ(Fs.NameKind(Path("file")), TZNameKind::File);
  EXPECT_EQ(Fs.NameKind(Path("folder")), TZNameKind::Folder);
  EXPECT_EQ(Fs.NameKind(Path("none")), TZNameKind::None);
  if (!MakeSymbolicLink(Path("folder"), Path("link"))) GTEST_SKIP() << "no symbolic links here";
  EXPECT_EQ(Fs.NameKind(Path("link")), TZNameKind::Link);
  EXPECT_TRUE(Fs.DirExists(Path("link")));  // outside a confinement links are followed
}

// The game folder's lock: one holder at a time, also within one process; the file goes
// with RemoveFile, and the next lock makes it again.
TEST_F(FileSystemTest, ALockFileHasOneHolderAtATime) {
  TZOsError Error;
  // A missing file and a held lock both give null; the sharing flag tells them apart.
  EXPECT_EQ(Fs.LockFile(Path("lock"), false, &Error), nullptr);  // no file, none made
  EXPECT_FALSE(Error.SharingViolation);
  EXPECT_FALSE(Fs.FileExists(Path("lock")));
  {
    auto Held = Fs.LockFile(Path("lock"), true, &Error);
    ASSERT_NE(Held, nullptr) << Error.Text().toStdString();
    EXPECT_TRUE(Fs.FileExists(Path("lock")));
    // The refused attempt closes its own descriptor, which leaves the first lock standing: flock
    // belongs to the open that took it, not to the process.
    EXPECT_EQ(Fs.LockFile(Path("lock"), true, &Error), nullptr);
    EXPECT_TRUE(Error.SharingViolation);
    // The name goes while the lock is still held. Releasing first would let another program lock a
    // file that is about to disappear.
    EXPECT_TRUE(Held->RemoveFile(&Error));
  }
  EXPECT_FALSE(Fs.FileExists(Path("lock")));
  auto Again = Fs.LockFile(Path("lock"), true, &Error);
  EXPECT_NE(Again, nullptr);
}

// Beneath a confinement no call follows a link: each one is refused, naming the link,
// and nothing outside changes. The root itself may be reached through a link.
class Confinement : public FileSystemTest {
 protected:
  // The game folder is real, reached through the link game. Inside it, lnk leads to the folder
  // outside and file-lnk to the file precious.txt there. A skip here also skips the body of each
  // test.
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(Path("real/sub")));
    ASSERT_TRUE(QDir().mkpath(Path("outside")));
    WriteFileBytes(Path("outside/precious.txt"), "precious");
    WriteFileBytes(Path("real/sub/own.txt"), "own");
    if (!MakeSymbolicLink(Path("real"), Path("game")) ||
        !MakeSymbolicLink(Path("outside"), Path("real/lnk")) ||
        !MakeSymbolicLink(Path("outside/precious.txt"), Path("real/file-lnk")))
      GTEST_SKIP() << "no symbolic links here";
  }
  QString Game(const char* Rel) const {
    return QDir::toNativeSeparators(Path("game") + u'/' + QString::fromLatin1(Rel));
  }
  // TZAt appends the first name directly to the root's text, so a root with its final slash gives
  // ".../game/" + "lnk" = ".../game/lnk", the form that Game builds.
  QString Root() const { return QDir::toNativeSeparators(Path("game") + u'/'); }
};

TEST_F(Confinement, EveryCallThroughALinkIsRefusedNamingIt) {
  TZConfinement Scope(Root());
  const QString Lnk = Game("lnk");
  const QString FileLnk = Game("file-lnk");
  // Each case pairs a call with the link its error must name. For a link in the middle of a path
  // that is the link and not the path asked for: lnk/precious.txt reports lnk.
  struct {
    const char* Name;
    std::function<bool(TZOsError*)> Call;
    QString Link;
  } const Cases[] = {
      {"open through",
       [&](TZOsError* E) {
         return !!Fs.Open(Game("lnk/precious.txt"), TZAccess::ReadWrite, TZShare::None, E);
       },
       Lnk},
      {"open of a link",
       [&](TZOsError* E) { return !!Fs.Open(FileLnk, TZAccess::Read, TZShare::ReadWrite, E); },
       FileLnk},
      {"create through",
       [&](TZOsError* E) { return !!Fs.Create(Game("lnk/new.txt"), TZCreate::NewOnly, E); }, Lnk},
      {"create over a link",
       [&](TZOsError* E) { return !!Fs.Create(FileLnk, TZCreate::Replace, E); }, FileLnk},
      {"remove through", [&](TZOsError* E) { return Fs.Remove(Game("lnk/precious.txt"), E); }, Lnk},
      {"remove a link", [&](TZOsError* E) { return Fs.Remove(FileLnk, E); }, FileLnk},
      {"rename from a link",
       [&](TZOsError* E) { return Fs.Rename(FileLnk, Game("sub/x"), true, E); }, FileLnk},
      {"rename onto a link without replacing",
       [&](TZOsError* E) { return Fs.Rename(Game("sub/own.txt"), FileLnk, false, E); }, FileLnk},
      {"rename into",
       [&](TZOsError* E) { return Fs.Rename(Game("sub/own.txt"), Game("lnk/own.txt"), false, E); },
       Lnk},
      {"hard link of a link", [&](TZOsError* E) { return Fs.HardLink(FileLnk, Game("sub/u1"), E); },
       FileLnk},
      {"hard link into",
       [&](TZOsError* E) { return Fs.HardLink(Game("sub/own.txt"), Game("lnk/u1"), E); }, Lnk},
      {"chmod through",
       [&](TZOsError* E) { return Fs.CopyPermissions(Game("sub/own.txt"), FileLnk, E); }, FileLnk},
      {"mkdir through", [&](TZOsError* E) { return Fs.MakeFolder(Game("lnk/new"), E); }, Lnk},
      {"rmdir a link", [&](TZOsError* E) { return Fs.RemoveFolder(Lnk, E); }, Lnk},
      {"list a link", [&](TZOsError* E) { return Fs.ListFolder(Lnk, nullptr, E); }, Lnk},
      {"sync a link", [&](TZOsError* E) { return Fs.SyncFolder(Lnk, E); }, Lnk},
      {"lock through", [&](TZOsError* E) { return !!Fs.LockFile(Game("lnk/lock"), true, E); }, Lnk},
  };
  for (const auto& Case : Cases) {
    // New for each case, so the error of an earlier one cannot pass for this one's.
    TZOsError Error;
    EXPECT_FALSE(Case.Call(&Error)) << Case.Name;
    EXPECT_TRUE(Error.Link) << Case.Name << ": " << Error.Text().toStdString();
    EXPECT_EQ(Error.Path, Case.Link) << Case.Name;
    EXPECT_TRUE(Error.Text().contains(QStringLiteral("lien symbolique"))) << Case.Name;
  }
  QStringList Outside;
  ASSERT_TRUE(Fs.ListFolder(Path("outside"), &Outside, nullptr));  // not beneath the root
  // A call that had slipped through would show here as new.txt, own.txt, u1, new or lock.
  EXPECT_EQ(Outside, QStringList{"precious.txt"});
  EXPECT_EQ(ReadFileBytes(Path("outside/precious.txt")), "precious");
  // Beneath the root the entry itself is looked at, so a link is neither a file nor a folder,
  // whatever it leads to.
  EXPECT_FALSE(Fs.FileExists(FileLnk));
  EXPECT_FALSE(Fs.DirExists(Lnk));
  EXPECT_EQ(Fs.NameKind(Lnk), TZNameKind::Link);
  // The walk stops at lnk, so the answer is about that link; the file behind it is not looked at.
  EXPECT_EQ(Fs.NameKind(Game("lnk/precious.txt")), TZNameKind::Link);
}

// An undo puts a game file back over a link that another program put in its place:
// the link goes, and the file it named stays as it was.
TEST_F(Confinement, ARenameThatReplacesALinkReplacesTheLinkItself) {
  TZConfinement Scope(Root());
  TZOsError Error;
  // Replacing is what makes the difference: the same rename without it is refused in the table
  // above.
  ASSERT_TRUE(Fs.Rename(Game("sub/own.txt"), Game("file-lnk"), true, &Error)) << Error.Text().toStdString();
  EXPECT_EQ(Fs.NameKind(Game("file-lnk")), TZNameKind::File);
  // Read through the real folder, the same place without the link game on the way.
  EXPECT_EQ(ReadFileBytes(Path("real/file-lnk")), "own");
  EXPECT_EQ(ReadFileBytes(Path("outside/precious.txt")), "precious");
}

TEST_F(Confinement, RealFilesBeneathTheRootWorkAsEver) {
  TZConfinement Scope(Root());
  TZOsError Error;
  EXPECT_TRUE(Fs.FileExists(Game("sub/own.txt")));
  EXPECT_TRUE(Fs.DirExists(Game("sub")));
  ASSERT_TRUE(Fs.MakeFolder(Game("sub/new"), &Error)) << Error.Text().toStdString();
  auto File = Fs.Create(Game("sub/new/a.txt"), TZCreate::NewOnly, &Error);
  ASSERT_NE(File, nullptr) << Error.Text().toStdString();
  EXPECT_TRUE(File->Write("abc", 3));
  EXPECT_TRUE(File->Flush());
  File.reset();
  EXPECT_TRUE(Fs.HardLink(Game("sub/new/a.txt"), Game("sub/u1"), &Error));
  EXPECT_TRUE(Fs.CopyPermissions(Game("sub/own.txt"), Game("sub/u1"), &Error));
  // own.txt is now a second name of a.txt's file, so the refusal of the next rename is about the
  // taken name alone, and the content read after it is "abc".
  EXPECT_TRUE(Fs.Rename(Game("sub/u1"), Game("sub/own.txt"), true, &Error));
  EXPECT_FALSE(Fs.Rename(Game("sub/new/a.txt"), Game("sub/own.txt"), false, &Error));
  EXPECT_EQ(ReadWholeFile(Game("sub/own.txt")), "abc");
  EXPECT_TRUE(Fs.SyncFolder(Game("sub"), &Error)) << Error.Text().toStdString();
  EXPECT_TRUE(Fs.SyncFolder(Root(), &Error)) << Error.Text().toStdString();
  QStringList Names;
  EXPECT_TRUE(Fs.ListFolder(Game("sub/new"), &Names, &Error));
  EXPECT_EQ(Names, QStringList{"a.txt"});
  // Takes away one of the file's two names; own.txt keeps the bytes, and the folder is empty for
  // RemoveFolder.
  EXPECT_TRUE(Fs.Remove(Game("sub/new/a.txt"), &Error));
  EXPECT_TRUE(Fs.RemoveFolder(Game("sub/new"), &Error));
  EXPECT_EQ(Fs.NameKind(Game("sub/own.txt")), TZNameKind::File);
}

TEST(FileErrorText, NamesCallPathAndCauseInFrench) {
  // The message shows the path with the system's own separators, while the error carries it with
  // slashes.
  const QString File = QDir::toNativeSeparators(QStringLiteral("/g/a.txt"));
  const EZFileError Error(
      TZOsError{QStringLiteral("read"), QStringLiteral("/g/a.txt"), KOsIoError});
  // The first arg call fills %1 and %2 in one pass, so a percent sign in the path would not be
  // taken for a place to fill; the second puts the code at %3.
  EXPECT_EQ(Error.Message(), QStringLiteral("Erreur d'entrée/sortie : read « %1 » : %2 (%3)")
                                 .arg(File, OsErrorDescription(KOsIoError))
                                 .arg(KOsIoError));
  // A full disk says so first, with the file that could not be written.
  const EZFileError Full(
      TZOsError{QStringLiteral("write"), QStringLiteral("/g/a.txt"), KOsDiskFull});
  // %1 stands twice in the text and one arg call fills both.
  EXPECT_EQ(Full.Message(),
            QStringLiteral("Le disque est plein : le fichier « %1 » n'a pas pu être écrit (write "
                           "« %1 » : espace disque insuffisant (%2)).")
                .arg(File)
                .arg(KOsDiskFull));
}

}  // namespace
