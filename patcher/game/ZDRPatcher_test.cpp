#include "patcher/game/ZDRPatcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>

#include "hash/ZHash.h"
#include "patcher/game/ZListEntry.h"
#include "patcher/game/ZWalkText.h"
#include "platform/ZTestSteam.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZTestUtil.h"
#include "tools/ZDemo.h"
#include "util/ZCodePage.h"

namespace {

const QString KSep = QDir::separator();

// "/" written in a case stands for the platform's separator.
QString N(const char* Path) { return QString::fromUtf8(Path).replace(u'/', KSep); }

TEST(DRPatcherFolders, WorkingFolderIsTheCurrentFolderDrx) {
  TZDRPatcher Default;
  EXPECT_EQ(Default.WorkingDir(), QDir::toNativeSeparators(QDir::currentPath()) + N("/DRX/"));
  EXPECT_EQ(Default.DuskreachDir(), QString());
  EXPECT_EQ(Default.TextPatcher().BufferSize(), 2048);
  ASSERT_EQ(Default.InstFile().size(), 1);
  EXPECT_EQ(Default.InstFile()[0], TZTPFileHeader{});
  EXPECT_EQ(TZDRPatcher(N("/data/DRX")).WorkingDir(), N("/data/DRX/"));
  EXPECT_EQ(TZDRPatcher(N("/data/DRX/")).WorkingDir(), N("/data/DRX/"));
}

TEST(DRPatcherFolders, SetDRDirAddsASeparatorAndHalvesDoubledOnes) {
  struct {
    const char* Before;
    const char* Dir;
    const char* After;
  } const Cases[] = {
      {"", "/g/sourcemods/DRX", "/g/sourcemods/DRX/"},
      {"", "/g//sourcemods/DRX//", "/g/sourcemods/DRX/"},
      {"", "/g///DRX", "/g//DRX/"},  // a run of three keeps two
      {"", "//server/DRX", "/server/DRX/"},
      {"", "", ""},          // empty while nothing is set: no change
      {"/g/DRX/", "", "/"},  // empty once set: a single separator
      {"/g/DRX/", "/g/DRX/", "/g/DRX/"},
  };
  for (const auto& Case : Cases) {
    TZDRPatcher Patcher(N("/w"));
    if (*Case.Before) Patcher.SetDRDir(N(Case.Before));
    Patcher.SetDRDir(N(Case.Dir));
    EXPECT_EQ(Patcher.DuskreachDir(), N(Case.After)) << Case.Dir;
  }
  // Other letter case: the same folder only where file names ignore case.
  TZDRPatcher Patcher(N("/w"));
  Patcher.SetDRDir(N("/Games/DRX/"));
  Patcher.SetDRDir(N("/games/drx"));
  EXPECT_EQ(Patcher.DuskreachDir(), N(QDir::separator() == u'\\' ? "/Games/DRX/" : "/games/drx/"));
}

// A fresh demo per test, Steam pointing at its sourcemods folder.
class DRPatcherDemo : public ::testing::Test {
 public:
  void SetUp() override {
    QString Error;
    ASSERT_TRUE(MakeDemo(Root.path(), &Error)) << Error.toStdString();
    Steam = std::make_unique<TZTestSteam>(Root.path());
  }
  void TearDown() override { Steam.reset(); }

  QString Data() const { return Root.filePath("archive/DRX") + u'/'; }
  QString Game() const { return Root.filePath("sourcemods/DRX") + u'/'; }
  // The game folder as it stands: every file with its bytes.
  std::map<QString, QByteArray> Snapshot() const {
    std::map<QString, QByteArray> Files;
    for (const QString& File : FilesBelow(Game())) Files[File] = ReadFileBytes(Game() + File);
    return Files;
  }
  std::unique_ptr<TZDRPatcher> Started() {
    auto Patcher = std::make_unique<TZDRPatcher>(Data());
    EXPECT_TRUE(Patcher->CheckRequirements());
    return Patcher;
  }
  void ChangeOneByte(const QString& Path) {
    QByteArray Bytes = ReadFileBytes(Path);
    Bytes[Bytes.size() / 2] = char(Bytes[Bytes.size() / 2] ^ 1);
    WriteFileBytes(Path, Bytes);
  }
  // Writes an INI list and converts it into the data folder under Name.
  void WriteList(const char* Name, const QByteArray& Ini) {
    const QString Source = Root.filePath(QString::fromLatin1(Name) + QStringLiteral(".ini"));
    WriteFileBytes(Source, Ini);
    TZTextPatcher Converter;
    Converter.Convert(Source, Data() + QString::fromLatin1(Name));
    ASSERT_EQ(Converter.LastError(), 0) << Name;
  }

