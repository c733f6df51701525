#include "util/ZAtomicFile.h"

#include "platform/ZFaultFileSystem.h"
#include "testsupport/ZTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(AtomicFile, ReplacesTheTargetAndKeepsItsPermissions) {
  QTemporaryDir Dir;
  const QString Target = Dir.filePath(QStringLiteral("t.txt"));
  WriteFileBytes(Target, "old");
  QFile::setPermissions(Target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  WriteFileAtomically(Target, "new content");
  EXPECT_EQ(ReadFileBytes(Target), "new content");
  EXPECT_TRUE(QFile::permissions(Target) & QFile::ExeOwner);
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
  WriteFileBytes(Target, "old");
  TZFaultFileSystem Probe;
  {
    TZScopedFileSystem Scope(Probe);
    WriteFileAtomically(Target, "new");
  }
  const std::vector<TZFileCall> Calls = Probe.Calls();
  int Failed = 0;
  for (std::size_t I = 0; I < Calls.size(); ++I) {
    if (Calls[I].Op == TZFileOp::SyncFolder || Calls[I].Op == TZFileOp::Remove) continue;
    WriteFileBytes(Target, "old");
    TZFaultFileSystem Faults;
    int Skip = 0;
    for (std::size_t J = 0; J < I; ++J) Skip += Calls[J].Op == Calls[I].Op;
    Faults.Inject({Calls[I].Op, QString(), Skip, 1, ENOSPC, false, true});
    TZScopedFileSystem Scope(Faults);
    EXPECT_THROW(WriteFileAtomically(Target, "new"), EZFileError) << FileOpName(Calls[I].Op);
    EXPECT_EQ(ReadFileBytes(Target), "old") << FileOpName(Calls[I].Op);
    EXPECT_EQ(FilesBelow(Dir.path()), QStringList{QStringLiteral("t.txt")});
    ++Failed;
  }
  EXPECT_GE(Failed, 5);  // create, write, flush, close, chmod, rename
}

}  // namespace
