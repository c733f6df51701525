#include <gtest/gtest.h>

#include <QTemporaryDir>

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

  QTemporaryDir Home;
  QByteArray FOldHome;
};

const char* const KNative = ".steam/registry.vdf";
const char* const KFlatpak = ".var/app/com.valvesoftware.Steam/.steam/registry.vdf";
const char* const KSnap = "snap/steam/common/.steam/registry.vdf";

TEST_F(SteamLookup, ReadsTheNativeFileAsSteamWritesIt) {
  Place(KNative, "registry-hklm-first.vdf");
  Place(KFlatpak, "registry-crlf-case.vdf");
  EXPECT_EQ(SteamSourceModInstallPath(),
            QStringLiteral("/home/camille/.local/share/Steam/steamapps/sourcemods"));
}

TEST_F(SteamLookup, FlatpakThenSnapWhenNoNativeFile) {
  Place(KSnap, "registry-hklm-first.vdf");
  EXPECT_EQ(SteamSourceModInstallPath(),
            QStringLiteral("/home/camille/.local/share/Steam/steamapps/sourcemods"));
  // CR LF, other letter case, and an escaped backslash that becomes a separator.
  Place(KFlatpak, "registry-crlf-case.vdf");
  EXPECT_EQ(SteamSourceModInstallPath(), QStringLiteral("/home/zoé/Steam/steamapps/sourcemods"));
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
    EXPECT_EQ(SteamSourceModInstallPath(), std::nullopt);
    Place(KFlatpak, "registry-hklm-first.vdf");
    EXPECT_EQ(SteamSourceModInstallPath(),
              QStringLiteral("/home/camille/.local/share/Steam/steamapps/sourcemods"));
  }
}

TEST_F(SteamLookup, NoUsableFileIsNull) {
  EXPECT_EQ(SteamSourceModInstallPath(), std::nullopt);
  WriteFileBytes(Home.filePath(KNative), "\"Registry\" { \"HKCU\" {");  // cut while written
  EXPECT_EQ(SteamSourceModInstallPath(), std::nullopt);
  WriteFileBytes(Home.filePath(KNative), "");
  EXPECT_EQ(SteamSourceModInstallPath(), std::nullopt);
  // A damaged native file does not hide a good Flatpak one.
  Place(KFlatpak, "registry-hklm-first.vdf");
  EXPECT_NE(SteamSourceModInstallPath(), std::nullopt);
}

TEST_F(SteamLookup, UnreadableFileIsNull) {
  Place(KNative, "registry-hklm-first.vdf");
  TZFaultFileSystem Faults;
  TZScopedFileSystem Scope(Faults);
  Faults.Inject({TZFileOp::Read, QStringLiteral("registry.vdf"), 0, -1});
  EXPECT_EQ(SteamSourceModInstallPath(), std::nullopt);
}

TEST_F(SteamLookup, NoHomeIsNull) {
  Place(KNative, "registry-hklm-first.vdf");
  qputenv("HOME", "");
  EXPECT_EQ(SteamSourceModInstallPath(), std::nullopt);
}

}  // namespace