  QTemporaryDir Root;
  std::unique_ptr<TZTestSteam> Steam;
};

TEST_F(DRPatcherDemo, RequirementsSetTheGameFolderFromSteam) {
  auto Patcher = Started();
  EXPECT_EQ(Patcher->DuskreachDir(), QDir::toNativeSeparators(Game()));
  EXPECT_EQ(Patcher->InstFile().size(), 7);
  EXPECT_EQ(Patcher->UnstFile().size(), 7);
}

TEST_F(DRPatcherDemo, RequirementFailuresReportTheFirstOnly) {
  struct TZCase {
    const char* Name;
    std::function<void(DRPatcherDemo&)> Break;
    TZDRPatcherError Code;
    const char* File;  // relative to the data folder; empty for none
    int InstEntries;   // entries of FInstFile afterwards
  };
  const TZCase Cases[] = {
      {"no_lists",
       [](DRPatcherDemo& T) {
         QFile::remove(T.Data() + "zelt_install");
         QFile::remove(T.Data() + "zelt_uninstall");
       },
       1000, "zelt_install", 1},
      {"no_uninstall_list", [](DRPatcherDemo& T) { QFile::remove(T.Data() + "zelt_uninstall"); },
       1000, "zelt_uninstall", 1},
      {"folder_named_like_the_list",
       [](DRPatcherDemo& T) {
         QFile::remove(T.Data() + "zelt_install");
         QDir().mkpath(T.Data() + "zelt_install");
       },
       1000, "zelt_install", 1},
      {"damaged_install_list",
       [](DRPatcherDemo& T) { WriteFileBytes(T.Data() + "zelt_install", "not a list"); }, 1001,
       "zelt_install", 1},
      {"damaged_uninstall_list",
       [](DRPatcherDemo& T) {  // cut inside its fourth entry
         const QString List = T.Data() + "zelt_uninstall";
         WriteFileBytes(List, ReadFileBytes(List).left(29 + 638 * 3 + 10));
       },
       1001, "zelt_uninstall", 7},
      {"registry_without_valve_key", [](DRPatcherDemo& T) { T.Steam->RemoveValveKey(); }, 1002, "",
       7},
      {"no_steam", [](DRPatcherDemo& T) { T.Steam->RemoveSteam(); }, 1002, "", 7},
      // An empty value names no folder (it would make the DRX at the root the game's).
      {"empty_steam_value", [](DRPatcherDemo& T) { T.Steam->SetValue(QString()); }, 1002, "", 7},
  };
  for (const TZCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TearDown();
    Root.remove();
    Root = QTemporaryDir();  // NOLINT: a fresh demo for each case
    SetUp();
    Case.Break(*this);
    TZDRPatcher Patcher(Data());
    std::vector<std::pair<TZDRPatcherError, QString>> Reports;
    Patcher.OnCheckRequirementsError() = [&](TZDRPatcher* Sender, TZDRPatcherError E,
                                             const QString& F) {
      EXPECT_EQ(Sender, &Patcher);
      Reports.emplace_back(E, F);
    };
    EXPECT_FALSE(Patcher.CheckRequirements());
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].first, Case.Code);
    EXPECT_EQ(
        Reports[0].second,
        *Case.File ? QDir::toNativeSeparators(Data()) + QString::fromLatin1(Case.File) : QString());
    EXPECT_EQ(Patcher.InstFile().size(), Case.InstEntries);
    EXPECT_EQ(Patcher.DuskreachDir(), QString());
  }
}

