// Fault injection for saving the log: a save first runs cleanly under a recording
// file system, then each recorded call (create, each write, flush, close, chmod,
// rename, removal, folder sync) fails in turn with disk full, input/output error and
// permission refused, a failing write putting half its bytes on disk first. Each
// run must end with the program's error dialog and the old file exactly as it was,
// or, when the lost call does not matter (the best-effort folder sync), with the new
// log complete; no temporary file may stay beside it.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTemporaryDir>
#include <cstdio>

#include "log/ULog.h"
#include "testsupport/ZFaultSweep.h"
#include "testsupport/ZTestUtil.h"
#include "ui/ZGuiTestUtil.h"

namespace {

TEST(FormLogFaults, EveryFailingCallOfASaveLeavesTheOldFileAndSaysSo) {
  QTemporaryDir Dir;
  const QString Target = Dir.filePath(QStringLiteral("journal.log"));
  const QByteArray Old = "ancien journal\r\n";
  TFormLog Log;
  // Enough lines for several writes of the save.
  for (int I = 0; I < 40000; ++I)
    Log.WriteInfo(QStringLiteral("Progression de la copie [%1/40000].").arg(I));
  Log.WriteError(QStringLiteral("Impossible de créer le fichier \"x\""));

  // Outside the runs: a watcher armed for a save that needed no dialog stays armed for
  // a while and may be the one that answers the next dialog.
  QString Text;
  bool Dialog = false;
  bool Ok = false;
  TZFaultSweep Sweep(
      [&] {
        WriteFileBytes(Target, Old);
        Text.clear();
        Dialog = false;
        WhenModal([&](QWidget* Dlg) {
          Dialog = true;
          if (auto* Box = qobject_cast<QMessageBox*>(Dlg)) Text = Box->text();
          Dlg->close();
        });
      },
      [&] {
        Ok = Log.SaveLogToFile(Target);
        return std::string(Ok ? "saved" : "dialog");
      });
  ASSERT_GE(Sweep.Record().size(), 6u);
  ASSERT_TRUE(Ok);
  const QByteArray Saved = ReadFileBytes(Target);

  const TZSweepResult Result = Sweep.FailEach([&](const TZSweepRun& Run) {
    const std::string Call = Run.Describe();
    EXPECT_EQ(FilesBelow(Dir.path()), QStringList{QStringLiteral("journal.log")}) << Call;
    if (Ok) {
      EXPECT_FALSE(Dialog) << Call;
      EXPECT_EQ(ReadFileBytes(Target), Saved) << Call;
      return;
    }
    EXPECT_TRUE(Dialog) << Call;
    EXPECT_TRUE(Text.startsWith(QStringLiteral("Impossible de créer le fichier \"%1\". ")
                                    .arg(QDir::toNativeSeparators(Target))))
        << Call << ": " << Text.toStdString();
    EXPECT_EQ(ReadFileBytes(Target), Old) << Call;
  });
  EXPECT_EQ(Result.Unfired, std::vector<std::string>());
  std::fputs(Result.Figures("save log").c_str(), stdout);
}

}  // namespace
