/*
 * Checks the state a patcher keeps apart from the results of its operations: its defaults, the
 * split of error codes into critical and not, and the request record. Each operation overwrites
 * that record with its own action and paths, and the tests read it back through ThreadVars(). The
 * operations run without a thread, so the record can be inspected as soon as a call returns.
 */
#include "patcher/text/ZTextPatcher.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TextPatcher, StartsEmpty) {
  TZTextPatcher Patcher;
  EXPECT_EQ(Patcher.BufferSize(), 512);
  EXPECT_EQ(Patcher.LastError(), 0);
  EXPECT_TRUE(Patcher.FileHeaders().isEmpty());
  EXPECT_EQ(Patcher.ThreadVars().Action, tptaNull);
  EXPECT_FALSE(Patcher.ThreadRunning());
  EXPECT_FALSE(Patcher.Threaded());
}

TEST(TextPatcher, CriticalCodes) {
  // After these codes a run can go on; 2007 and 2008, for instance, cost only the record
  // concerned.
  for (int Code : {2007, 2008, 4004, 5004, 5005, 6000, 6001, 6002})
    EXPECT_FALSE(TZTextPatcher::IsCriticalError(quint16(Code))) << Code;
  // 0 counts as critical too, so the function cannot tell whether an error occurred at all.
  for (int Code : {0, 1000, 1004, 1006, 2006, 3002, 4003, 5003, 5006})
    EXPECT_TRUE(TZTextPatcher::IsCriticalError(quint16(Code))) << Code;
}

TEST(TextPatcher, ThreadControlChangesNothingWithoutAWorker) {
  TZTextPatcher Patcher;
  // Fills the record with a real request first, so that a thread call that reset it would show.
  Patcher.Delete(QStringLiteral("/nonexistent/a"));
  const TZTPThreadRec Before = Patcher.ThreadVars();
  Patcher.StartThread();
  Patcher.PauseThread();
  Patcher.ResumeThread();
  Patcher.TerminateThread();
  Patcher.WaitFor();
  EXPECT_EQ(Patcher.ThreadVars().Action, Before.Action);
  EXPECT_EQ(Patcher.ThreadVars().DelFilePath, Before.DelFilePath);
}

// Each operation records its own action and arguments, with the other fields empty.
TEST(TextPatcher, OperationsRecordTheirRequest) {
  QTemporaryDir Dir;
  const QString A = Dir.filePath(QStringLiteral("a")), B = Dir.filePath(QStringLiteral("b"));
  TZTextPatcher Patcher;
  // The order of the fields here fixes the position of each path in the expected lists below.
  auto Filled = [](const TZTPThreadRec& R) {
    return QStringList{R.CopySourceFile, R.CopyDestFile, R.PatchFile, R.FileToPatch,
                       R.DelFilePath, R.LoadFilePath, R.ConvSourceFile, R.ConvDestFile};
  };
  Patcher.Copy(A, B);
  EXPECT_EQ(Patcher.ThreadVars().Action, tptaCopyFile);
  EXPECT_EQ(Filled(Patcher.ThreadVars()), (QStringList{A, B, "", "", "", "", "", ""}));
  Patcher.Patch(A, B);
  EXPECT_EQ(Patcher.ThreadVars().Action, tptaPatchFile);
  EXPECT_EQ(Filled(Patcher.ThreadVars()), (QStringList{"", "", A, B, "", "", "", ""}));
  Patcher.Delete(A);
  EXPECT_EQ(Patcher.ThreadVars().Action, tptaDeleteFile);
  EXPECT_EQ(Filled(Patcher.ThreadVars()), (QStringList{"", "", "", "", A, "", "", ""}));
  Patcher.Load(A);
  EXPECT_EQ(Patcher.ThreadVars().Action, tptaLoadFromFile);
  EXPECT_EQ(Filled(Patcher.ThreadVars()), (QStringList{"", "", "", "", "", A, "", ""}));
  Patcher.Convert(A, B);
  EXPECT_EQ(Patcher.ThreadVars().Action, tptaConvertList);
  EXPECT_EQ(Filled(Patcher.ThreadVars()), (QStringList{"", "", "", "", "", "", A, B}));
}

}  // namespace