TEST_F(DRPatcherDemo, GameVersionIsTheFiveFilesByDigest) {
  TZDRPatcher Patcher(Data(), DemoGameVersion());
  using S = TZGameDirState;
  EXPECT_EQ(Patcher.GameDirState(Game()), S::Valid);
  EXPECT_TRUE(Patcher.IsDRValidDir(Game()));
  EXPECT_TRUE(Patcher.IsDRValidDir(Game().chopped(1)));  // without the separator
  EXPECT_EQ(Patcher.GameDirState(Root.filePath("missing")), S::NotFound);
  // No folder given: nothing, or separators only (the root is no game folder).
  EXPECT_EQ(Patcher.GameDirState(QString()), S::NoFolder);
  EXPECT_EQ(Patcher.GameDirState(KSep), S::NoFolder);
  EXPECT_EQ(Patcher.GameDirState(Data()), S::NotTheGame);  // a folder, but not the game
  EXPECT_EQ(Patcher.DuskreachDir(), QString());

  // A file that cannot be read counts as not matching; the check still answers.
  {
    TZFaultFileSystem Faults;
    TZScopedFileSystem Scope(Faults);
    Faults.Inject({TZFileOp::Open, QStringLiteral("credits.bsp"), 0, -1});
    EXPECT_EQ(Patcher.GameDirState(Game()), S::OtherVersion);
  }
  ChangeOneByte(Game() + "maps/credits.bsp");
  EXPECT_EQ(Patcher.GameDirState(Game()), S::OtherVersion);
  QFile::remove(Game() + "maps/credits.bsp");
  EXPECT_EQ(Patcher.GameDirState(Game()), S::NotTheGame);
  QDir().mkpath(Game() + "maps/credits.bsp");  // a folder of that name
  EXPECT_EQ(Patcher.GameDirState(Game()), S::NotTheGame);
  // The compiled digests are not the demo's in every build: the check takes its own.
  TZGameVersion Other = DemoGameVersion();
  Other[0].SHA1 = QString(40, u'0');
  QDir(Game() + "maps/credits.bsp").removeRecursively();
  EXPECT_EQ(TZDRPatcher(Data(), Other).GameDirState(Game()), S::NotTheGame);
}

// The data folder: the current folder's DRX when it holds both lists, else the DRX
// beside the program; with neither, the current folder's (whose missing list is then
// reported, naming both folders).
TEST(DRPatcherFolders, TheDataFolderIsTheCurrentOneOrTheProgramOnes) {
  QTemporaryDir Root;
  const QString Cwd = Root.filePath("cwd"), Program = Root.filePath("program");
  auto Lists = [](const QString& Folder, bool Install, bool Uninstall) {
    QDir().mkpath(Folder + "/DRX");
    if (Install) WriteFileBytes(Folder + "/DRX/zelt_install", "x");
    if (Uninstall) WriteFileBytes(Folder + "/DRX/zelt_uninstall", "x");
  };
  const QString OldCwd = QDir::currentPath();
  struct {
    const char* Name;
    bool CwdInstall, CwdUninstall, ProgramLists;
    bool ChoosesProgram;
  } const Cases[] = {
      {"both here", true, true, true, false},
      {"none here", false, false, true, true},
      {"one list here", true, false, true, true},
      {"none anywhere", false, false, false, false},
  };
  for (const auto& Case : Cases) {
    QDir(Cwd).removeRecursively();
    QDir(Program).removeRecursively();
    Lists(Cwd, Case.CwdInstall, Case.CwdUninstall);
    Lists(Program, Case.ProgramLists, Case.ProgramLists);
    ASSERT_TRUE(QDir::setCurrent(Cwd));
    const QString Here = QDir::toNativeSeparators(Cwd) + N("/DRX/");
    const QString Beside = QDir::toNativeSeparators(Program) + N("/DRX/");
    EXPECT_EQ(TZDRPatcher::WorkingDirCandidates(Program), (QStringList{Here, Beside}));
    EXPECT_EQ(TZDRPatcher::DefaultWorkingDir(Program), Case.ChoosesProgram ? Beside : Here)
        << Case.Name;
    // Started from its own folder, or without knowing it: one folder to look in.
    EXPECT_EQ(TZDRPatcher::WorkingDirCandidates(Cwd), QStringList{Here});
    EXPECT_EQ(TZDRPatcher::DefaultWorkingDir(), Here);
  }
  QDir::setCurrent(OldCwd);
}

