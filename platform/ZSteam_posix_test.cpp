#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "platform/ZSteam.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZTestUtil.h"

namespace {

// Points HOME at a fresh folder for the life of the test.
class SteamLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(Home.path()));
  }
  void TearDown() override { qputenv("HOME", FOldHome); }

  void Place(const char* Where, const char* Fixture) {
    WriteFileBytes(Home.filePath(QString::fromLatin1(Where)),
                   ReadFileBytes(SourceDir() + QStringLiteral("/platform/testdata/steam/") +
                                 QString::fromLatin1(Fixture)));
  }

  // Each test gets a new fixture object and so an empty folder, which is deleted with it.
  QTemporaryDir Home;
  QByteArray FOldHome;
};

// The first folder named, none when there is none.
std::optional<QString> First() {
  const std::vector<TZSteamFolder> Folders = SteamSourceModFolders();
  if (Folders.empty()) return std::nullopt;
  return Folders.front().SourceMods;
}

// The same places as in the lookup's own table, without the leading slash because filePath joins
// the parts; a change there has to be made here too.
const char* const KNative = ".steam/registry.vdf";
const char* const KFlatpak = ".var/app/com.valvesoftware.Steam/.steam/registry.vdf";
const char* const KSnap = "snap/steam/common/.steam/registry.vdf";

// Every Steam that names a folder, native first; a folder named twice, once.
TEST_F(SteamLookup, EveryFileAnswersInItsOrder) {
  Place(KSnap, "registry-hklm-first.vdf");
  Place(KFlatpak, "registry-crlf-case.vdf");
  Place(KNative, "registry-hklm-first.vdf");
  const std::vector<TZSteamFolder> Folders = SteamSourceModFolders();
  ASSERT_EQ(Folders.size(), 2u);
  EXPECT_EQ(Folders[0].Kind, TZSteamKind::Native);
  EXPECT_EQ(Folders[0].SourceMods,
            QStringLiteral("/home/camille/.local/share/Steam/steamapps/sourcemods"));
  // Another user's home is no path that the sandbox maps: it stands.
  EXPECT_EQ(Folders[1].Kind, TZSteamKind::Flatpak);
  EXPECT_EQ(Folders[1].SourceMods, QStringLiteral("/home/zoé/Steam/steamapps/sourcemods"));
}

TEST_F(SteamLookup, FlatpakThenSnapWhenNoNativeFile) {
  Place(KSnap, "registry-hklm-first.vdf");
  EXPECT_EQ(First(), QStringLiteral("/home/camille/.local/share/Steam/steamapps/sourcemods"));
  // CR LF, other letter case, and an escaped backslash that becomes a separator.
  Place(KFlatpak, "registry-crlf-case.vdf");
  EXPECT_EQ(First(), QStringLiteral("/home/zoé/Steam/steamapps/sourcemods"));
}

// A registry file whose Steam section has no value, or an empty one, is a Steam that
// is not set up there: the next place answers, and without one there is no Steam.
TEST_F(SteamLookup, NoValueOrEmptyValueTriesTheNextFile) {
  for (const char* Native : {"no value", "empty value"}) {
    SCOPED_TRACE(Native);
    if (QByteArrayView(Native) == "no value") {
      Place(KNative, "registry-without-value.vdf");
    } else {
      WriteFileBytes(Home.filePath(KNative),
                     "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { "
                     "\"SourceModInstallPath\" \"\" } } } } }");
    }
    QFile::remove(Home.filePath(KFlatpak));
    EXPECT_EQ(First(), std::nullopt);
    Place(KFlatpak, "registry-hklm-first.vdf");
    EXPECT_EQ(First(), QStringLiteral("/home/camille/.local/share/Steam/steamapps/sourcemods"));
  }
}

TEST_F(SteamLookup, NoUsableFileIsNull) {
  EXPECT_EQ(First(), std::nullopt);
  WriteFileBytes(Home.filePath(KNative), "\"Registry\" { \"HKCU\" {");  // cut while written
  EXPECT_EQ(First(), std::nullopt);
  WriteFileBytes(Home.filePath(KNative), "");
  EXPECT_EQ(First(), std::nullopt);
  // A damaged native file does not hide a good Flatpak one.
  Place(KFlatpak, "registry-hklm-first.vdf");
  EXPECT_NE(First(), std::nullopt);
}

TEST_F(SteamLookup, UnreadableFileIsNull) {
  Place(KNative, "registry-hklm-first.vdf");
  TZFaultFileSystem Faults;
  TZScopedFileSystem Scope(Faults);
  Faults.Inject({TZFileOp::Read, QStringLiteral("registry.vdf"), 0, -1});
  EXPECT_EQ(First(), std::nullopt);
}

// Flatpak's values as this program reaches them, for the home /var/home/camille.
TEST(FlatpakPath, ValuesUnderTheSandboxHomeAreReRooted) {
  const QString Home = QStringLiteral("/var/home/camille/");
  const QString Box = QStringLiteral("/var/home/camille/.var/app/com.valvesoftware.Steam");
  const struct {
    const char* Value;
    QString Expected;
  } Cases[] = {
      // The home as the sandbox shows it: the real one, or /home/<name>.
      {"/var/home/camille/.local/share/Steam/steamapps/sourcemods",
       Box + QStringLiteral("/.local/share/Steam/steamapps/sourcemods")},
      {"/home/camille/.local/share/Steam/steamapps/sourcemods",
       Box + QStringLiteral("/.local/share/Steam/steamapps/sourcemods")},
      {"/home/camille", Box},
      // Already the real place: as it stands, never beneath itself again.
      {"/var/home/camille/.var/app/com.valvesoftware.Steam/.local/share/Steam/sourcemods",
       Box + QStringLiteral("/.local/share/Steam/sourcemods")},
      // Other places: another disk, another user, a name that only starts the same.
      {"/run/media/camille/Jeux/SteamLibrary/steamapps/sourcemods",
       QStringLiteral("/run/media/camille/Jeux/SteamLibrary/steamapps/sourcemods")},
      {"/home/zoe/.local/share/Steam/steamapps/sourcemods",
       QStringLiteral("/home/zoe/.local/share/Steam/steamapps/sourcemods")},
      {"/home/camille2/Steam/steamapps/sourcemods",
       QStringLiteral("/home/camille2/Steam/steamapps/sourcemods")},
      {"/var/home/camille.old/Steam", QStringLiteral("/var/home/camille.old/Steam")},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Value);
    EXPECT_EQ(FlatpakPathOutside(QString::fromUtf8(C.Value), Home), C.Expected);
  }
  // No home to map from: the value stands.
  EXPECT_EQ(FlatpakPathOutside(QStringLiteral("/home/camille/x"), QStringLiteral("/")),
            QStringLiteral("/home/camille/x"));
}

TEST_F(SteamLookup, NoHomeIsNull) {
  Place(KNative, "registry-hklm-first.vdf");
  qputenv("HOME", "");
  EXPECT_EQ(First(), std::nullopt);
}

}  // namespace
