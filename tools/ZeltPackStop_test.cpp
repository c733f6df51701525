// zelt-pack install and uninstall stopped by SIGINT (Ctrl+C) and SIGTERM while their
// walk runs, as the real program in a child process: the walk undoes itself, the game
// folder is byte for byte as before, nothing of the walk is left, a line says so and
// the exit status tells the signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <map>

#include "patcher/text/ZTextPatcher.h"
#include "testsupport/ZTestUtil.h"
#include "tools/ZDemo.h"

namespace {

using TZState = std::map<QString, QByteArray>;

// Every file below Folder with its bytes, the walk's hidden ones too.
TZState StateOf(const QString& Folder) {
  TZState State;
  QDirIterator It(Folder, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Path = It.next();
    State[QDir(Folder).relativeFilePath(Path)] =
        It.fileInfo().isDir() ? QByteArray("<dir>") : ReadFileBytes(Path);
  }
  return State;
}

QByteArray Sha1(const QByteArray& Bytes) {
  return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha1).toHex();
}

class ZeltPackStop : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    QString Error;
    ASSERT_TRUE(MakeDemo(Root.path(), &Error)) << Error.toStdString();
    AddBigEntries();
  }

  QString Data() const { return Root.filePath("archive/DRX"); }
  QString Game() const { return Root.filePath("sourcemods/DRX"); }

  // A large file to add and a long text to patch, so that the walk writes thousands of
  // log lines: with nobody reading them, the pipe fills and the walk waits there,
  // under way, until the signal has come.
  void AddBigEntries() {
    QByteArray Big(16 << 20, '\0');
    for (qsizetype I = 0; I < Big.size(); ++I) Big[I] = char((I * 2654435761u) >> 13);
    WriteFileBytes(Data() + "/sound/vo/big_fr.wav", Big);
    QByteArray Original, Forward = ">5000\r\n", Reverse = ">5000\r\n";
    for (int Line = 1; Line <= 10000; ++Line) {
      const QByteArray Old = "line " + QByteArray::number(Line);
      Original += Old + "\r\n";
      if (Line % 2) continue;
      const QByteArray New = "ligne " + QByteArray::number(Line);
      const QByteArray At = "@" + QByteArray::number(Line) + "\r\n";
      Forward += At + "-" + Old + "\r\n+" + New + "\r\n\\\r\n";
      Reverse += At + "-" + New + "\r\n+" + Old + "\r\n\\\r\n";
    }
    WriteFileBytes(Game() + "/resource/big_english.txt", Original);
    WriteFileBytes(Data() + "/patches/big.patch", Forward);
    WriteFileBytes(Data() + "/patches/big.unpatch", Reverse);
    QByteArray Translated = Original;
    for (int Line = 2; Line <= 10000; Line += 2)
      Translated.replace("\r\nline " + QByteArray::number(Line) + "\r\n",
                         "\r\nligne " + QByteArray::number(Line) + "\r\n");
    const QByteArray BigSha = Sha1(Big);
    Append("zelt_install", {{"$A", "sound\\vo\\big_fr.wav", "null", BigSha, "null", "null"},
                            {"$P", "resource\\big_english.txt", "patches\\big.patch",
                             Sha1(Original), Sha1(Forward), "null"}});
    Append("zelt_uninstall", {{"$D", "sound\\vo\\big_fr.wav", "null", BigSha, "null", "null"},
                              {"$P", "resource\\big_english.txt", "patches\\big.unpatch", "null",
                               Sha1(Reverse), "null"}});
  }
  void Append(const char* Name, const std::vector<std::vector<QByteArray>>& Entries) {
    const QString Ini = Root.filePath("lists/") + Name + ".ini";
    QByteArray Text = ReadFileBytes(Ini);
    const qsizetype At = Text.indexOf("FilesCount=") + 11;
    const qsizetype End = Text.indexOf('\r', At);
    const int Count = Text.mid(At, End - At).toInt();
    Text.replace(At, End - At, QByteArray::number(Count + int(Entries.size())));
    for (std::size_t I = 0; I < Entries.size(); ++I) {
      const auto& E = Entries[I];
      Text += "\r\n[FILE_" + QByteArray::number(Count + int(I)) + "]\r\nTag=" + E[0] +
              "\r\nFile=" + E[1] + "\r\nPatchFile=" + E[2] + "\r\nFileSHA1=" + E[3] +
              "\r\nPatchFileSHA1=" + E[4] + "\r\nFilePatchedSHA1=" + E[5] + "\r\n";
    }
    WriteFileBytes(Ini, Text);
    TZTextPatcher Converter;
    Converter.Convert(Ini, Data() + u'/' + Name);
    ASSERT_EQ(Converter.LastError(), 0) << Name;
  }

  struct TZRun {
    int Status = -1;
    QString Err;
  };
  // Starts the walk, waits until its journal is written (its changes under way), sends
  // Signal, and reads what the program says.
  TZRun StopMidway(const char* Command, int Signal) {
    QProcess Process;
    Process.setWorkingDirectory(Root.filePath("archive"));
    Process.start(QStringLiteral(ZELT_PACK),
                  {QString::fromLatin1(Command), QStringLiteral("--manifest"),
                   Data() + "/game-version.sha1", QStringLiteral("--game"), Game()});
    EXPECT_TRUE(Process.waitForStarted());
    const QString Journal = Game() + "/.zelt-walk/journal";
    for (int Waited = 0; !QFile::exists(Journal) && Waited < 60000; Waited += 5) QThread::msleep(5);
    EXPECT_TRUE(QFile::exists(Journal)) << "the walk never began";
    QThread::msleep(100);
    EXPECT_EQ(Process.state(), QProcess::Running) << "the walk ended before the signal";
    ::kill(pid_t(Process.processId()), Signal);
    TZRun Run;
    if (!Process.waitForFinished(60000) || Process.exitStatus() != QProcess::NormalExit) return Run;
    Run.Status = Process.exitCode();
    Run.Err = QString::fromUtf8(Process.readAllStandardError());
    return Run;
  }

  QTemporaryDir Root;
};