TEST_F(DRPatcherDemo, InstallThenUninstallGivesBackTheGameByteForByte) {
  const auto Original = Snapshot();
  auto Patcher = Started();
  EXPECT_FALSE(Patcher->IsDRPatched());
  EXPECT_FALSE(Patcher->UnPatch());  // not installed: refused
  EXPECT_EQ(Snapshot(), Original);

  ASSERT_TRUE(Patcher->CheckInstall());
  int Errors = 0;
  Patcher->TextPatcher().OnCopyFileError() = [&](auto...) { ++Errors; };
  Patcher->TextPatcher().OnPatchFileError() = [&](auto...) { ++Errors; };
  Patcher->TextPatcher().OnDeleteFileError() = [&](auto...) { ++Errors; };
  // The whole walk's progress: known before the first step, growing to its total.
  std::vector<std::pair<qint64, qint64>> Walked;
  Patcher->OnWalkProgress() = [&](qint64 Done, qint64 Total) { Walked.emplace_back(Done, Total); };
  EXPECT_TRUE(Patcher->Patch());
  EXPECT_EQ(Errors, 0);
  EXPECT_TRUE(Patcher->IsDRPatched());
  ASSERT_GT(Walked.size(), 2u);
  EXPECT_EQ(Walked.front().first, 0);
  EXPECT_GT(Walked.front().second, 0);
  for (std::size_t I = 1; I < Walked.size(); ++I) {
    EXPECT_EQ(Walked[I].second, Walked.front().second) << I;
    EXPECT_GE(Walked[I].first, Walked[I - 1].first) << I;
  }
  EXPECT_EQ(Walked.back().first, Walked.back().second);
  // The translated files are the ones the list describes.
  TZSHA1 Hasher;
  for (const TZTPFileHeader& Entry : Patcher->InstFile()) {
    const QString File = JoinPath(Game(), FromAnsi(Entry.FFile.Bytes()));
    const QByteArray Expected =
        Entry.Tag.Bytes() == "$P" ? Entry.FilePatchedSHA1.Bytes() : Entry.FileSHA1.Bytes();
    EXPECT_EQ(Hasher.HashFile(File), FromAnsi(Expected)) << File.toStdString();
  }
  const auto Installed = Snapshot();
  EXPECT_FALSE(Patcher->Patch());  // already installed: refused, nothing touched
  EXPECT_EQ(Snapshot(), Installed);

  ASSERT_TRUE(Patcher->CheckUninstall());
  EXPECT_TRUE(Patcher->UnPatch());
  EXPECT_EQ(Errors, 0);
  EXPECT_FALSE(Patcher->IsDRPatched());
  EXPECT_EQ(Snapshot(), Original);
}

// The folder list in the hidden folder is outside input too: a line that no walk writes
// (a name that Windows reads otherwise, a short name) names no folder to remove, even
// an empty one.
TEST_F(DRPatcherDemo, TheFolderListNamesOnlyWhatAWalkWrites) {
  const auto Original = Snapshot();
  auto Patcher = Started();
  ASSERT_TRUE(Patcher->Patch());
  const QString List = Game() + ".zelt-walk/folders";  // this demo makes no folder
  const char* const Crafted[] = {"kept.", "kept ", "KEPT~1"};
  QByteArray Lines = QFileInfo::exists(List) ? ReadFileBytes(List) : QByteArray();
  for (const char* Folder : Crafted) {
    ASSERT_TRUE(QDir().mkpath(Game() + Folder));
    Lines += QByteArray(Folder) + '\n';
  }
  WriteFileBytes(List, Lines);
  EXPECT_TRUE(Patcher->UnPatch());
  EXPECT_EQ(Patcher->LastWalkEnd(), TZWalkEnd::Done);
  for (const char* Folder : Crafted) EXPECT_TRUE(QDir(Game() + Folder).exists()) << Folder;
  EXPECT_EQ(Snapshot(), Original);
}

// The source check's findings, one "index problem file" a line.
QStringList Findings(TZDRPatcher& Patcher, bool Install) {
  static const char* const KProblems[] = {"unsafe", "no-file", "missing", "unreadable", "altered"};
  QStringList Lines;
  for (const TZSourceFinding& Finding : Patcher.SourceFindings(Install))
    Lines << QStringLiteral("%1 %2 %3")
                 .arg(Finding.Index)
                 .arg(QString::fromLatin1(KProblems[int(Finding.Problem)]), Finding.File);
  return Lines;
}

TEST_F(DRPatcherDemo, ChangedOrUnreadableDataFailsTheSourceCheck) {
  auto Patcher = Started();
  ASSERT_TRUE(Patcher->CheckInstall());
  ASSERT_TRUE(Patcher->CheckUninstall());
  for (const char* File : {"sound/vo/intro_fr.wav", "patches/titles.patch"}) {
    const QByteArray Kept = ReadFileBytes(Data() + File);
    ChangeOneByte(Data() + File);
    EXPECT_FALSE(Patcher->CheckInstall()) << File;
    // The player is told which file: the first one that failed.
    EXPECT_EQ(QDir::fromNativeSeparators(Patcher->BadSource()), Data() + File);
    EXPECT_TRUE(Patcher->CheckUninstall()) << File;  // neither is taken by the removal
    EXPECT_EQ(Patcher->BadSource(), QString());
    WriteFileBytes(Data() + File, Kept);
  }
  ChangeOneByte(Data() + "patches/chapters.unpatch");
  EXPECT_FALSE(Patcher->CheckUninstall());
  EXPECT_EQ(QDir::fromNativeSeparators(Patcher->BadSource()), Data() + "patches/chapters.unpatch");
  QFile::remove(Data() + "patches/titles.patch");
  EXPECT_EQ(Findings(*Patcher, false), QStringList{"5 altered patches\\chapters.unpatch"});
  EXPECT_EQ(Findings(*Patcher, true), QStringList{"6 missing patches\\titles.patch"});

  TZFaultFileSystem Faults;
  TZScopedFileSystem Scope(Faults);
  Faults.Inject({TZFileOp::Open, QStringLiteral("drx_french.txt"), 0, -1});
  EXPECT_EQ(Findings(*Patcher, true), (QStringList{"2 unreadable resource\\drx_french.txt",
                                                   "6 missing patches\\titles.patch"}));
  // A read that fails part way gives no digest: the file is unreadable, not altered.
  Faults.Inject({TZFileOp::Read, QStringLiteral("intro_fr.wav"), 1, -1});
  EXPECT_EQ(Findings(*Patcher, true)[1], "3 unreadable sound\\vo\\intro_fr.wav");
}

// The check's progress counts the bytes of every source, in order, up to their sum.
TEST_F(DRPatcherDemo, TheSourceCheckTellsItsProgressInBytes) {
  auto Patcher = Started();
  // A source of several hashing blocks, so that progress comes within a file too.
  WriteFileBytes(Data() + "sound/vo/intro_fr.wav", QByteArray(3 << 20, 'w'));
  std::vector<std::pair<qint64, qint64>> Seen;
  Patcher->OnCheckProgress() = [&](qint64 Done, qint64 Total) { Seen.emplace_back(Done, Total); };
  Patcher->CheckInstall();  // the changed file fails the digest: progress all the same
  ASSERT_GT(Seen.size(), 3u);
  // The sum of the sources: the large one and the others, not the whole data folder.
  const qint64 Sum = Seen.front().second;
  qint64 Folder = 0;
  for (const QString& File : FilesBelow(Data())) Folder += QFileInfo(Data() + File).size();
  EXPECT_GT(Sum, qint64(3 << 20));
  EXPECT_LT(Sum, Folder);
  for (std::size_t I = 0; I < Seen.size(); ++I) {
    EXPECT_EQ(Seen[I].second, Sum) << I;
    if (I > 0) {
      EXPECT_GE(Seen[I].first, Seen[I - 1].first) << I;
    }
  }
  EXPECT_EQ(Seen.back().first, Sum);
  EXPECT_EQ(QDir::fromNativeSeparators(Patcher->BadSource()), Data() + "sound/vo/intro_fr.wav");
}

