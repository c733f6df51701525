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
#include "platform/ZFaultFileSystem.h"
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

  WriteFileBytes(Target, Old);
  TZFaultFileSystem Probe;
  {
    TZScopedFileSystem Scope(Probe);
    ASSERT_TRUE(Log.SaveLogToFile(Target));
  }
  const QByteArray Saved = ReadFileBytes(Target);
  const std::vector<TZFileCall> Calls = Probe.Calls();
  ASSERT_GE(Calls.size(), 6u);

  int Injected = 0;
  // Outside the loop: a watcher armed for a save that needed no dialog stays armed
  // for a while and may be the one that answers the next dialog.
  QString Text;
  bool Dialog = false;
  for (std::size_t I = 0; I < Calls.size(); ++I) {
    int Skip = 0;
    for (std::size_t J = 0; J < I; ++J) Skip += Calls[J].Op == Calls[I].Op;
    for (const int Code : {KOsDiskFull, KOsIoError, KOsAccessDenied}) {
      const std::string Call = std::string(FileOpName(Calls[I].Op)) + " #" + std::to_string(I) +
                               ", code " + std::to_string(Code);
      WriteFileBytes(Target, Old);
      TZFaultFileSystem Faults;
      Faults.Inject({Calls[I].Op, QString(), Skip, 1, Code, false, /*Partial*/ true});
      Text.clear();
      Dialog = false;
      WhenModal([&](QWidget* Dlg) {
        Dialog = true;
        if (auto* Box = qobject_cast<QMessageBox*>(Dlg)) Text = Box->text();
        Dlg->close();
      });
      bool Ok;
      {
        TZScopedFileSystem Scope(Faults);
        Ok = Log.SaveLogToFile(Target);
      }
      ASSERT_EQ(Faults.InjectedCount(), 1) << Call;
      ++Injected;
      EXPECT_EQ(FilesBelow(Dir.path()), QStringList{QStringLiteral("journal.log")}) << Call;
      if (Ok) {
        EXPECT_FALSE(Dialog) << Call;
        EXPECT_EQ(ReadFileBytes(Target), Saved) << Call;
        continue;
      }
      EXPECT_TRUE(Dialog) << Call;
      EXPECT_TRUE(Text.startsWith(QStringLiteral("Impossible de créer le fichier \"%1\". ")
                                      .arg(QDir::toNativeSeparators(Target))))
          << Call << ": " << Text.toStdString();
      EXPECT_EQ(ReadFileBytes(Target), Old) << Call;
    }
  }
  std::printf("[ faults ] save log: %d calls, %d faults injected\n", int(Calls.size()), Injected);
}

}  // namespace
