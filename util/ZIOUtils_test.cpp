#include "util/ZIOUtils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/prctl.h>
#include <sys/wait.h>
#endif

#include <QFile>
#include <QTemporaryDir>

#include "platform/ZOsErrorText.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZTestUtil.h"

namespace {

class IOUtilsTest : public ::testing::Test {
 protected:
  QString Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
  void MakeReadOnly(const QString& File) { ::chmod(QFile::encodeName(File).constData(), 0444); }
  QTemporaryDir Dir;
};

TEST_F(IOUtilsTest, CanCreateFile) {
  WriteFileBytes(Path("exists"), "keep");
  EXPECT_FALSE(CanCreateFile(Path("exists")));
  EXPECT_EQ(ReadFileBytes(Path("exists")), "keep");
  EXPECT_FALSE(CanCreateFile(Path("no/such/folder/file")));
  EXPECT_FALSE(CanCreateFile(Dir.path() + QStringLiteral("/")));
  EXPECT_TRUE(CanCreateFile(Path("new")));
  EXPECT_FALSE(QFile::exists(Path("new")));
}

TEST_F(IOUtilsTest, CanOpenFile) {
  WriteFileBytes(Path("f"), "x");
  EXPECT_TRUE(CanOpenFile(Path("f"), KOpenReadExclusive));
  EXPECT_TRUE(CanOpenFile(Path("f"), KOpenReadWriteExclusive));
  EXPECT_FALSE(CanOpenFile(Path("missing"), KOpenReadExclusive));
  EXPECT_FALSE(CanOpenFile(Dir.path(), KOpenReadExclusive));
  EXPECT_FALSE(CanOpenFile(Path("f"), 3));     // access above 2
  EXPECT_FALSE(CanOpenFile(Path("f"), 0x50));  // sharing above 4
  MakeReadOnly(Path("f"));
  EXPECT_TRUE(CanOpenFile(Path("f"), KOpenReadExclusive));
  EXPECT_FALSE(CanOpenFile(Path("f"), KOpenReadWriteExclusive));
}

TEST_F(IOUtilsTest, CanOpenFileExclusiveFailsWhileAnotherHoldsItForWriting) {
  WriteFileBytes(Path("f"), "x");
  const int Writer = ::open(QFile::encodeName(Path("f")).constData(), O_WRONLY);
  ASSERT_GE(Writer, 0);
  EXPECT_FALSE(CanOpenFile(Path("f"), KOpenReadExclusive));
  EXPECT_FALSE(CanOpenFile(Path("f"), 0x20));  // read, others may read: a writer conflicts
  EXPECT_TRUE(CanOpenFile(Path("f"), 0x40));   // read, others may read and write
  ::close(Writer);
  EXPECT_TRUE(CanOpenFile(Path("f"), KOpenReadExclusive));
}

// In use, and which of the two: held open by another program, or read-only.
TEST_F(IOUtilsTest, IsFileInUseAndWhy) {
  WriteFileBytes(Path("f"), "x");
  EXPECT_FALSE(IsFileInUse(Path("missing")));
  EXPECT_EQ(FileUse(Path("missing")), TZFileUse::Free);
  EXPECT_FALSE(IsFileInUse(Dir.path()));
  EXPECT_FALSE(IsFileInUse(Path("f")));
  EXPECT_EQ(FileUse(Path("f")), TZFileUse::Free);
  const int Reader = ::open(QFile::encodeName(Path("f")).constData(), O_RDONLY);
  EXPECT_TRUE(IsFileInUse(Path("f")));
  EXPECT_EQ(FileUse(Path("f")), TZFileUse::Held);
  ::close(Reader);
  EXPECT_FALSE(IsFileInUse(Path("f")));
  MakeReadOnly(Path("f"));
  EXPECT_TRUE(IsFileInUse(Path("f")));
  EXPECT_EQ(FileUse(Path("f")), TZFileUse::ReadOnly);
}

// A file that is only read is held when another program has it open; that it cannot
// be written (read-only, another user's, a read-only medium) does not count.
TEST_F(IOUtilsTest, IsHeldForReadingLooksOnlyAtOtherHolders) {
  WriteFileBytes(Path("f"), "x");
  EXPECT_FALSE(IsHeldForReading(Path("missing")));
  QFile::setPermissions(Path("f"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  EXPECT_TRUE(IsFileInUse(Path("f")));
  EXPECT_FALSE(IsHeldForReading(Path("f")));
  QFile Other(Path("f"));
  ASSERT_TRUE(Other.open(QIODevice::ReadOnly));
  EXPECT_TRUE(IsHeldForReading(Path("f")));
}

TEST_F(IOUtilsTest, InUseThroughTheSeam) {
  WriteFileBytes(Path("f"), "x");
  TZFaultFileSystem Faults;
  Faults.Inject({TZFileOp::Open, QStringLiteral("f"), 0, -1, 16, true});
  TZScopedFileSystem Scope(Faults);
  EXPECT_TRUE(IsFileInUse(Path("f")));
  EXPECT_EQ(FileUse(Path("f")), TZFileUse::Held);
  EXPECT_FALSE(CanOpenFile(Path("f"), KOpenReadExclusive));
}

// Why an open for reading and writing was refused, as the system says it: a sharing
// violation is another program's hold, a missing right or a read-only volume is not.
TEST_F(IOUtilsTest, TheReasonOfARefusedOpen) {
  struct Case {
    const char* Name;
    int Code;
    bool Sharing;
    TZFileUse Use;
  };
  const Case Cases[] = {
      {"sharing violation", KOsSharing, true, TZFileUse::Held},
      {"access denied", KOsAccessDenied, false, TZFileUse::Denied},
      {"read-only volume", KOsReadOnlyVolume, false, TZFileUse::ReadOnlyVolume},
      {"another failure", KOsIoError, false, TZFileUse::Held},
  };
  WriteFileBytes(Path("f"), "x");
  for (const Case& C : Cases) {
    TZFaultFileSystem Faults;
    Faults.Inject({TZFileOp::Open, QStringLiteral("f"), 0, -1, C.Code, C.Sharing});
    TZScopedFileSystem Scope(Faults);
    EXPECT_EQ(FileUse(Path("f")), C.Use) << C.Name;
    EXPECT_TRUE(IsFileInUse(Path("f"))) << C.Name;
  }
}

#ifndef _WIN32
// A game file that the player does not own (installed by another account), held
// open by one of the player's programs: the kernel grants no lease to a caller that
// does not own the file, so the probe must see the holder another way. Needs a
// second user: run as root, the holder and the prober become an ordinary user id.
struct TZForeignHolder {
  const char* Name;
  int HolderFlags;  // -1: nobody holds the file
  TZFileUse Use;
  bool ReadExclusive;   // CanOpenFile(KOpenReadExclusive)
  bool ReadSharedRead;  // CanOpenFile(0x20): others may read, a writer conflicts
  bool HeldForReading;  // IsHeldForReading: the file is held, its rights do not matter
};
void PrintTo(const TZForeignHolder& Row, std::ostream* Out) { *Out << Row.Name; }

class IOUtilsForeignFile : public IOUtilsTest,
                           public ::testing::WithParamInterface<TZForeignHolder> {};

constexpr uid_t KPlayer = 7013;

// Becomes the player, a process whose descriptors the player's others may inspect
// (a process that changed its user is not, until told so).
bool BecomePlayer() {
  return ::setgid(KPlayer) == 0 && ::setuid(KPlayer) == 0 &&
         ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) == 0;
}

TEST_P(IOUtilsForeignFile, HolderIsSeenWithoutALease) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as two users (uid 0 and 7013)";
  const TZForeignHolder& Row = GetParam();
  const QString File = Path("foreign");
  WriteFileBytes(File, "x");
  const QByteArray Name = QFile::encodeName(File);
  // Owned by root, readable and writable by all, in a folder the player can reach.
  ASSERT_EQ(::chmod(Name.constData(), 0666), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);

  int Ready[2], Release[2];
  ASSERT_EQ(::pipe(Ready), 0);
  ASSERT_EQ(::pipe(Release), 0);
  pid_t Holder = -1;
  if (Row.HolderFlags >= 0) {
    Holder = ::fork();
    ASSERT_GE(Holder, 0);
    if (Holder == 0) {
      ::close(Ready[0]);
      ::close(Release[1]);
      const int Fd = BecomePlayer() ? ::open(Name.constData(), Row.HolderFlags) : -1;
      const char Ok = Fd >= 0 ? 1 : 0;
      if (::write(Ready[1], &Ok, 1) != 1) ::_exit(1);
      char Byte;
      while (::read(Release[0], &Byte, 1) > 0) {
      }
      ::_exit(0);
    }
    char Ok = 0;
    ASSERT_EQ(::read(Ready[0], &Ok, 1), 1);
    ASSERT_EQ(Ok, 1) << "the holder could not open the file as uid 7013";
  }

  int Answer[2];
  ASSERT_EQ(::pipe(Answer), 0);
  const pid_t Prober = ::fork();
  ASSERT_GE(Prober, 0);
  if (Prober == 0) {
    char Found[5] = {0, 0, 0, 0, 0};
    if (BecomePlayer()) {
      // The lease is refused here: without that the row proves nothing.
      const int Probe = ::open(Name.constData(), O_RDONLY | O_NONBLOCK);
      Found[0] = Probe >= 0 && ::fcntl(Probe, F_SETLEASE, F_RDLCK) != 0 && errno == EACCES;
      ::close(Probe);
      Found[1] = static_cast<char>(FileUse(File));
      Found[2] = CanOpenFile(File, KOpenReadExclusive);
      Found[3] = CanOpenFile(File, 0x20);
      Found[4] = IsHeldForReading(File);
    }
    ::_exit(::write(Answer[1], Found, sizeof Found) == sizeof Found ? 0 : 1);
  }
  ::close(Answer[1]);
  char Found[5] = {0, 0, 0, 0, 0};
  const ssize_t Got = ::read(Answer[0], Found, sizeof Found);
  ::close(Answer[0]);
  int Status = 0;
  ::waitpid(Prober, &Status, 0);
  ::close(Release[1]);  // lets the holder go
  if (Holder > 0) ::waitpid(Holder, &Status, 0);
  for (const int Fd : {Ready[0], Ready[1], Release[0]}) ::close(Fd);

  ASSERT_EQ(Got, 5);
  EXPECT_TRUE(Found[0]) << "the player was granted a lease on root's file";
  EXPECT_EQ(static_cast<TZFileUse>(Found[1]), Row.Use);
  EXPECT_EQ(bool(Found[2]), Row.ReadExclusive);
  EXPECT_EQ(bool(Found[3]), Row.ReadSharedRead);
  EXPECT_EQ(bool(Found[4]), Row.HeldForReading);
}

// A file of another account that the player may read but not write: no right, and
// nobody holds it.
TEST_F(IOUtilsTest, AFileThePlayerMayNotWriteIsDenied) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user (uid 7013)";
  const QString File = Path("foreign");
  WriteFileBytes(File, "x");
  ASSERT_EQ(::chmod(QFile::encodeName(File).constData(), 0644), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
  const pid_t Prober = ::fork();
  ASSERT_GE(Prober, 0);
  if (Prober == 0) ::_exit(BecomePlayer() && FileUse(File) == TZFileUse::Denied ? 0 : 1);
  int Status = 0;
  ASSERT_EQ(::waitpid(Prober, &Status, 0), Prober);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0)
      << "a file the player may not write was not reported as such";
}

INSTANTIATE_TEST_SUITE_P(
    Holders, IOUtilsForeignFile,
    ::testing::Values(TZForeignHolder{"Nobody", -1, TZFileUse::Free, true, true, false},
                      TZForeignHolder{"Reader", O_RDONLY, TZFileUse::Held, false, true, true},
                      TZForeignHolder{"Writer", O_WRONLY, TZFileUse::Held, false, false, true},
                      TZForeignHolder{"ReaderAndWriter", O_RDWR, TZFileUse::Held, false, false,
                                      true}),
    [](const auto& Info) { return std::string(Info.param.Name); });
#endif

}  // namespace