TEST_P(ZeltPackStop, AStoppedWalkLeavesTheFolderAsBefore) {
  const int Signal = GetParam();
  // The installation, from the shipped game.
  const TZState Shipped = StateOf(Game());
  const TZRun Install = StopMidway("install", Signal);
  EXPECT_EQ(Install.Status, 128 + Signal) << Install.Err.toStdString();
  EXPECT_TRUE(Install.Err.contains(QStringLiteral("Installation arrêtée à votre demande")))
      << Install.Err.toStdString();
  EXPECT_EQ(StateOf(Game()), Shipped);

  // The removal, from the installed game.
  QProcess Whole;
  Whole.setWorkingDirectory(Root.filePath("archive"));
  Whole.setStandardOutputFile(QProcess::nullDevice());
  Whole.start(QStringLiteral(ZELT_PACK),
              {QStringLiteral("install"), QStringLiteral("--manifest"),
               Data() + "/game-version.sha1", QStringLiteral("--game"), Game()});
  ASSERT_TRUE(Whole.waitForFinished(120000));
  ASSERT_EQ(Whole.exitCode(), 0) << Whole.readAllStandardError().toStdString();
  const TZState Installed = StateOf(Game());
  const TZRun Uninstall = StopMidway("uninstall", Signal);
  EXPECT_EQ(Uninstall.Status, 128 + Signal) << Uninstall.Err.toStdString();
  EXPECT_TRUE(Uninstall.Err.contains(QStringLiteral("Désinstallation arrêtée à votre demande")))
      << Uninstall.Err.toStdString();
  EXPECT_EQ(StateOf(Game()), Installed);
}

INSTANTIATE_TEST_SUITE_P(Signals, ZeltPackStop, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& Info) {
                           return std::string(Info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace
