#include "tools/ZDemo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "testsupport/ZTestUtil.h"

namespace {

TEST(Demo, IsTheSameEveryTime) {
  QTemporaryDir A, B;
  QString Error;
  ASSERT_TRUE(MakeDemo(A.filePath("d"), &Error)) << Error.toStdString();
  ASSERT_TRUE(MakeDemo(B.filePath("d"), &Error)) << Error.toStdString();
  const QStringList Files = FilesBelow(A.filePath("d"));
  ASSERT_EQ(Files, FilesBelow(B.filePath("d")));
  for (const QString& File : Files) {
    if (File.endsWith(QStringLiteral("registry.vdf"))) continue;  // names its own folder
    EXPECT_EQ(ReadFileBytes(A.filePath("d/") + File), ReadFileBytes(B.filePath("d/") + File))
        << File.toStdString();
  }
  EXPECT_FALSE(MakeDemo(A.filePath("d"), &Error));  // never over an existing demo
  EXPECT_FALSE(Error.isEmpty());
}

// The default ZELT_GAME_MANIFEST is the demo game's: the build writes the manifest of
// the game it was given, and the committed one must be that.
TEST(Demo, TheCommittedManifestIsThatOfTheDemoGame) {
  QTemporaryDir Root;
  QString Error;
  ASSERT_TRUE(MakeDemo(Root.path(), &Error)) << Error.toStdString();
  EXPECT_EQ(ReadFileBytes(Root.filePath("archive/DRX/game-version.sha1")),
            ReadFileBytes(SourceDir() + QStringLiteral("/res/game-version.sha1")))
      << "write archive/DRX/game-version.sha1 of a new demo into res/game-version.sha1";
  QStringList Game = FilesBelow(Root.filePath("sourcemods/DRX"));
  EXPECT_EQ(Game, DemoGameFiles());
  // The data folder holds what the two games differ by, and the lists.
  EXPECT_EQ(
      FilesBelow(Root.filePath("archive/DRX")),
      QStringList({"game-version.sha1", "lisez-moi_drx_fr.txt",
                   "materials/vgui/chapters/chapter1_fr.vtf", "patches/chapters.patch",
                   "patches/chapters.unpatch", "patches/drx_english.patch",
                   "patches/drx_english.unpatch", "patches/titles.patch", "patches/titles.unpatch",
                   "resource/drx_french.txt", "sound/vo/intro_fr.wav", "zelt_install",
                   "zelt_install.ini", "zelt_uninstall", "zelt_uninstall.ini", "zelt_version"}));
}

}  // namespace