TEST_F(DRPatcherDemo, DigestsOfNullOrOnlyDeletionsAreJudgedByTheList) {
  WriteList("zelt_install",
            "[MAIN]\nFilesCount=1\n[FILE_0]\nTag=$A\nFile=lisez-moi_drx_fr.txt\nFileSHA1=null\n");
  WriteList("zelt_uninstall", "[MAIN]\nFilesCount=1\n[FILE_0]\nTag=$D\nFile=does-not-exist.txt\n");
  auto Patcher = Started();
  // Present, but no digest to prove it.
  EXPECT_EQ(Findings(*Patcher, true), QStringList{"0 no-file lisez-moi_drx_fr.txt"});
  EXPECT_TRUE(Patcher->CheckUninstall());  // deletions take nothing from the data
}

// The installed state looks at the added files; one outside the game folder is never
// there, whatever lies at the path it names.
TEST_F(DRPatcherDemo, UnsafeAddedFilesCountAsMissing) {
  const QString Outside = Root.filePath("sourcemods/victim.txt");
  WriteFileBytes(Outside, "present");
  const struct {
    const char* Name;
    QByteArray Ini;
    bool Installed;
  } Cases[] = {
      {"only_unsafe_added_files",
       "[MAIN]\nFilesCount=2\n[FILE_0]\nTag=$A\nFile=..\\victim.txt\n"
       "[FILE_1]\nTag=$A\nFile=" +
           QFile::encodeName(QDir::toNativeSeparators(Outside)) + "\n",
       false},
      {"unsafe_beside_a_present_one",
       "[MAIN]\nFilesCount=2\n[FILE_0]\nTag=$A\nFile=gameinfo.txt\n"
       "[FILE_1]\nTag=$A\nFile=..\\victim.txt\n",
       false},
      {"unsafe_patch_file",
       "[MAIN]\nFilesCount=2\n[FILE_0]\nTag=$A\nFile=gameinfo.txt\n"
       "[FILE_1]\nTag=$P\nFile=gameinfo.txt\nPatchFile=..\\..\\sourcemods\\victim.txt\n",
       false},
      {"safe_and_present", "[MAIN]\nFilesCount=1\n[FILE_0]\nTag=$A\nFile=gameinfo.txt\n", true},
  };
  for (const auto& Case : Cases) {
    WriteList("zelt_install", Case.Ini);
    auto Patcher = Started();
    EXPECT_EQ(Patcher->IsDRPatched(), Case.Installed) << Case.Name;
    EXPECT_EQ(Patcher->Patch(), !Case.Installed) << Case.Name;
    EXPECT_EQ(ReadFileBytes(Outside), "present") << Case.Name;
  }
}

