#include "util/ZAtomicFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/ZPaths.h"
#include "platform/ZTestFiles.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZFaultSweep.h"
#include "testsupport/ZTestUtil.h"

namespace {

TEST(AtomicFile, ReplacesTheTargetAndKeepsItsPermissions) {
  QTemporaryDir Dir;
  const QString Target = Dir.filePath(QStringLiteral("t.txt"));
  WriteFileBytes(Target, "old");
  QFile::setPermissions(Target, QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_TRUE(SetKeptAttribute(Target));
  const QFile::Permissions Before = QFile::permissions(Target);
  WriteFileAtomically(Target, "new content");
  EXPECT_EQ(ReadFileBytes(Target), "new content");
  EXPECT_TRUE(HasKeptAttribute(Target));
  EXPECT_EQ(QFile::permissions(Target), Before);
  EXPECT_EQ(FilesBelow(Dir.path()), QStringList{QStringLiteral("t.txt")});
}

TEST(AtomicFile, CreatesAMissingTarget) {
  QTemporaryDir Dir;
  const QString Target = Dir.filePath(QStringLiteral("n.txt"));
  WriteFileAtomically(Target, "fresh");
  EXPECT_EQ(ReadFileBytes(Target), "fresh");
}

// Every call of a replacement fails in turn: the target stays as it was and no
// temporary file is left.
TEST(AtomicFile, AnyFailingCallLeavesTheTargetAsItWas) {
  QTemporaryDir Dir;
  const QString Target = Dir.filePath(QStringLiteral("t.txt"));
  TZSweepOptions Options;
  Options.Codes = {KOsDiskFull};
  Options.SharingOnOpen = false;
  // The folder sync is best effort, and the removal only tidies after a failure.
  Options.Spared = [](const TZFileCall& Call) {
    return Call.Op == TZFileOp::SyncFolder || Call.Op == TZFileOp::Remove;
  };
  bool Threw = false;
  TZFaultSweep Sweep([&] { WriteFileBytes(Target, "old"); },
                     [&] {
                       Threw = ThrewFileError([&] { WriteFileAtomically(Target, "new"); });
                       return std::string();
                     },
                     Options);
  Sweep.Record();
  ASSERT_FALSE(Threw);
  const TZSweepResult Result = Sweep.FailEach([&](const TZSweepRun& Run) {
    EXPECT_TRUE(Threw) << Run.Describe();
    EXPECT_EQ(ReadFileBytes(Target), "old") << Run.Describe();
    EXPECT_EQ(FilesBelow(Dir.path()), QStringList{QStringLiteral("t.txt")});
  });
  EXPECT_EQ(Result.Unfired, std::vector<std::string>());
  EXPECT_GE(Result.Runs, 5);  // create, write, flush, close, chmod, rename
}

// A read-only target is refused, and refused before the temporary file is given its
// permissions: a read-only temporary file could not be removed again.
TEST(AtomicFile, ReadOnlyTargetIsRefusedWithoutLeavingItsTemporaryFile) {
  QTemporaryDir Dir;
  const QString Target = Dir.filePath(QStringLiteral("t.txt"));
  WriteFileBytes(Target, "old");
  ASSERT_TRUE(QFile::setPermissions(Target, QFile::ReadOwner | QFile::ReadGroup));
  EXPECT_TRUE(ThrewFileError([&] { WriteFileAtomically(Target, "new"); }));
  EXPECT_EQ(ReadFileBytes(Target), "old");
  EXPECT_EQ(FilesBelow(Dir.path()), QStringList{QStringLiteral("t.txt")});
  QFile::setPermissions(Target, QFile::ReadOwner | QFile::WriteOwner);
}

// Names that leave no room for the temporary suffix within the 255 bytes of a file
// name get a temporary name of their own length, in the same folder.
struct TZLongName {
  const char* Name;
  QString File;
};
void PrintTo(const TZLongName& Row, std::ostream* Out) { *Out << Row.Name; }

class AtomicFileLongName : public testing::TestWithParam<TZLongName> {};

TEST_P(AtomicFileLongName, IsCreatedAndReplaced) {
  QTemporaryDir Dir;
  const QString Target = Dir.filePath(GetParam().File);
  TZFaultFileSystem Probe;
  TZScopedFileSystem Scope(Probe);
  WriteFileAtomically(Target, "first");
  WriteFileAtomically(Target, "second");
  EXPECT_EQ(ReadFileBytes(Target), "second");
  EXPECT_EQ(FilesBelow(Dir.path()), QStringList{GetParam().File});
  for (const TZFileCall& Call : Probe.Calls()) {
    if (Call.Op != TZFileOp::Create) continue;
    EXPECT_EQ(FolderOf(Call.Path), FolderOf(Target));
    EXPECT_LE(QStringView(Call.Path).sliced(FileNameStart(Call.Path)).toUtf8().size(), 255);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, AtomicFileLongName,
    testing::Values(TZLongName{"RoomForTheSuffix", QString(242, QLatin1Char('a'))},
                    TZLongName{"OneByteShort", QString(243, QLatin1Char('a'))},
                    TZLongName{"LongestName", QString(255, QLatin1Char('a'))},
                    TZLongName{"TwoByteLetters", QString(127, QChar(0xE9))}),
    [](const testing::TestParamInfo<TZLongName>& Info) { return std::string(Info.param.Name); });

// The folder syncs that follow renames: one per rename without a batch; inside a
// batch none until its end, then one per folder touched, after every rename.
TEST(AtomicFile, FolderSyncsWaitForTheBatchAndComeOncePerFolder) {
  QTemporaryDir Dir;
  QDir(Dir.path()).mkpath(QStringLiteral("sub"));
  const QStringList Targets = {Dir.filePath(QStringLiteral("a")), Dir.filePath(QStringLiteral("b")),
                               Dir.filePath(QStringLiteral("sub/c")),
                               Dir.filePath(QStringLiteral("d"))};
  const auto Syncs = [](const TZFaultFileSystem& Fs) {
    QStringList Folders;
    for (const TZFileCall& Call : Fs.Calls())
      if (Call.Op == TZFileOp::SyncFolder) Folders << QDir::cleanPath(Call.Path);
    return Folders;
  };
  {
    TZFaultFileSystem Probe;
    TZScopedFileSystem Scope(Probe);
    for (const QString& Target : Targets) WriteFileAtomically(Target, "x");
    EXPECT_EQ(Syncs(Probe).size(), Targets.size());
  }
  TZFaultFileSystem Probe;
  TZScopedFileSystem Scope(Probe);
  {
    TZFolderSyncBatch Batch;
    {
      TZFolderSyncBatch Inner;  // a nested batch leaves the syncs to the outer one
      WriteFileAtomically(Targets[0], "y");
    }
    for (const QString& Target : Targets.mid(1)) WriteFileAtomically(Target, "y");
    EXPECT_TRUE(Syncs(Probe).isEmpty());
  }
  const QStringList Expected = {QDir::cleanPath(Dir.path()),
                                QDir::cleanPath(Dir.filePath(QStringLiteral("sub")))};
  EXPECT_EQ(Syncs(Probe), Expected);
  // Every sync comes after the last rename.
  const std::vector<TZFileCall>& Calls = Probe.Calls();
  std::size_t LastRename = 0, FirstSync = Calls.size();
  for (std::size_t I = 0; I < Calls.size(); ++I) {
    if (Calls[I].Op == TZFileOp::Rename) LastRename = I;
    if (Calls[I].Op == TZFileOp::SyncFolder) FirstSync = std::min(FirstSync, I);
  }
  EXPECT_LT(LastRename, FirstSync);
  for (const QString& Target : Targets) EXPECT_EQ(ReadFileBytes(Target), "y");
}

}  // namespace
