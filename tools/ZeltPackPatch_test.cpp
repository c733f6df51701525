// zelt-pack patch, run as the real program on the fixtures under
// tools/testdata/patch/: the printed lines, the exit status and the target's bytes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "testsupport/ZTestUtil.h"

namespace {

struct TZRun {
  int Status = -1;
  QByteArray Out;
  QByteArray Err;
};

TZRun RunZeltPack(const QString& Folder, const QStringList& Args) {
  QProcess Process;
  Process.setWorkingDirectory(Folder);
  Process.start(QStringLiteral(ZELT_PACK), Args);
  TZRun Run;
  if (!Process.waitForFinished(60000) || Process.exitStatus() != QProcess::NormalExit) return Run;
  Run.Status = Process.exitCode();
  Run.Out = Process.readAllStandardOutput();
  Run.Err = Process.readAllStandardError();
  return Run;
}

struct TZFixtureCase {
  const char*
      Name;  // folder under tools/testdata/patch: patch.txt, target.txt, expected.txt, stdout.txt
  int Status;
};

void PrintTo(const TZFixtureCase& Case, std::ostream* Out) { *Out << Case.Name; }

const TZFixtureCase KFixtures[] = {
    // UTF-16 LE game file with CR LF, Windows-1252 patch: case differences match, a
    // trailing blank in the game's line does not (2008), records in any order.
    {"utf16le-crlf", 1},
    // Windows-1252 file with LF ends and no final line end, UTF-8 patch with a mark.
    {"ansi-lf", 0},
    // Header with letters (6000), "@" lines without a number (6001), text before any
    // line number (6002): the usable records are still applied.
    {"bad-lines", 1},
    // UTF-16 BE with CR ends; records for line 0 and past the end (2007).
    {"out-of-range", 1},
    // Blank first line: 6000, then 2006, and the target is not rewritten.
    {"blank-header", 1},
};

class ZeltPackPatchTest : public ::testing::TestWithParam<TZFixtureCase> {};

TEST_P(ZeltPackPatchTest, LinesStatusAndBytes) {
  const TZFixtureCase& Case = GetParam();
  const QString Source =
      SourceDir() + QStringLiteral("/tools/testdata/patch/") + QString::fromLatin1(Case.Name);
  QTemporaryDir Dir;
  for (const char* Name : {"patch.txt", "target.txt"})
    WriteFileBytes(Dir.filePath(QString::fromLatin1(Name)),
                   ReadFileBytes(Source + QLatin1Char('/') + QString::fromLatin1(Name)));
  const TZRun Run = RunZeltPack(Dir.path(), {"patch", "patch.txt", "target.txt"});
  EXPECT_EQ(Run.Status, Case.Status);
  EXPECT_EQ(QString::fromUtf8(Run.Out).toStdString(),
            QString::fromUtf8(ReadFileBytes(Source + QStringLiteral("/stdout.txt"))).toStdString());
  EXPECT_EQ(Run.Err, QByteArray());
  EXPECT_EQ(ReadFileBytes(Dir.filePath(QStringLiteral("target.txt"))).toHex(' '),
            ReadFileBytes(Source + QStringLiteral("/expected.txt")).toHex(' '));
  EXPECT_EQ(FilesBelow(Dir.path()), (QStringList{"patch.txt", "target.txt"}));
}

INSTANTIATE_TEST_SUITE_P(ZeltPack, ZeltPackPatchTest, ::testing::ValuesIn(KFixtures),
                         [](const auto& Info) {
                           std::string Name = Info.param.Name;
                           for (char& C : Name)
                             if (C == '-') C = '_';
                           return Name;
                         });

TEST(ZeltPackPatch, WrongUsageExitsWithTwo) {
  QTemporaryDir Dir;
  for (const QStringList& Args :
       {QStringList{"patch"}, QStringList{"patch", "a"}, QStringList{"patch", "a", "b", "c"}}) {
    const TZRun Run = RunZeltPack(Dir.path(), Args);
    EXPECT_EQ(Run.Status, 2);
    EXPECT_TRUE(Run.Out.isEmpty());
    EXPECT_TRUE(Run.Err.startsWith("Usage : zelt-pack patch PATCH CIBLE\n")) << Run.Err.constData();
  }
}

// The message of a critical code keeps its line feed: two lines on the terminal.
TEST(ZeltPackPatch, MissingTargetIsAnErrorLine) {
  QTemporaryDir Dir;
  WriteFileBytes(Dir.filePath(QStringLiteral("patch.txt")), ">1\n@1\n-a\n+b\n\\\n");
  const TZRun Run = RunZeltPack(Dir.path(), {"patch", "patch.txt", "absent.txt"});
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(QString::fromUtf8(Run.Out),
            QStringLiteral("[ERROR] Une erreur a été levée durant la modification :\n"
                           "[ERROR] Impossible de localiser le fichier à patcher \"absent.txt\".\n"
                           "Fichier introuvable\n"));
}

}  // namespace