TEST_F(DRPatcherDemo, HostileEntriesFailTheCheckAndNothingOutsideTheGameIsTouched) {
  // Beside the game folder: what a list must never reach.
  const QString Outside = Root.filePath("sourcemods/victim.txt");
  WriteFileBytes(Outside, "keep me");
  WriteFileBytes(Data() + "payload.txt", "payload");
  const QByteArray Digest = TZSHA1().HashStr(QByteArray("payload"));
  const QByteArray Absolute = QFile::encodeName(QDir::toNativeSeparators(Outside));
  const QByteArray Readme = "lisez-moi_drx_fr.txt";
  const QByteArray ReadmeDigest = TZSHA1().HashStr(ReadFileBytes(Data() + Readme));
  WriteList(
      "zelt_install",
      "[MAIN]\nFilesCount=4\n"
      "[FILE_0]\nTag=$A\nFile=..\\victim.txt\nFileSHA1=" +
          Digest +
          "\n"
          "[FILE_1]\nTag=$P\nFile=scripts\\titles.txt\nPatchFile=..\\..\\sourcemods\\victim.txt\n"
          "PatchFileSHA1=" +
          TZSHA1().HashStr(QByteArray("keep me")) +
          "\n"
          "[FILE_2]\nTag=$A\nFile=" +
          Absolute + "\nFileSHA1=" + Digest +
          "\n"
          "[FILE_3]\nTag=$A\nFile=" +
          Readme + "\nFileSHA1=" + ReadmeDigest + "\n");
  WriteList("zelt_uninstall",
            "[MAIN]\nFilesCount=3\n"
            "[FILE_0]\nTag=$D\nFile=maps\\..\\..\\victim.txt\n"
            "[FILE_1]\nTag=$D\nFile=" +
                Absolute +
                "\n"
                "[FILE_2]\nTag=$D\nFile=" +
                Readme + "\n");
  const auto Original = Snapshot();
  auto Patcher = Started();
  EXPECT_EQ(Findings(*Patcher, true),
            (QStringList{"0 unsafe ..\\victim.txt", "1 unsafe ..\\..\\sourcemods\\victim.txt",
                         "2 unsafe " + QString::fromLocal8Bit(Absolute)}));
  EXPECT_EQ(Findings(*Patcher, false),
            (QStringList{"0 unsafe maps\\..\\..\\victim.txt",
                         "1 unsafe " + QString::fromLocal8Bit(Absolute)}));
  // Even when the walks run regardless, they act on the safe entry only.
  EXPECT_TRUE(Patcher->Patch());
  EXPECT_EQ(ReadFileBytes(Outside), "keep me");
  auto Expected = Original;
  Expected[QString::fromLatin1(Readme)] = ReadFileBytes(Data() + Readme);
  EXPECT_EQ(GameFilesOf(Snapshot()), Expected);
  EXPECT_EQ(Snapshot().count(QStringLiteral(".zelt-walk/record")), 1u);
  // The entries outside the game folder were never added: not installed, and the
  // removal takes away the one entry that is.
  EXPECT_FALSE(Patcher->IsDRPatched());
  EXPECT_TRUE(Patcher->UnPatch());
  EXPECT_EQ(Patcher->LastWalkEnd(), TZWalkEnd::Done);
  EXPECT_EQ(ReadFileBytes(Outside), "keep me");
  EXPECT_EQ(Snapshot(), Original);
  EXPECT_EQ(FilesBelow(Root.filePath("sourcemods")).size(), Original.size() + 1);
}

// A game file's path that the journal and the record could not keep as written (the
// hidden folder under another spelling, a name that Windows reads otherwise) fails the
// check like one that leaves the game folder, and no walk acts on it.
TEST_F(DRPatcherDemo, EntriesNoJournalCouldKeepFailTheCheck) {
  WriteFileBytes(Data() + "payload.txt", "payload");
  const QByteArray Digest = TZSHA1().HashStr(QByteArray("payload"));
  const QByteArray Readme = "lisez-moi_drx_fr.txt";
  const QByteArray ReadmeDigest = TZSHA1().HashStr(ReadFileBytes(Data() + Readme));
  QByteArray Install = "[MAIN]\nFilesCount=5\n";
  const char* const Unsafe[] = {".\\.zelt-walk\\record", ".ZELT-WALK\\folders", "notes.txt.",
                                "GAMEIN~1.TXT"};
  for (int I = 0; I < 4; ++I)
    Install += "[FILE_" + QByteArray::number(I) + "]\nTag=$A\nFile=" + Unsafe[I] +
               "\nFileSHA1=" + Digest + "\n";
  Install += "[FILE_4]\nTag=$A\nFile=" + Readme + "\nFileSHA1=" + ReadmeDigest + "\n";
  WriteList("zelt_install", Install);
  WriteList("zelt_uninstall",
            "[MAIN]\nFilesCount=2\n[FILE_0]\nTag=$D\nFile=.zelt-walk.\\lock\n"
            "[FILE_1]\nTag=$D\nFile=" +
                Readme + "\n");
  const auto Original = Snapshot();
  auto Patcher = Started();
  EXPECT_EQ(Findings(*Patcher, true),
            (QStringList{"0 unsafe .\\.zelt-walk\\record", "1 unsafe .ZELT-WALK\\folders",
                         "2 unsafe notes.txt.", "3 unsafe GAMEIN~1.TXT"}));
  EXPECT_EQ(Findings(*Patcher, false), QStringList{"0 unsafe .zelt-walk.\\lock"});
  // Even when the walks run regardless, they act on the safe entry only.
  EXPECT_TRUE(Patcher->Patch());
  auto Expected = Original;
  Expected[QString::fromLatin1(Readme)] = ReadFileBytes(Data() + Readme);
  EXPECT_EQ(GameFilesOf(Snapshot()), Expected);
  EXPECT_NE(ReadFileBytes(Game() + ".zelt-walk/record"), "payload");
  EXPECT_TRUE(Patcher->UnPatch(false, true));
  EXPECT_EQ(Patcher->LastWalkEnd(), TZWalkEnd::Done);
  EXPECT_EQ(Snapshot(), Original);
}

