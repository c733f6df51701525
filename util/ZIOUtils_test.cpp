#include "util/ZIOUtils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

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

TEST_F(IOUtilsTest, IsFileInUse) {
  WriteFileBytes(Path("f"), "x");
  EXPECT_FALSE(IsFileInUse(Path("missing")));
  EXPECT_FALSE(IsFileInUse(Dir.path()));
  EXPECT_FALSE(IsFileInUse(Path("f")));
  const int Reader = ::open(QFile::encodeName(Path("f")).constData(), O_RDONLY);
  EXPECT_TRUE(IsFileInUse(Path("f")));
  ::close(Reader);
  EXPECT_FALSE(IsFileInUse(Path("f")));
  MakeReadOnly(Path("f"));
  EXPECT_TRUE(IsFileInUse(Path("f")));
}

TEST_F(IOUtilsTest, InUseThroughTheSeam) {
  WriteFileBytes(Path("f"), "x");
  TZFaultFileSystem Faults;
  Faults.Inject({TZFileOp::Open, QStringLiteral("f"), 0, -1, 16, true});
  TZScopedFileSystem Scope(Faults);
  EXPECT_TRUE(IsFileInUse(Path("f")));
  EXPECT_FALSE(CanOpenFile(Path("f"), KOpenReadExclusive));
}

}  // namespace
