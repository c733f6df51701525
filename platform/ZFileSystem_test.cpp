#include "platform/ZFileSystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>

#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZTestUtil.h"

namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  QString Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
  QTemporaryDir Dir;
  TZFileSystem& Fs = NativeFileSystem();
};

TEST_F(FileSystemTest, FilesAndFoldersAreTold) {
  WriteFileBytes(Path("a"), "x");
  EXPECT_TRUE(Fs.FileExists(Path("a")));
  EXPECT_FALSE(Fs.FileExists(Dir.path()));
  EXPECT_TRUE(Fs.DirExists(Dir.path()));
  EXPECT_FALSE(Fs.FileExists(Path("missing")));
  EXPECT_FALSE(Fs.FileExists(QString()));
}

TEST_F(FileSystemTest, ReadOnlyAttributeBindsRootToo) {
  WriteFileBytes(Path("ro"), "keep");
  ::chmod(QFile::encodeName(Path("ro")).constData(), 0444);
  TZOsError Error;
  EXPECT_TRUE(Fs.IsReadOnly(Path("ro")));
  EXPECT_EQ(Fs.Open(Path("ro"), TZAccess::ReadWrite, TZShare::ReadWrite, &Error), nullptr);
  EXPECT_EQ(Error.Code, EACCES);
  EXPECT_NE(Fs.Open(Path("ro"), TZAccess::Read, TZShare::None, nullptr), nullptr);
  EXPECT_FALSE(Fs.Remove(Path("ro"), nullptr));
  WriteFileBytes(Path("new"), "new");
  EXPECT_FALSE(Fs.Rename(Path("new"), Path("ro"), true, nullptr));
  EXPECT_EQ(Fs.Create(Path("ro"), TZCreate::Replace, nullptr), nullptr);
  EXPECT_EQ(ReadFileBytes(Path("ro")), "keep");
}

TEST_F(FileSystemTest, NoSharingIsRefusedWhileAnotherDescriptorHoldsTheFile) {
  WriteFileBytes(Path("held"), "x");
  const int Other = ::open(QFile::encodeName(Path("held")).constData(), O_RDONLY);
  ASSERT_GE(Other, 0);
  TZOsError Error;
  EXPECT_EQ(Fs.Open(Path("held"), TZAccess::ReadWrite, TZShare::None, &Error), nullptr);
  EXPECT_TRUE(Error.SharingViolation);
  // A reader does not stop others who only read.
  EXPECT_NE(Fs.Open(Path("held"), TZAccess::Read, TZShare::Read, nullptr), nullptr);
  ::close(Other);
  EXPECT_NE(Fs.Open(Path("held"), TZAccess::ReadWrite, TZShare::None, nullptr), nullptr);
}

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
  auto File = Fs.Create(Path("f"), TZCreate::Replace, nullptr);
  ASSERT_NE(File, nullptr);
  EXPECT_TRUE(File->Write("abc", 3));
  EXPECT_TRUE(File->Flush());
  EXPECT_EQ(File->Size(), 3);
  File.reset();
  EXPECT_EQ(ReadFileBytes(Path("f")), "abc");
}

TEST_F(FileSystemTest, FaultsFireOnTheNamedCallAndAreRecorded) {
  WriteFileBytes(Path("f"), QByteArray(100, 'x'));
  TZFaultFileSystem Faults;
  TZScopedFileSystem Scope(Faults);
  Faults.Inject({TZFileOp::Read, QStringLiteral("f"), 1, 1, ENOSPC});
  auto File = FileSystem().Open(Path("f"), TZAccess::Read, TZShare::ReadWrite, nullptr);
  ASSERT_NE(File, nullptr);
  char Buffer[10];
  EXPECT_EQ(File->Read(Buffer, 10), 10);  // the first read is let through
  EXPECT_EQ(File->Read(Buffer, 10), -1);
  EXPECT_EQ(File->Error().Code, ENOSPC);
  EXPECT_EQ(File->Read(Buffer, 10), 10);  // one failure only
  EXPECT_EQ(Faults.InjectedCount(), 1);
  ASSERT_EQ(Faults.Calls().size(), 4u);
  EXPECT_EQ(Faults.Calls()[0].Op, TZFileOp::Open);

  Faults.Inject({TZFileOp::Open, QString(), 0, 1, EBUSY, true});
  TZOsError Error;
  EXPECT_EQ(FileSystem().Open(Path("f"), TZAccess::Read, TZShare::None, &Error), nullptr);
  EXPECT_TRUE(Error.SharingViolation);
  EXPECT_THROW(ReadWholeFile(Path("missing")), EZFileError);
}

TEST_F(FileSystemTest, ReadWholeFileReturnsEveryByte) {
  QByteArray Big(300000, '\0');
  for (int I = 0; I < Big.size(); ++I) Big[I] = char(I * 7);
  WriteFileBytes(Path("big"), Big);
  EXPECT_EQ(ReadWholeFile(Path("big")), Big);
}

TEST(FileErrorText, NamesCallPathAndCauseInFrench) {
  const EZFileError Error(TZOsError{QStringLiteral("write"), QStringLiteral("/g/a.txt"), ENOSPC});
  EXPECT_EQ(Error.Message(),
            QStringLiteral("Erreur d'entrée/sortie : write « /g/a.txt » : espace disque "
                           "insuffisant (%1)")
                .arg(ENOSPC));
}

}  // namespace