// Short of room on the game's volume, a walk is refused before its first change, with
// how much it needs and how much is free; a volume that does not tell is tried.
TEST_F(DRPatcherDemo, FreeSpaceIsCheckedBeforeTheFirstChange) {
  struct TZCase {
    const char* Name;
    qint64 Free;  // what the volume answers; -1: the native answer
    bool Install;
    TZWalkEnd End;
  };
  const TZCase Cases[] = {
      {"install, disk full", 0, true, TZWalkEnd::Refused},
      {"install, 40 KiB free", 40 * 1024, true, TZWalkEnd::Refused},
      {"install, room enough", qint64(1) << 32, true, TZWalkEnd::Done},
      {"uninstall, disk full", 0, false, TZWalkEnd::Refused},
      {"uninstall, room enough", qint64(1) << 32, false, TZWalkEnd::Done},
      // The removed files stay until the end as undo copies, which cost no room: the
      // rewritten texts and the journal are all a removal needs.
      {"uninstall, a little room", 256 * 1024, false, TZWalkEnd::Done},
  };
  const auto Original = Snapshot();
  for (const TZCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Patcher = Started();
    if (!Case.Install) {
      ASSERT_TRUE(Patcher->Patch());
    }
    const auto Before = Snapshot();
    QStringList Errors;
    Patcher->OnWalkLine() = [&](bool Error, const QString& Line) {
      if (Error) Errors << Line;
    };
    TZFaultFileSystem Faults;
    Faults.SetFreeSpace(Case.Free);
    {
      TZScopedFileSystem Scope(Faults);
      ASSERT_TRUE(Case.Install ? Patcher->Patch() : Patcher->UnPatch());
    }
    EXPECT_EQ(Patcher->LastWalkEnd(), Case.End);
    if (Case.End == TZWalkEnd::Refused) {
      EXPECT_EQ(Snapshot(), Before);
      ASSERT_EQ(Errors.size(), 1);
      const QString Free = Case.Free == 0 ? QStringLiteral("0 octets") : QStringLiteral("40,0 Ko");
      EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Espace disque insuffisant pour ")))
          << Errors[0].toStdString();
      EXPECT_TRUE(Errors[0].contains(QStringLiteral(" et il reste ") + Free + u' '))
          << Errors[0].toStdString();
    } else {
      EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    }
    if (!Case.Install || Case.End == TZWalkEnd::Done) {
      // Back to the original game for the next case.
      auto Back = Started();
      if (Back->IsDRPatched()) {
        ASSERT_TRUE(Back->UnPatch());
      }
    }
    EXPECT_EQ(Snapshot(), Original);
  }
}

TEST(WalkText, SizesForThePlayer) {
  struct TZCase {
    qint64 Bytes;
    bool RoundUp;
    const char* Text;
  };
  for (const TZCase& Case :
       {TZCase{0, false, "0 octets"}, TZCase{1023, false, "1023 octets"},
        TZCase{1024, false, "1,0 Ko"}, TZCase{1075, false, "1,0 Ko"}, TZCase{1075, true, "1,1 Ko"},
        TZCase{5 << 20, false, "5,0 Mo"}, TZCase{(qint64(3) << 30) / 2, false, "1,5 Go"},
        TZCase{qint64(2) << 40, false, "2,0 To"}})
    EXPECT_EQ(ByteCountText(Case.Bytes, Case.RoundUp), QString::fromUtf8(Case.Text)) << Case.Bytes;
}

}  // namespace
