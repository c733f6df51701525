/*
 * Runs the in-memory file system through the calls that the engine makes on a disk, from sharing,
 * renames and links to crash states, the deadline and locks. Each test starts from one file,
 * /g/a.txt, in a fresh object, so no test depends on another. Failures are checked by the call's
 * result and, where the reason matters, by the Error it fills. What a call left behind is read
 * back through FileData, Files or Snapshot.
 */
#include "testsupport/ZMemoryFileSystem.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/ZOsErrorText.h"
#include "util/ZAtomicFile.h"

namespace {

class MemoryFileSystemTest : public ::testing::Test {
 protected:
  // AddFile makes /g on the way and the file is durable at once, so the crash test can expect
  // "abc" as the old state.
  void SetUp() override { Fs.AddFile(QStringLiteral("/g/a.txt"), "abc"); }
  TZMemoryFileSystem Fs;
  TZOsError Error;
};

TEST_F(MemoryFileSystemTest, FoldersFollowTheirFiles) {
  EXPECT_TRUE(Fs.FileExists(QStringLiteral("/g/a.txt")));
  EXPECT_FALSE(Fs.FileExists(QStringLiteral("/g")));
  EXPECT_TRUE(Fs.DirExists(QStringLiteral("/g")));
  EXPECT_TRUE(Fs.DirExists(QStringLiteral("/g/")));
  EXPECT_FALSE(Fs.DirExists(QStringLiteral("/g/a.txt")));
  EXPECT_EQ(Fs.Create(QStringLiteral("/none/b"), TZCreate::Replace, &Error), nullptr);
  EXPECT_EQ(Error.Code, KOsNotFound);
}

TEST_F(MemoryFileSystemTest, ReadsAndWritesThroughHandles) {
  auto File = Fs.Open(QStringLiteral("/g/a.txt"), TZAccess::ReadWrite, TZShare::None, &Error);
  ASSERT_NE(File, nullptr);
  char Buffer[8];
  EXPECT_EQ(File->Read(Buffer, 2), 2);
  // Reads and writes share one position. Two bytes were read, so XYZ lands at offset 2: it
  // replaces the c, grows the file to 2 + 3 = 5 bytes and leaves the position at the end, where
  // the next read gives 0.
  EXPECT_TRUE(File->Write("XYZ", 3));
  EXPECT_EQ(File->Size(), 5);
  EXPECT_EQ(File->Read(Buffer, 8), 0);
  // The handle shares nothing, so it has to close before the file can be opened again below.
  File.reset();
  EXPECT_EQ(Fs.FileData(QStringLiteral("/g/a.txt")), "abXYZ");
  auto Reader = Fs.Open(QStringLiteral("/g/a.txt"), TZAccess::Read, TZShare::Read, &Error);
  EXPECT_FALSE(Reader->Write("q", 1));
}

// The sharing rules that the engine's "in use" checks depend on.
TEST_F(MemoryFileSystemTest, ExclusiveOpensShutOthersOut) {
  const QString A = QStringLiteral("/g/a.txt");
  {
    auto Held = Fs.Open(A, TZAccess::Read, TZShare::None, &Error);
    ASSERT_NE(Held, nullptr);
    EXPECT_EQ(Fs.Open(A, TZAccess::Read, TZShare::ReadWrite, &Error), nullptr);
    EXPECT_TRUE(Error.SharingViolation);
  }
  {
    auto Shared = Fs.Open(A, TZAccess::Read, TZShare::ReadWrite, &Error);
    // This second handle is a temporary and closes at the end of the statement, so Shared alone
    // blocks the exclusive open that follows.
    EXPECT_NE(Fs.Open(A, TZAccess::Read, TZShare::ReadWrite, &Error), nullptr);
    EXPECT_EQ(Fs.Open(A, TZAccess::ReadWrite, TZShare::None, &Error), nullptr);
  }
  EXPECT_NE(Fs.Open(A, TZAccess::ReadWrite, TZShare::None, &Error), nullptr);
}

TEST_F(MemoryFileSystemTest, ReadOnlyFilesRefuseChange) {
  Fs.AddFile(QStringLiteral("/g/ro"), "keep", true);
  Fs.AddFile(QStringLiteral("/g/new"), "new");
  EXPECT_TRUE(Fs.IsReadOnly(QStringLiteral("/g/ro")));
  EXPECT_EQ(Fs.Open(QStringLiteral("/g/ro"), TZAccess::Write, TZShare::ReadWrite, &Error), nullptr);
  EXPECT_EQ(Error.Code, KOsAccessDenied);
  EXPECT_FALSE(Fs.Remove(QStringLiteral("/g/ro"), &Error));
  // Asking for replacement does not override the target's read-only mark; a POSIX rename would
  // look at the folder's permissions instead.
  EXPECT_FALSE(Fs.Rename(QStringLiteral("/g/new"), QStringLiteral("/g/ro"), true, &Error));
  EXPECT_EQ(Fs.Create(QStringLiteral("/g/ro"), TZCreate::Replace, &Error), nullptr);
  EXPECT_EQ(Fs.FileData(QStringLiteral("/g/ro")), "keep");
}

TEST_F(MemoryFileSystemTest, RenameReplacesOnlyWhenAsked) {
  Fs.AddFile(QStringLiteral("/g/b.txt"), "b");
  EXPECT_FALSE(Fs.Rename(QStringLiteral("/g/b.txt"), QStringLiteral("/g/a.txt"), false, &Error));
  EXPECT_EQ(Error.Code, KOsFileExists);
  EXPECT_TRUE(Fs.Rename(QStringLiteral("/g/b.txt"), QStringLiteral("/g/a.txt"), true, &Error));
  EXPECT_EQ(Fs.Files(), QStringList{QStringLiteral("/g/a.txt")});
  EXPECT_EQ(Fs.FileData(QStringLiteral("/g/a.txt")), "b");
}

// The one-step replacement runs over it as over the disk.
TEST_F(MemoryFileSystemTest, HardLinksShareBytesAndFoldersGoOnlyEmpty) {
  Fs.AddFile("/m/game.txt", "old");
  ASSERT_TRUE(Fs.MakeFolder("/m/hidden", nullptr));
  EXPECT_FALSE(Fs.MakeFolder("/m/hidden", nullptr));
  EXPECT_FALSE(Fs.MakeFolder("/m/none/deeper", nullptr));  // no parent
  ASSERT_TRUE(Fs.HardLink("/m/game.txt", "/m/hidden/u1", nullptr));
  EXPECT_FALSE(Fs.HardLink("/m/game.txt", "/m/hidden/u1", nullptr));
  Fs.AddFile("/m/new.tmp", "new");
  ASSERT_TRUE(Fs.Rename("/m/new.tmp", "/m/game.txt", true, nullptr));
  // The rename put another node under game.txt, while u1 still holds the first one. Had the new
  // bytes been written into the shared node, both names would show them.
  EXPECT_EQ(Fs.FileData("/m/hidden/u1"), "old");
  QStringList Names;
  ASSERT_TRUE(Fs.ListFolder("/m", &Names, nullptr));
  Names.sort();
  EXPECT_EQ(Names, QStringList({"game.txt", "hidden"}));
  EXPECT_FALSE(Fs.RemoveFolder("/m/hidden", nullptr));
  // Moving the link back restores the old bytes without a copy and empties the folder, which lets
  // RemoveFolder succeed next.
  ASSERT_TRUE(Fs.Rename("/m/hidden/u1", "/m/game.txt", true, nullptr));
  EXPECT_EQ(Fs.FileData("/m/game.txt"), "old");
  EXPECT_TRUE(Fs.RemoveFolder("/m/hidden", nullptr));
  EXPECT_FALSE(Fs.DirExists("/m/hidden"));
  EXPECT_FALSE(Fs.ListFolder("/m/hidden", &Names, nullptr));
}

TEST_F(MemoryFileSystemTest, CarriesAnAtomicReplacement) {
  TZScopedFileSystem Scope(Fs);
  WriteFileAtomically(QStringLiteral("/g/a.txt"), "replaced");
  EXPECT_EQ(Fs.Files(), QStringList{QStringLiteral("/g/a.txt")});
  EXPECT_EQ(Fs.FileData(QStringLiteral("/g/a.txt")), "replaced");
}

// Links are followed as the disk follows them, and refused beneath a confinement.
TEST_F(MemoryFileSystemTest, LinksAreFollowedExceptBeneathAConfinement) {
  Fs.AddFile("/out/x.txt", "outside");
  Fs.AddLink("/g/lnk", "/out");
  EXPECT_EQ(Fs.NameKind("/g/lnk"), TZNameKind::Link);
  EXPECT_TRUE(Fs.FileExists("/g/lnk/x.txt"));
  {
    TZConfinement Scope(QStringLiteral("/g/"));
    EXPECT_FALSE(Fs.FileExists("/g/lnk/x.txt"));
    EXPECT_EQ(Fs.NameKind("/g/lnk/x.txt"), TZNameKind::Link);
    EXPECT_EQ(Fs.Open("/g/lnk/x.txt", TZAccess::Read, TZShare::Read, &Error), nullptr);
    EXPECT_TRUE(Error.Link);
    // The error names the link that stood in the way, not the path asked for.
    EXPECT_EQ(Error.Path, "/g/lnk");
    EXPECT_FALSE(Fs.Remove("/g/lnk/x.txt", &Error));
    EXPECT_FALSE(Fs.Rename("/g/a.txt", "/g/lnk/x.txt", true, &Error));
    EXPECT_TRUE(Fs.FileExists("/g/a.txt"));
  }
  EXPECT_EQ(Fs.FileData("/out/x.txt"), "outside");
}

// What a power cut keeps: the names of a folder as of its last sync, the bytes of a
// file as of its last flush, each change kept or lost on its own.
TEST_F(MemoryFileSystemTest, ACrashKeepsOnlyWhatWasMadeDurable) {
  ASSERT_TRUE(Fs.MakeFolder("/g/d", &Error));
  // Makes the name d durable, so that every crash state below has the folder; without this sync d
  // itself could be lost.
  ASSERT_TRUE(Fs.SyncFolder("/g", &Error));
  auto File = Fs.Create("/g/d/new", TZCreate::NewOnly, &Error);
  ASSERT_NE(File, nullptr);
  ASSERT_TRUE(File->Write("data", 4));
  File.reset();  // not flushed
  ASSERT_TRUE(Fs.Remove("/g/a.txt", &Error));
  std::set<std::map<QString, QByteArray>> Seen;
  double Combinations = 0;
  for (const auto& State : Fs.CrashStates(100, &Combinations)) Seen.insert(State->Snapshot());
  EXPECT_EQ(Combinations, 8);  // the name in d, its bytes, the removal in g
  using S = std::map<QString, QByteArray>;
  // Eight combinations give six distinct trees, because the bytes of new do not show when its name
  // is lost. So d is empty, holds an empty new or holds "data" (3 cases), times a.txt kept or gone
  // (2).
  const std::set<S> Expected = {
      {{"g", "<dir>"}, {"g/d", "<dir>"}},
      {{"g", "<dir>"}, {"g/d", "<dir>"}, {"g/a.txt", "abc"}},
      {{"g", "<dir>"}, {"g/d", "<dir>"}, {"g/d/new", ""}},
      {{"g", "<dir>"}, {"g/d", "<dir>"}, {"g/d/new", "data"}},
      {{"g", "<dir>"}, {"g/d", "<dir>"}, {"g/d/new", ""}, {"g/a.txt", "abc"}},
      {{"g", "<dir>"}, {"g/d", "<dir>"}, {"g/d/new", "data"}, {"g/a.txt", "abc"}},
  };
  EXPECT_EQ(Seen, Expected);
  // Synced and flushed, nothing is left to chance.
  ASSERT_TRUE(Fs.SyncFolder("/g", &Error));
  // Folder syncs settle names, not bytes: a.txt is now gone and new is there in both states, with
  // "" or "data" in it.
  ASSERT_TRUE(Fs.SyncFolder("/g/d", &Error));
  EXPECT_EQ(Fs.CrashStates(100).size(), 2u);  // the bytes of new are still open
}

TEST_F(MemoryFileSystemTest, AKilledFileSystemChangesNothingMore) {
  // The first MakeFolder is changing call 1 and works; the second is call 2 and fails, as does the
  // Remove after it. Queries still answer.
  Fs.KillAfter(2);
  EXPECT_TRUE(Fs.MakeFolder("/g/d", &Error));
  EXPECT_FALSE(Fs.MakeFolder("/g/e", &Error));
  EXPECT_TRUE(Fs.Killed());
  EXPECT_FALSE(Fs.Remove("/g/a.txt", &Error));
  EXPECT_EQ(Error.Code, KOsIoError);
  EXPECT_TRUE(Fs.FileExists("/g/a.txt"));
  EXPECT_FALSE(Fs.DirExists("/g/e"));
}

TEST_F(MemoryFileSystemTest, ALockHasOneHolder) {
  auto Held = Fs.LockFile("/g/lock", true, &Error);
  ASSERT_NE(Held, nullptr);
  EXPECT_EQ(Fs.LockFile("/g/lock", true, &Error), nullptr);
  EXPECT_TRUE(Error.SharingViolation);
  // Removing the file through the lock takes its name away while the lock is held, so the last
  // LockFile has to make the file again, which its true argument allows.
  EXPECT_TRUE(Held->RemoveFile(&Error));
  EXPECT_FALSE(Fs.FileExists("/g/lock"));
  Held.reset();
  EXPECT_NE(Fs.LockFile("/g/lock", true, &Error), nullptr);
}

}  // namespace
