// The game folder chosen among the user's Steams: the one that holds the game, else
// the one whose sourcemods folder is there, else the first; and, on POSIX, the same
// choice through the homes that native, Flatpak and Snap Steam leave.
#include "patcher/game/ZSteamGame.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "patcher/game/ZDRPatcher.h"
#include "testsupport/ZTestUtil.h"

namespace {

// What a Steam's folder holds.
enum class TZHolds {
  Nothing,     // not even its sourcemods folder
  SourceMods,  // the sourcemods folder, without DRX
  EmptyDrx,    // a DRX folder without the game
  Game,        // DRX with the game
};

// TestVersion hashes these same bytes, so a gameinfo.txt written from them matches the version
// looked for, and an edit here needs no digest updated by hand.
const QByteArray KGameInfo = "\"GameInfo\" { game \"Duskreach\" }\n";

// The game version that the tests look for: one file.
TZGameVersion TestVersion() {
  return {
      {QStringLiteral("gameinfo.txt"),
       QString::fromLatin1(QCryptographicHash::hash(KGameInfo, QCryptographicHash::Sha1).toHex())}};
}

// Lays out one Steam's folder on disk. A failed ASSERT_TRUE returns from this function only, so
// the calling test goes on, already marked as failed.
void Make(const QString& SourceMods, TZHolds Holds) {
  const QString Drx = SourceMods + QStringLiteral("/DRX");
  switch (Holds) {
    case TZHolds::Nothing: return;
    case TZHolds::SourceMods: ASSERT_TRUE(QDir().mkpath(SourceMods)); return;
    case TZHolds::EmptyDrx: ASSERT_TRUE(QDir().mkpath(Drx)); return;
    // No mkpath comes first here: the DRX folder has to come into being through WriteFileBytes.
    case TZHolds::Game: WriteFileBytes(Drx + QStringLiteral("/gameinfo.txt"), KGameInfo); return;
  }
}

// The real judge, so that these tests also cover how a folder is recognised. Each call builds its
// own patcher, so nothing learnt about one folder carries over to the next.
TZGameDirState Judge(const QString& Dir) {
  TZDRPatcher Patcher(QDir::tempPath(), TestVersion());
  return Patcher.GameDirState(Dir);
}

// The choice among three Steams, named a, b and c, each holding what its row says.
TEST(SteamGameChoice, TheGameThenItsFolderThenTheFirst) {
  using H = TZHolds;
  // Each row gives the expected index and the other DRX holders. In "the game beats an empty DRX
  // before it", a and b both have DRX, so both are judged; b becomes HoldsTheGame (0) against
  // HoldsAFolder (1) for a, hence Chosen 1 and Also {0}. In "a sourcemods folder beats a stale
  // value" the ranks are 3, 2, 3, hence Chosen 1 and no others.
  const struct {
    const char* Name;
    H A, B, C;
    int Chosen;
    std::vector<int> Also;
  } Cases[] = {
      {"the game in the first", H::Game, H::Game, H::Nothing, 0, {1}},
      {"the game in the last", H::Nothing, H::SourceMods, H::Game, 2, {}},
      {"the game beats an empty DRX before it", H::EmptyDrx, H::Game, H::Nothing, 1, {0}},
      {"an empty DRX beats a sourcemods folder", H::SourceMods, H::EmptyDrx, H::Nothing, 1, {}},
      {"two empty DRX: the first", H::Nothing, H::EmptyDrx, H::EmptyDrx, 1, {2}},
      {"a sourcemods folder beats a stale value", H::Nothing, H::SourceMods, H::Nothing, 1, {}},
      {"nothing anywhere: the first as named", H::Nothing, H::Nothing, H::Nothing, 0, {}},
      {"the game in all three", H::Game, H::Game, H::Game, 0, {1, 2}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new root for each row, removed at the end of the round, so that folders made for one row
    // cannot sway the next.
    QTemporaryDir Root;
    std::vector<TZSteamFolder> Folders;
    const TZSteamKind Kinds[] = {TZSteamKind::Native, TZSteamKind::Flatpak, TZSteamKind::Snap};
    const H Holds[] = {C.A, C.B, C.C};
    for (int I = 0; I < 3; ++I) {
      const QString SourceMods =
          Root.filePath(QString(QChar(u'a' + I)) + QStringLiteral("/sourcemods"));
      // The folder is made even where the row says Nothing, but then Make returns at once and the
      // path stays a name without a folder.
      Make(SourceMods, Holds[I]);
      Folders.push_back({Kinds[I], QDir::toNativeSeparators(SourceMods)});
    }
    // Folders is passed as a copy, so the list here stays whole for the comparison of GameDir
    // below.
    const TZSteamGame Game = ChooseSteamGame(Folders, Judge);
    EXPECT_EQ(Game.Chosen, C.Chosen);
    EXPECT_EQ(Game.AlsoWithGame, C.Also);
    EXPECT_EQ(Game.GameDir(), SteamGameDirOf(Folders[std::size_t(C.Chosen)]));
  }
}

// Where the game is in two Steams, the other one is the one not in use; with one, none.
TEST(SteamGameChoice, TheOtherSteamIsTheOneNotInUse) {
  // Filled by hand, without any folder on disk: OtherSteamGame compares path texts only.
  TZSteamGame Game;
  Game.Folders = {{TZSteamKind::Native, QStringLiteral("/n/sourcemods")},
                  {TZSteamKind::Flatpak, QStringLiteral("/f/sourcemods")},
                  {TZSteamKind::Snap, QStringLiteral("/s/sourcemods")}};
  Game.Chosen = 1;
  // With AlsoWithGame empty the answer is -1 before any path is compared.
  EXPECT_EQ(OtherSteamGame(Game, QStringLiteral("/f/sourcemods/DRX/")), -1);
  Game.AlsoWithGame = {2};
  // The holders are tried as 1, then 2; the first is the folder in use, so 2 is returned.
  EXPECT_EQ(OtherSteamGame(Game, QStringLiteral("/f/sourcemods/DRX/")), 2);
  // A doubled slash and a missing last one still name the same folder, because both sides are
  // cleaned before they are compared.
  EXPECT_EQ(OtherSteamGame(Game, QStringLiteral("/f/sourcemods//DRX")), 2);
  // Now the folder in use is the one at index 2, so the chosen one, tried first, already differs
  // and is returned.
  EXPECT_EQ(OtherSteamGame(Game, QStringLiteral("/s/sourcemods/DRX/")), 1);
  // A folder that belongs to no Steam differs from every holder, so the player is led to the
  // chosen one.
  EXPECT_EQ(OtherSteamGame(Game, QStringLiteral("/elsewhere/DRX/")), 1);
  EXPECT_EQ(SteamGameDirText(Game, 2), QStringLiteral("« ") + SteamGameDirOf(Game.Folders[2]) +
                                           QStringLiteral(" » (Steam Snap)"));
}

TEST(SteamGameChoice, NoSteamChoosesNothing) {
  // With no folders the ranking loops do not run and Chosen keeps its -1, which Found() turns into
  // an empty GameDir instead of an index out of range.
  const TZSteamGame Game = ChooseSteamGame({}, Judge);
  EXPECT_FALSE(Game.Found());
  EXPECT_EQ(Game.GameDir(), QString());
  EXPECT_TRUE(Game.OtherGameDirs().isEmpty());
}

// The game files are read only where two DRX folders make the choice open.
TEST(SteamGameChoice, OneDrxFolderIsTakenWithoutReadingIt) {
  QTemporaryDir Root;
  Make(Root.filePath("a/sourcemods"), TZHolds::SourceMods);
  Make(Root.filePath("b/sourcemods"), TZHolds::EmptyDrx);
  // Counts the calls of the judge while still passing them on, so the choice itself would be the
  // same if it were asked.
  int Judged = 0;
  const TZSteamGame Game = ChooseSteamGame({{TZSteamKind::Native, Root.filePath("a/sourcemods")},
                                            {TZSteamKind::Flatpak, Root.filePath("b/sourcemods")}},
                                           [&](const QString& Dir) {
                                             ++Judged;
                                             return Judge(Dir);
                                           });
  // The lone DRX folder ranks 1 against 2 for a bare sourcemods folder, so it wins although it
  // does not hold the game.
  EXPECT_EQ(Game.Chosen, 1);
  EXPECT_EQ(Judged, 0);
}

TEST(SteamGameChoice, TheFolderIsSourceModsAndDrx) {
  const QChar S = QDir::separator();
  // Built with the platform's own separator, so the same expectation holds on Windows and on
  // POSIX.
  const QString Expected =
      QStringLiteral("C:") + S + QStringLiteral("Steam") + S + QStringLiteral("DRX") + S;
  // Once without and once with a separator at the end: the result must hold exactly one before DRX
  // in both cases.
  for (const QString& Value : {QStringLiteral("C:") + S + QStringLiteral("Steam"),
                               QStringLiteral("C:") + S + QStringLiteral("Steam") + S})
    EXPECT_EQ(SteamGameDirOf({TZSteamKind::Registry, Value}), Expected);
  EXPECT_EQ(SteamKindName(TZSteamKind::Flatpak), QStringLiteral("Steam Flatpak"));
  EXPECT_EQ(SteamKindName(TZSteamKind::Native), QStringLiteral("Steam"));
}

#ifndef _WIN32
// Steam's registry.vdf as Steam writes it, naming Value.
QByteArray RegistryVdf(const QString& Value) {
  // Value is put in as it is, without escaping, which suits the forward-slash paths that Setup
  // builds. The other keys around it make the reader find the right one among several.
  return "\"Registry\"\n{\n\t\"HKCU\"\n\t{\n\t\t\"Software\"\n\t\t{\n\t\t\t\"Valve\"\n\t\t\t{\n"
         "\t\t\t\t\"Steam\"\n\t\t\t\t{\n\t\t\t\t\t\"language\"\t\t\"french\"\n"
         "\t\t\t\t\t\"SourceModInstallPath\"\t\t\"" +
         Value.toUtf8() +
         "\"\n\t\t\t\t\t\"AlreadyRetriedOfflineMode\"\t\t\"0\"\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}"
         "\n";
}

// How a Flatpak registry names its folder: as the sandbox sees it, under /home/<name>
// or under the real home, or already at the real place.
enum class TZSeen { HomeName, RealHome, RealPlace };

// The defaults let a row name only what matters: {true, H::Game} is a Steam with its registry
// file, the game, and a Flatpak path of the HomeName form.
struct TZSteamSetup {
  bool There = false;  // its registry file
  // Ignored when There is false, as Setup then returns before it makes any folder.
  TZHolds Holds = TZHolds::Nothing;
  TZSeen Seen = TZSeen::HomeName;  // Flatpak only
};

// One home with up to three Steams in it, and the outcome expected from the patcher.
struct HomeCase {
  const char* Name;
  TZSteamSetup Native, Flatpak, Snap;
  std::optional<TZSteamKind> Chosen;  // none: no Steam
  // Must follow the order in which the Steams are looked at, since the lists are compared element
  // by element.
  std::vector<TZSteamKind> Also;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HomeCase; failures then show the case's name instead of raw bytes.
void PrintTo(const HomeCase& C, std::ostream* Out) { *Out << C.Name; }

// Gives each case a home of its own by pointing HOME at a temporary folder. The environment
// belongs to the whole process, so these cases must not run in parallel threads.
class SteamHomes : public ::testing::TestWithParam<HomeCase> {
 protected:
  void SetUp() override {
    // Saved before the assertion below can fail, because TearDown runs even after a fatal failure
    // in SetUp and would otherwise put back an empty value.
    FOldHome = qgetenv("HOME");
    // The last name of the home is the user's, as /home/<name> in Flatpak's sandbox.
    Home = Root.filePath("camille");
    ASSERT_TRUE(QDir().mkpath(Home));
    qputenv("HOME", QFile::encodeName(Home));
  }
  void TearDown() override { qputenv("HOME", FOldHome); }

  // The sourcemods folder of each Steam as it really lies.
  QString Real(TZSteamKind Kind) const {
    switch (Kind) {
      case TZSteamKind::Flatpak:
        return Home + QStringLiteral(
                          "/.var/app/com.valvesoftware.Steam/.local/share/Steam/"
                          "steamapps/sourcemods");
      case TZSteamKind::Snap:
        return Home + QStringLiteral("/snap/steam/common/.local/share/Steam/steamapps/sourcemods");
      // Native and every kind not named above share the usual place.
      default: return Home + QStringLiteral("/.local/share/Steam/steamapps/sourcemods");
    }
  }

  // Writes one Steam's registry file and makes its folder. The path written and the folder made
  // may differ on purpose, as they do for a sandboxed Steam.
  void Setup(TZSteamKind Kind, const TZSteamSetup& Steam) {
    if (!Steam.There) return;
    // The real place is the starting value; it stays for native, Snap and the RealPlace form of
    // Flatpak.
    QString Value = Real(Kind);
    const char* File = ".steam/registry.vdf";
    if (Kind == TZSteamKind::Flatpak) {
      File = ".var/app/com.valvesoftware.Steam/.steam/registry.vdf";
      const QString Inside = QStringLiteral("/.local/share/Steam/steamapps/sourcemods");
      // The registry then says /home/camille/.local/share/Steam/steamapps/sourcemods, while the
      // folder lies below .var/app in the test's home. The name must match the last part of Home.
      if (Steam.Seen == TZSeen::HomeName) Value = QStringLiteral("/home/camille") + Inside;
      if (Steam.Seen == TZSeen::RealHome) Value = Home + Inside;
    } else if (Kind == TZSteamKind::Snap) {
      File = "snap/steam/common/.steam/registry.vdf";
    }
    WriteFileBytes(Home + u'/' + QString::fromLatin1(File), RegistryVdf(Value));
    // Made at the real place, not at Value: a Flatpak case passes only if the patcher maps the
    // sandbox's path back. With TZHolds::Nothing the registry names a folder that is not there.
    Make(Real(Kind), Steam.Holds);
  }

  QTemporaryDir Root;
  QString Home;
  QByteArray FOldHome;
};

TEST_P(SteamHomes, TheSteamThatHoldsTheGameGivesTheFolder) {
  const HomeCase& C = GetParam();
  Setup(TZSteamKind::Native, C.Native);
  Setup(TZSteamKind::Flatpak, C.Flatpak);
  Setup(TZSteamKind::Snap, C.Snap);
  // Built after the registry files are written and HOME is set, so that whatever it reads of them
  // is already in place.
  TZDRPatcher Patcher(Root.filePath("data"), TestVersion());
  // True is expected as soon as one Steam names a folder, even when that folder is missing. The
  // assertion is fatal because the checks below index Folders with Chosen.
  ASSERT_EQ(Patcher.SetDRDirFromSteam(), C.Chosen.has_value());
  const TZSteamGame& Game = Patcher.SteamGame();
  if (!C.Chosen) {
    EXPECT_TRUE(Game.Folders.empty());
    EXPECT_EQ(Patcher.DuskreachDir(), QString());
    return;
  }
  // The full path is compared, so a right choice with an unmapped Flatpak path fails as well.
  EXPECT_EQ(Patcher.DuskreachDir(), Real(*C.Chosen) + QStringLiteral("/DRX/"));
  EXPECT_EQ(Game.Folders[std::size_t(Game.Chosen)].Kind, *C.Chosen);
  QStringList Others;
  for (const TZSteamKind Kind : C.Also) Others << Real(Kind) + QStringLiteral("/DRX/");
  // Compares order as well as content.
  EXPECT_EQ(Game.OtherGameDirs(), Others);
}

using K = TZSteamKind;
using H = TZHolds;
// There is false, so Setup leaves no trace of this Steam in the home.
const TZSteamSetup KNone{};
// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores. In "TheGameBeatsAnEmptyDrx", native and Flatpak both have DRX and are judged;
// Flatpak wins with the game, native goes to the others, and Snap, with a bare sourcemods folder,
// appears in neither.
INSTANTIATE_TEST_SUITE_P(
    Homes, SteamHomes,
    ::testing::Values(
        HomeCase{"Native", {true, H::Game}, KNone, KNone, K::Native, {}},
        HomeCase{"FlatpakOnly", KNone, {true, H::Game}, KNone, K::Flatpak, {}},
        HomeCase{"FlatpakNamingTheRealHome",
                 KNone,
                 {true, H::Game, TZSeen::RealHome},
                 KNone,
                 K::Flatpak,
                 {}},
        HomeCase{"FlatpakNamingItsRealPlace",
                 KNone,
                 {true, H::Game, TZSeen::RealPlace},
                 KNone,
                 K::Flatpak,
                 {}},
        // Without the game the value is still mapped: the folder named is the real one.
        HomeCase{"FlatpakWithoutTheGame", KNone, {true, H::SourceMods}, KNone, K::Flatpak, {}},
        HomeCase{"SnapOnly", KNone, KNone, {true, H::Game}, K::Snap, {}},
        HomeCase{"FlatpakWithAStaleNativeFile",
                 {true, H::Nothing},
                 {true, H::Game},
                 KNone,
                 K::Flatpak,
                 {}},
        HomeCase{"BothWithTheGameInTheNative",
                 {true, H::Game},
                 {true, H::SourceMods},
                 KNone,
                 K::Native,
                 {}},
        HomeCase{"BothWithTheGameInTheFlatpak",
                 {true, H::SourceMods},
                 {true, H::Game},
                 KNone,
                 K::Flatpak,
                 {}},
        HomeCase{
            "BothHoldingTheGame", {true, H::Game}, {true, H::Game}, KNone, K::Native, {K::Flatpak}},
        HomeCase{"TheGameBeatsAnEmptyDrx",
                 {true, H::EmptyDrx},
                 {true, H::Game},
                 {true, H::SourceMods},
                 K::Flatpak,
                 {K::Native}},
        HomeCase{"NoFolderAnywhereTheFirstAsToday",
                 {true, H::Nothing},
                 {true, H::Nothing},
                 KNone,
                 K::Native,
                 {}},
        HomeCase{"None", KNone, KNone, KNone, std::nullopt, {}}),
    [](const ::testing::TestParamInfo<HomeCase>& Info) { return std::string(Info.param.Name); });
#endif

}  // namespace
