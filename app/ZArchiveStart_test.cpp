// A start from inside the zip archive, told from the program's folder: Explorer's
// temporary folder in the path, or the release archive beside the program or in the
// folder above; every other folder is an ordinary one.
#include "app/ZArchiveStart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Case {
  const char* Name;
  // The program's folder: below the test's scratch folder when relative (the files of
  // Files made there first), as given when absolute (nothing on disk: the path alone).
  const char* ProgramDir;
  QStringList Files;  // files made below the scratch folder, "/" ending a folder
  bool Inside;
};

void PrintTo(const Case& C, std::ostream* Out) { *Out << C.Name; }

class ArchiveStart : public ::testing::TestWithParam<Case> {};

TEST_P(ArchiveStart, ToldFromTheProgramsFolder) {
  const Case& C = GetParam();
  QTemporaryDir Scratch;
  ASSERT_TRUE(Scratch.isValid());
  for (const QString& F : C.Files) {
    const QString Path = Scratch.filePath(F);
    if (F.endsWith(u'/')) {
      ASSERT_TRUE(QDir().mkpath(Path)) << Path.toStdString();
      continue;
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path).path()));
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly)) << Path.toStdString();
  }
  const QString Given = QString::fromUtf8(C.ProgramDir);
  const bool Absolute = Given.startsWith(u'/') || (Given.size() > 2 && Given[1] == u':');
  const QString ProgramDir = Absolute ? Given : Scratch.filePath(Given);
  if (!Absolute) {
    ASSERT_TRUE(QDir().mkpath(ProgramDir));
  }
  EXPECT_EQ(StartedInsideArchive(ProgramDir), C.Inside) << ProgramDir.toStdString();
  // The program's folder as Windows writes it names the same folder.
  EXPECT_EQ(StartedInsideArchive(QDir::toNativeSeparators(ProgramDir)), C.Inside);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ArchiveStart,
    ::testing::Values(
        // Explorer's copy of the program alone, the archive's top folder below it.
        Case{"ExplorersTemporaryFolder",
             "C:/Users/Zoé Ærø/AppData/Local/Temp/Temp1_ZELT_Install-1.2.3-windows-x64.zip/"
             "ZELT_Install-1.2.3-windows-x64",
             {},
             true},
        Case{"ExplorersTemporaryFolderWithBackslashes",
             "C:\\Users\\zoe\\AppData\\Local\\Temp\\Temp12_ZELT_Install-1.2.3-windows-x64 (1).zip",
             {},
             true},
        Case{"ExplorersFormInAnotherCase",
             "C:/Users/zoe/AppData/Local/Temp/TEMP3_zelt.ZIP/x",
             {},
             true},
        Case{"ExplorersFormForAnotherArchiveName", "/tmp/Temp2_traduction-fr.zip", {}, true},
        Case{"TempFolderWithoutNumber", "C:/Users/zoe/AppData/Local/Temp/Temp_ZELT.zip", {}, false},
        Case{"TempFolderWithoutArchiveName",
             "C:/Users/zoe/AppData/Local/Temp/Temp1_.zip",
             {},
             false},
        Case{"ZipInTheMiddleOfAName", "/home/zoe/Temp1_notes.zip.d/ZELT", {}, false},
        Case{"TheSystemsTempFolderAlone", "C:/Users/zoe/AppData/Local/Temp", {}, false},
        Case{"DriveRoot", "C:/", {}, false},
        // Taken out of the archive alone, beside it or one folder below it.
        Case{"BesideTheArchive",
             "Downloads",
             {QStringLiteral("Downloads/ZELT_Install-1.2.3-windows-x64.zip")},
             true},
        Case{"BesideTheArchiveRenamedByTheBrowser",
             "Downloads",
             {QStringLiteral("Downloads/zelt_install-1.2.3-windows-x64 (2).ZIP")},
             true},
        Case{"InAFolderBesideTheArchive",
             "Downloads/ZELT_Install-1.2.3-windows-x64",
             {QStringLiteral("Downloads/ZELT_Install-1.2.3-windows-x64.zip")},
             true},
        Case{"TwoFoldersBelowTheArchive",
             "Downloads/ZELT/ZELT_Install-1.2.3-windows-x64",
             {QStringLiteral("Downloads/ZELT_Install-1.2.3-windows-x64.zip")},
             false},
        Case{"BesideAnotherArchive",
             "Downloads",
             {QStringLiteral("Downloads/drx-voices.zip")},
             false},
        Case{"BesideAFolderNamedLikeTheArchive",
             "Downloads",
             {QStringLiteral("Downloads/ZELT_Install-1.2.3-windows-x64.zip/")},
             false},
        Case{"AnOrdinaryFolder",
             "Jeux/Zoé Ærø",
             {QStringLiteral("Jeux/Zoé Ærø/lisez-moi.txt")},
             false}),
    [](const ::testing::TestParamInfo<Case>& Info) { return std::string(Info.param.Name); });

TEST(ArchiveStart, TheMessageSaysToUnpackTheWholeArchive) {
  EXPECT_EQ(UnpackArchiveFirstMessage(),
            QStringLiteral("Décompressez d'abord toute l'archive (clic droit, « Extraire tout… »), "
                           "puis lancez ZELT_Install depuis le dossier obtenu."));
}

}  // namespace
