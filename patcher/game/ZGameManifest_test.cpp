// The run-time manifest: sha1sum's forms read into the five files in table order, and
// each way a manifest can be wrong told with its line.
#include "patcher/game/ZGameManifest.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "testsupport/ZTestUtil.h"

namespace {

// KB is the upper-case one, which lets the test see that digests are lowered. These stay above
// KGood because globals of one file are initialised in order, and KGood is built from them.
const QByteArray KA(40, 'a'), KB(40, 'B'), KC(40, 'c'), KD(40, 'd'), KE(40, 'e');

// The five files in another order, in each of sha1sum's forms.
const QByteArray KGood = "# the demo\n\n" + KE + "  maps/credits.bsp\r\n" + KD + " *maplist.txt\n" +
                         KC + "  gameinfo.txt\n" + "\\" + KB + "  drx.fgd\n" + KA +
                         "  base.fgd   \n";

// The manifest starts with maps/credits.bsp, the last file of the table, so a reader that kept the
// order of the lines would fail at index 0.
TEST(GameManifest, ReadsTheFiveFilesInTableOrder) {
  QTemporaryDir Dir;
  const QString Path = Dir.filePath("game.sha1");
  WriteFileBytes(Path, KGood);
  TZGameVersion Version;
  QString Error;
  ASSERT_TRUE(ReadGameManifest(Path, Version, Error)) << Error.toStdString();
  // An assertion, since the loop below indexes up to 4.
  ASSERT_EQ(Version.size(), 5u);
  const char* Names[] = {"base.fgd", "drx.fgd", "gameinfo.txt", "maplist.txt", "maps\\credits.bsp"};
  const QByteArray Digests[] = {KA, KB.toLower(), KC, KD, KE};
  for (int I = 0; I < 5; ++I) {
    EXPECT_EQ(Version[I].File, QString::fromLatin1(Names[I]));
    EXPECT_EQ(Version[I].SHA1, QString::fromLatin1(Digests[I]));
  }
}

TEST(GameManifest, AWrongManifestIsRefusedWithItsReason) {
  const QByteArray Four =
      KA + "  base.fgd\n" + KB + "  drx.fgd\n" + KC + "  gameinfo.txt\n" + KD + "  maplist.txt\n";
  struct {
    const char* Name;
    QByteArray Text;
    // A fragment of the message, as the full sentence also holds the temporary path.
    const char* Says;
  } const Cases[] = {
      {"a file missing", Four, "ne donne pas l'empreinte de « maps\\credits.bsp »"},
      {"a file twice", Four + KE + "  maplist.txt\n", "nomme deux fois « maplist.txt »"},
      {"another file", Four + KE + "  maps/other.bsp\n", "ligne 5, nomme « maps\\other.bsp »"},
      {"a short digest", Four + QByteArray(39, 'e') + "  maps/credits.bsp\n", "ligne 5, n'est pas"},
      {"not hexadecimal", Four + QByteArray(40, 'g') + "  maps/credits.bsp\n", "ligne 5"},
      {"one blank only", Four + KE + " maps/credits.bsp\n", "ligne 5"},
      {"empty", "", "ne donne pas l'empreinte de « base.fgd »"},
  };
  QTemporaryDir Dir;
  const QString Path = Dir.filePath("game.sha1");
  for (const auto& Case : Cases) {
    WriteFileBytes(Path, Case.Text);
    // One made-up entry: a size of 1 afterwards shows that the five-file table was not assigned.
    TZGameVersion Version{{QStringLiteral("kept"), QStringLiteral("kept")}};
    QString Error;
    EXPECT_FALSE(ReadGameManifest(Path, Version, Error)) << Case.Name;
    EXPECT_TRUE(Error.contains(QString::fromUtf8(Case.Says)))
        << Case.Name << ": " << Error.toStdString();
    EXPECT_EQ(Version.size(), 1u) << Case.Name;  // left as it was
  }
  // A missing file arrives as an exception from the read and must come back as false with a
  // sentence, not escape.
  TZGameVersion Version;
  QString Error;
  EXPECT_FALSE(ReadGameManifest(Dir.filePath("missing.sha1"), Version, Error));
  EXPECT_TRUE(Error.contains(QStringLiteral("est illisible"))) << Error.toStdString();
}

}  // namespace
