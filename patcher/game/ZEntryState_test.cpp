// The states a game folder can reach, on the demo game: each case lays the folder
// out file by file (as the game is, as the translation leaves it, gone, or changed by
// the player) and is run through the status, the installation and the removal, each
// from the same start: what the status finds, each walk's outcome, the files its lines
// name, and the folder's bytes afterwards.
#include "patcher/game/ZEntryState.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "patcher/game/ZSetupSession.h"
#include "patcher/game/ZWalkRecord.h"
#include "patcher/game/ZWalkText.h"
#include "patcher/text/ZTextFile.h"
#include "patcher/text/ZTextPatcher.h"
#include "testsupport/ZRecordingSink.h"
#include "testsupport/ZTestUtil.h"
#include "tools/ZDemo.h"

namespace {

using TZState = std::map<QString, QByteArray>;

// Every file below Folder with its bytes, hidden ones too.
TZState StateOf(const QString& Folder) {
  TZState State;
  QDirIterator It(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Path = It.next();
    State[QDir(Folder).relativeFilePath(Path)] = ReadFileBytes(Path);
  }
  return State;
}

std::string Differences(const TZState& A, const TZState& B) {
  QStringList Paths;
  for (const auto& [Path, Bytes] : A)
    if (!B.count(Path) || B.at(Path) != Bytes) Paths << Path;
  for (const auto& [Path, Bytes] : B)
    if (!A.count(Path)) Paths << Path;
  return ("differ: " + Paths.join(u", ")).toStdString();
}

void LayOut(const QString& Folder, const TZState& State) {
  QDir(Folder).removeRecursively();
  for (const auto& [Path, Bytes] : State) {
    QDir().mkpath(QFileInfo(Folder + u'/' + Path).absolutePath());
    WriteFileBytes(Folder + u'/' + Path, Bytes);
  }
}

class TZQuiet final : public TZSessionEvents {
 public:
  void CheckStep(TZCheckStep) override {}
  void WalkStarting(bool) override {}
};

// One demo for the whole suite: its game as shipped and as installed.
class FolderStates : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Root = new QTemporaryDir;
    QString Error;
    ASSERT_TRUE(MakeDemo(Root->path(), &Error)) << Error.toStdString();
    Pristine = new TZState(StateOf(Game()));
    TZQuiet Quiet;
    TZRecordingSink Sink;
    TZDirectExecutor Direct;
    TZSetupSession Session(Quiet, Sink, Direct, {Data(), DemoGameVersion(), {}});
    ASSERT_TRUE(Session.Start(QDir::toNativeSeparators(Game())).Ok());
    ASSERT_EQ(Session.Install(), TZOutcome::Success);
    Installed = new TZState(StateOf(Game()));
  }
  static void TearDownTestSuite() {
    delete Installed;
    delete Pristine;
    delete Root;
  }

  static QString Data() { return Root->filePath("archive/DRX"); }
  static QString Game() { return Root->filePath("sourcemods/DRX"); }

  static QTemporaryDir* Root;
  static TZState* Pristine;
  static TZState* Installed;
};

QTemporaryDir* FolderStates::Root = nullptr;
TZState* FolderStates::Pristine = nullptr;
TZState* FolderStates::Installed = nullptr;

// How a case sets one file, on top of its base state.
enum class TZHow { AsShipped, AsInstalled, Gone, Edited };
struct TZFileSetting {
  const char* Path;
  TZHow How;
  // Edited: the line (counted from 1) of the file's text that the player rewrote, in
  // the installed file (0: the shipped one); a file that is not text gets bytes added.
  int Line = 0;
  bool FromInstalled = true;
};

// Where a walk leaves the folder.
// AsInstalledKeeping: the game's files as installed, the hidden folder keeping the start's
// file of the case's Kept (its digest its name) for the removal to give back.
enum class TZEnd { AsStart, AsInstalled, AsShipped, AsShippedKeeping, AsInstalledKeeping };

struct TZWalkExpect {
  TZOutcome Outcome;
  TZEnd End;
  // Files that the walk's lines name with a given text ("path|text").
  std::vector<const char*> Named = {};
};

struct TZCase {
  const char* Name;
  bool FromInstalled;  // the base: the installed game, else the shipped one
  std::vector<TZFileSetting> Files;
  TZTranslationState State;
  int Translated, Original, Changed;
  TZWalkExpect Install, Uninstall;
  std::vector<const char*> Kept = {};  // AsShippedKeeping: the files kept as the start has them
  // AsShippedKeeping: the line of the case's one edited text file that the player's
  // edit keeps in the shipped file (a line the translation does not touch).
  int KeptLine = 0;
};

QByteArray EditLine(const QByteArray& Bytes, int Line) {
  const TZTextLines Text = TZTextLines::Decode(Bytes);
  TZTextLines Edited = TZTextLines::Decode(Bytes);
  Edited.SetLine(Line - 1, Text.Line(Line - 1) + QStringLiteral(" (corrigé par le joueur)"));
  return Edited.Encode();
}

TZState StartOf(const TZCase& C, const TZState& Pristine, const TZState& Installed) {
  TZState State = C.FromInstalled ? Installed : Pristine;
  for (const TZFileSetting& F : C.Files) {
    const QString Path = QString::fromUtf8(F.Path);
    switch (F.How) {
      case TZHow::AsShipped:
        if (Pristine.count(Path))
          State[Path] = Pristine.at(Path);
        else
          State.erase(Path);
        break;
      case TZHow::AsInstalled: State[Path] = Installed.at(Path); break;
      case TZHow::Gone: State.erase(Path); break;
      case TZHow::Edited: {
        const QByteArray& From = (F.FromInstalled ? Installed : Pristine).at(Path);
        State[Path] = F.Line > 0 ? EditLine(From, F.Line) : From + QByteArray("changé");
        break;
      }
    }
  }
  return State;
}

const TZCase KCases[] = {
    {"shipped",
     false,
     {},
     TZTranslationState::NotInstalled,
     0,
     7,
     0,
     {TZOutcome::Success, TZEnd::AsInstalled},
     {TZOutcome::NotInstalled, TZEnd::AsStart}},
    {"installed",
     true,
     {},
     TZTranslationState::Installed,
     7,
     0,
     0,
     {TZOutcome::AlreadyInstalled, TZEnd::AsStart},
     {TZOutcome::Success, TZEnd::AsShipped}},
    // A backup put one patched file back: completed, or removed.
    {"one patched file back",
     true,
     {{"scripts/titles.txt", TZHow::AsShipped}},
     TZTranslationState::Partly,
     6,
     1,
     0,
     {TZOutcome::Success,
      TZEnd::AsInstalled,
      {"scripts/titles.txt|-->Modification", "scripts/chapters.txt|déjà traduit"}},
     {TZOutcome::Success, TZEnd::AsShipped, {"scripts/titles.txt|déjà dans son état d'origine"}}},
    {"an added file deleted",
     true,
     {{"sound/vo/intro_fr.wav", TZHow::Gone}},
     TZTranslationState::Partly,
     6,
     1,
     0,
     {TZOutcome::Success, TZEnd::AsInstalled, {"lisez-moi_drx_fr.txt|déjà en place"}},
     {TZOutcome::Success, TZEnd::AsShipped, {"sound/vo/intro_fr.wav|déjà retiré"}}},
    {"a removal half done by hand",
     true,
     {{"scripts/chapters.txt", TZHow::AsShipped}, {"resource/drx_french.txt", TZHow::Gone}},
     TZTranslationState::Partly,
     5,
     2,
     0,
     {TZOutcome::Success, TZEnd::AsInstalled},
     {TZOutcome::Success, TZEnd::AsShipped}},
    {"an installation half done by hand",
     false,
     {{"resource/drx_english.txt", TZHow::AsInstalled},
      {"sound/vo/intro_fr.wav", TZHow::AsInstalled}},
     TZTranslationState::Partly,
     2,
     5,
     0,
     {TZOutcome::Success, TZEnd::AsInstalled},
     {TZOutcome::Success, TZEnd::AsShipped}},
    // The player rewrote a translated line: nothing installs over it; the removal
    // takes the rest and leaves the file exactly as the player left it.
    {"a translated line rewritten",
     true,
     {{"scripts/titles.txt", TZHow::Edited, 8}},
     TZTranslationState::Changed,
     6,
     0,
     1,
     {TZOutcome::Errors,
      TZEnd::AsStart,
      {"scripts/titles.txt|empêche l'installation : il ne correspond ni au texte d'origine ni à la "
       "traduction (ligne 8)"}},
     {TZOutcome::RemovedExceptKept,
      TZEnd::AsShippedKeeping,
      {"scripts/titles.txt|n'est pas remis"}},
     {"scripts/titles.txt"}},
    // A line the translation does not touch: still translated, and the removal keeps
    // the player's line.
    {"an untranslated line rewritten",
     true,
     {{"scripts/titles.txt", TZHow::Edited, 6}},
     TZTranslationState::Installed,
     7,
     0,
     0,
     {TZOutcome::AlreadyInstalled, TZEnd::AsStart},
     {TZOutcome::Success, TZEnd::AsShippedKeeping},
     {},
     6},
    {"a game file to patch deleted",
     true,
     {{"resource/drx_english.txt", TZHow::Gone}},
     TZTranslationState::Changed,
     6,
     0,
     1,
     {TZOutcome::Errors, TZEnd::AsStart, {"resource/drx_english.txt|il est introuvable"}},
     {TZOutcome::RemovedExceptKept, TZEnd::AsShippedKeeping},
     {"resource/drx_english.txt"}},
    // Another file where the translation adds one, and no record: the game's own, replaced
    // and kept in the hidden folder for the removal to give back.
    {"another file where one is added",
     false,
     {{"lisez-moi_drx_fr.txt", TZHow::Edited, 0, true}},
     TZTranslationState::NotInstalled,
     0,
     7,
     0,
     {TZOutcome::Success, TZEnd::AsInstalledKeeping, {"lisez-moi_drx_fr.txt|est gardé dans"}},
     {TZOutcome::NotInstalled, TZEnd::AsStart},
     {"lisez-moi_drx_fr.txt"}},
    {"an added file changed since",
     true,
     {{"materials/vgui/chapters/chapter1_fr.vtf", TZHow::Edited}},
     TZTranslationState::Changed,
     6,
     0,
     1,
     {TZOutcome::Errors, TZEnd::AsStart},
     {TZOutcome::RemovedExceptKept,
      TZEnd::AsShippedKeeping,
      {"chapter1_fr.vtf|a été modifié depuis"}},
     {"materials/vgui/chapters/chapter1_fr.vtf"}},
};

class FolderStatesTable : public FolderStates, public ::testing::WithParamInterface<TZCase> {};

TEST_P(FolderStatesTable, StatusInstallAndUninstall) {
  const TZCase& C = GetParam();
  TZState Start = StartOf(C, *Pristine, *Installed);
  TZState Kept = *Pristine;
  if (C.KeptLine > 0) {
    const QString Path = QString::fromUtf8(C.Files.front().Path);
    Kept[Path] = EditLine(Pristine->at(Path), C.KeptLine);
  }
  for (const char* File : C.Kept) {
    const QString Path = QString::fromUtf8(File);
    if (Start.count(Path))
      Kept[Path] = Start.at(Path);
    else
      Kept.erase(Path);
  }
  for (const bool Install : {true, false}) {
    SCOPED_TRACE(Install ? "install" : "uninstall");
    LayOut(Game(), Start);
    TZQuiet Quiet;
    TZRecordingSink Sink;
    TZDirectExecutor Direct;
    TZSetupSession Session(Quiet, Sink, Direct, {Data(), DemoGameVersion(), {}});
    ASSERT_TRUE(Session.Start(QDir::toNativeSeparators(Game())).Ok());
    const TZTranslationFindings& Found = Session.Translation();
    EXPECT_EQ(Found.State, C.State);
    EXPECT_EQ(Found.Translated, C.Translated);
    EXPECT_EQ(Found.Original, C.Original);
    EXPECT_EQ(Found.Changed, C.Changed);
    EXPECT_EQ(Found.ChangedEntries.size(), std::size_t(C.Changed));

    const TZWalkExpect& Want = Install ? C.Install : C.Uninstall;
    EXPECT_EQ(Install ? Session.Install() : Session.Uninstall(), Want.Outcome)
        << Sink.Lines.join(u'\n').toStdString();
    const TZState End = StateOf(Game());
    const TZState* Expected = &Start;
    if (Want.End == TZEnd::AsInstalled) Expected = Installed;
    if (Want.End == TZEnd::AsShipped) Expected = Pristine;
    if (Want.End == TZEnd::AsShippedKeeping) Expected = &Kept;
    if (Want.End == TZEnd::AsInstalledKeeping) {
      const QByteArray Original = Start.at(QString::fromUtf8(C.Kept.front()));
      const QString Name = ".zelt-walk/" + KeptOriginalName(QString::fromLatin1(
                                               QCryptographicHash::hash(Original, QCryptographicHash::Sha1).toHex()));
      EXPECT_TRUE(End.count(Name) && End.at(Name) == Original) << Differences(End, *Installed);
      EXPECT_TRUE(GameFilesOf(End) == GameFilesOf(*Installed))
          << Differences(GameFilesOf(End), GameFilesOf(*Installed));
    } else {
      EXPECT_EQ(End, *Expected) << Differences(End, *Expected);
    }
    for (const char* Named : Want.Named) {
      const QStringList Parts = QString::fromUtf8(Named).split(u'|');
      const QString File = QDir::toNativeSeparators(Parts[0]);
      EXPECT_TRUE(
          std::any_of(Sink.Lines.begin(), Sink.Lines.end(),
                      [&](const QString& L) { return L.contains(File) && L.contains(Parts[1]); }))
          << Named << "\n"
          << Sink.Lines.join(u'\n').toStdString();
    }
    if (Want.Outcome == TZOutcome::RemovedExceptKept) {
      const QString Text = Session.LastWalkText(false);
      EXPECT_TRUE(Text.startsWith(QStringLiteral("La traduction a été retirée, sauf")));
      for (const char* File : C.Kept)
        EXPECT_TRUE(Text.contains(QDir::toNativeSeparators(QString::fromUtf8(File)))) << File;
      EXPECT_TRUE(Text.contains(QStringLiteral("réinstallez les fichiers du mod")));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Demo, FolderStatesTable, ::testing::ValuesIn(KCases),
                         [](const ::testing::TestParamInfo<TZCase>& Info) {
                           QString Name = QString::fromUtf8(Info.param.Name);
                           Name.replace(u' ', u'_').remove(u'\'');
                           return Name.toStdString();
                         });

// A patched text file grown far beyond any text of the game (its text, then gigabytes
// of zeros, as a disk that failed or a program gone wrong leaves it): it is in neither
// state, told with its size and the limit, without being read; an installation is
// refused before any change, and a removal leaves it as it is.
TEST_F(FolderStates, ATextFarTooLargeIsInNeitherStateAndIsNeverRead) {
  const QString Big = QStringLiteral("scripts/titles.txt");
  constexpr qint64 KSize = qint64(3) << 30;
  struct {
    const char* Name;
    bool FromInstalled;
    int Translated, Original;
    TZOutcome Install, Uninstall;
  } const Cases[] = {
      {"shipped", false, 0, 6, TZOutcome::Errors, TZOutcome::NotInstalled},
      {"installed", true, 6, 0, TZOutcome::Errors, TZOutcome::RemovedExceptKept},
  };
  for (const auto& Case : Cases) {
    for (const bool Install : {true, false}) {
      SCOPED_TRACE(std::string(Case.Name) + (Install ? ", install" : ", uninstall"));
      TZState Start = Case.FromInstalled ? *Installed : *Pristine;
      const QByteArray Text = Start.at(Big);
      Start.erase(Big);
      LayOut(Game(), Start);
      WriteFileBytes(Game() + u'/' + Big, Text);
      QFile File(Game() + u'/' + Big);
      if (!File.resize(KSize)) GTEST_SKIP() << "no sparse file of 3 GiB here";
      TZQuiet Quiet;
      TZRecordingSink Sink;
      TZDirectExecutor Direct;
      TZSetupSession Session(Quiet, Sink, Direct, {Data(), DemoGameVersion(), {}});
      ASSERT_TRUE(Session.Start(QDir::toNativeSeparators(Game())).Ok());
      const TZTranslationFindings& Found = Session.Translation();
      EXPECT_EQ(Found.State, TZTranslationState::Changed);
      EXPECT_EQ(Found.Translated, Case.Translated);
      EXPECT_EQ(Found.Original, Case.Original);
      ASSERT_EQ(Found.ChangedEntries.size(), 1u);
      EXPECT_EQ(Found.ChangedEntries[0].File, QDir::toNativeSeparators(Big));
      EXPECT_EQ(Found.ChangedEntries[0].Why,
                WalkText(TZWalkText::ReasonTooLarge, QStringLiteral("3,0 Go"),
                         ByteCountText(KTextFileLimit)));
      EXPECT_TRUE(Found.ChangedEntries[0].Why.contains(QStringLiteral("256,0 Mo")));
      EXPECT_EQ(Install ? Session.Install() : Session.Uninstall(),
                Install ? Case.Install : Case.Uninstall)
          << Sink.Lines.join(u'\n').toStdString();
      if (Install) {
        EXPECT_EQ(Sink.Errors().filter(QDir::toNativeSeparators(Big)).size(), 1)
            << Sink.Lines.join(u'\n').toStdString();
        EXPECT_TRUE(Sink.Lines.filter(u"-->").isEmpty());  // no operation began
      }
      // The large file as it was; the others as before, or removed around it.
      EXPECT_EQ(QFileInfo(File).size(), KSize);
      ASSERT_TRUE(File.open(QIODevice::ReadOnly));
      EXPECT_EQ(File.read(Text.size()), Text);
      File.close();
      QFile::remove(File.fileName());
      TZState Expected = !Install && Case.FromInstalled ? *Pristine : Start;
      Expected.erase(Big);
      const TZState End = StateOf(Game());
      EXPECT_EQ(End, Expected) << Differences(End, Expected);
    }
  }
}

// The same folders with the record that an installation leaves, against another
// version's archive, or none: the upgrade from 1.0 to 1.1 (one more line translated,
// the read-me changed, the voice file dropped, a file in a new folder) and back, and
// the removal without the archive. Each case starts from a version installed (its
// record included), changes some files, and is run through the status, an
// installation (the upgrade) and a removal with the archive given.
class VersionStates : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Root = new QTemporaryDir;
    QString Error;
    ASSERT_TRUE(MakeDemo(Root->path(), &Error)) << Error.toStdString();
    ASSERT_TRUE(MakeDemoNextVersion(Root->path(), &Error)) << Error.toStdString();
    Pristine = new TZState(StateOf(Game()));
    Installed = new TZState(InstallFrom(Data(TZArchive::V10)));
    LayOut(Game(), *Pristine);
    Installed11 = new TZState(InstallFrom(Data(TZArchive::V11)));
  }
  static void TearDownTestSuite() {
    delete Installed11;
    delete Installed;
    delete Pristine;
    delete Root;
  }

 public:
  enum class TZArchive { V10, V11, None };
  static QString Data(TZArchive Archive) {
    switch (Archive) {
      case TZArchive::V10: return Root->filePath("archive/DRX");
      case TZArchive::V11: return Root->filePath("archive-1.1/DRX");
      case TZArchive::None: break;
    }
    return Root->filePath("no-archive/DRX");
  }
  static QString Game() { return Root->filePath("sourcemods/DRX"); }
  static TZState InstallFrom(const QString& Data) {
    TZQuiet Quiet;
    TZRecordingSink Sink;
    TZDirectExecutor Direct;
    TZSetupSession Session(Quiet, Sink, Direct, {Data, DemoGameVersion(), {}});
    EXPECT_TRUE(Session.Start(QDir::toNativeSeparators(Game())).Ok());
    EXPECT_EQ(Session.Install(), TZOutcome::Success) << Sink.Lines.join(u'\n').toStdString();
    return StateOf(Game());
  }

  static QTemporaryDir* Root;
  static TZState* Pristine;
  static TZState* Installed;    // 1.0, with its record
  static TZState* Installed11;  // 1.1, with its record
};

QTemporaryDir* VersionStates::Root = nullptr;
TZState* VersionStates::Pristine = nullptr;
TZState* VersionStates::Installed = nullptr;
TZState* VersionStates::Installed11 = nullptr;

enum class TZVersionEnd { AsStart, AsShipped, As10, As11, AsShippedKeeping };

struct TZVersionExpect {
  TZOutcome Outcome;
  TZVersionEnd End;
  const char* Named = nullptr;  // a line of the walk holds this text
};

struct TZVersionCase {
  const char* Name;
  bool From11;  // the base: 1.1 installed, else 1.0
  std::vector<TZFileSetting> Files;
  bool NoRecord;  // installed by a program that kept no record
  VersionStates::TZArchive Archive;
  const char* Status;  // the status line begins so
  bool CanInstall, CanUninstall, Upgrade;
  TZVersionExpect Install, Uninstall;
  // Files that the removal leaves as they are without naming them: files of the
  // installed version that the archive's lists do not know.
  std::vector<const char*> Unknown = {};
};

using TZArchive = VersionStates::TZArchive;

const TZVersionCase KVersionCases[] = {
    {"1.0 installed, 1.1 archive",
     false,
     {},
     false,
     TZArchive::V11,
     "La version 1.0 de la traduction est installée ; l'archive contient la version 1.1 : la "
     "mise à jour",
     true,
     true,
     true,
     {TZOutcome::Success, TZVersionEnd::As11, "scripts/titles.txt\" est déjà traduit"},
     {TZOutcome::Success, TZVersionEnd::AsShipped}},
    {"1.1 installed, 1.0 archive",
     true,
     {},
     false,
     TZArchive::V10,
     "La version 1.1 de la traduction est installée ; l'archive contient la version 1.0",
     true,
     true,
     true,
     {TZOutcome::Success, TZVersionEnd::As10},
     {TZOutcome::Success, TZVersionEnd::AsShipped}},
    {"1.0 installed, the same archive",
     false,
     {},
     false,
     TZArchive::V10,
     "La traduction est installée",
     false,
     true,
     false,
     {TZOutcome::AlreadyInstalled, TZVersionEnd::AsStart},
     {TZOutcome::Success, TZVersionEnd::AsShipped}},
    // A backup put one patched file back since: the upgrade translates it afresh.
    {"1.0 partly installed, 1.1 archive",
     false,
     {{"scripts/chapters.txt", TZHow::AsShipped}},
     false,
     TZArchive::V11,
     "La version 1.0 de la traduction est installée ; l'archive contient la version 1.1",
     true,
     true,
     true,
     {TZOutcome::Success, TZVersionEnd::As11},
     {TZOutcome::Success, TZVersionEnd::AsShipped}},
    // The player rewrote a translated line: the upgrade refuses before any change and
    // names the file; the removal takes the rest.
    {"1.0 with a translated line rewritten, 1.1 archive",
     false,
     {{"scripts/titles.txt", TZHow::Edited, 8}},
     false,
     TZArchive::V11,
     "La version 1.0 de la traduction est installée ; l'archive contient la version 1.1, mais "
     "le fichier « scripts/titles.txt »",
     false,
     true,
     true,
     {TZOutcome::Errors, TZVersionEnd::AsStart, "titles.txt\" empêche l'installation"},
     {TZOutcome::RemovedExceptKept, TZVersionEnd::AsShippedKeeping}},
    // The archive deleted: the record alone removes the translation.
    {"1.0 installed, no archive",
     false,
     {},
     false,
     TZArchive::None,
     "La version 1.0 de la traduction est installée dans ce dossier : sans son archive",
     false,
     true,
     false,
     {TZOutcome::CorruptSources, TZVersionEnd::AsStart},
     {TZOutcome::Success, TZVersionEnd::AsShipped}},
    {"1.0 partly removed by hand, no archive",
     false,
     {{"resource/drx_french.txt", TZHow::Gone}, {"scripts/titles.txt", TZHow::AsShipped}},
     false,
     TZArchive::None,
     "La version 1.0 de la traduction n'est installée qu'en partie (5 fichiers sur 7)",
     false,
     true,
     false,
     {TZOutcome::CorruptSources, TZVersionEnd::AsStart},
     {TZOutcome::Success, TZVersionEnd::AsShipped, "déjà dans son état d'origine"}},
    // Installed by an older program: the archive's own lists, as ever. 1.1's patch
    // does not match 1.0's lines, so nothing is installed over them.
    {"1.0 installed without a record, 1.1 archive",
     false,
     {},
     true,
     TZArchive::V11,
     "Le fichier « scripts/chapters.txt » n'est ni d'origine ni traduit : la désinstallation "
     "retire",
     false,
     true,
     false,
     {TZOutcome::Errors, TZVersionEnd::AsStart, "chapters.txt\" empêche l'installation"},
     {TZOutcome::RemovedExceptKept, TZVersionEnd::AsShippedKeeping},
     {"sound/vo/intro_fr.wav"}},
};

class VersionStatesTable : public VersionStates,
                           public ::testing::WithParamInterface<TZVersionCase> {};

TEST_P(VersionStatesTable, StatusUpgradeAndRemoval) {
  const TZVersionCase& C = GetParam();
  const TZState& Base = C.From11 ? *Installed11 : *Installed;
  TZCase Setting{};
  Setting.FromInstalled = true;
  Setting.Files = C.Files;
  TZState Start = StartOf(Setting, *Pristine, Base);
  if (C.NoRecord)
    std::erase_if(Start, [](const auto& File) { return File.first.startsWith(u".zelt-walk"); });
  for (const bool Install : {true, false}) {
    SCOPED_TRACE(Install ? "install" : "uninstall");
    LayOut(Game(), Start);
    TZQuiet Quiet;
    TZRecordingSink Sink;
    TZDirectExecutor Direct;
    TZSetupSession Session(Quiet, Sink, Direct, {Data(C.Archive), DemoGameVersion(), {}});
    const TZStartResult Started = Session.Start(QDir::toNativeSeparators(Game()));
    EXPECT_EQ(Started.Ok(), C.Archive != TZArchive::None);
    ASSERT_TRUE(Session.GameValid());
    const TZInstalledState State = Session.InstalledState();
    // Paths in the status with the system's separator.
    EXPECT_TRUE(State.Text.startsWith(QDir::toNativeSeparators(QString::fromUtf8(C.Status))))
        << State.Text.toStdString();
    EXPECT_EQ(Session.CanInstall(), C.CanInstall);
    EXPECT_EQ(Session.CanUninstall(), C.CanUninstall);
    EXPECT_EQ(State.Upgrade, C.Upgrade);

    const TZVersionExpect& Want = Install ? C.Install : C.Uninstall;
    EXPECT_EQ(Install ? Session.Install() : Session.Uninstall(), Want.Outcome)
        << Sink.Lines.join(u'\n').toStdString();
    const TZState End = StateOf(Game());
    TZState Expected = Start;
    switch (Want.End) {
      case TZVersionEnd::AsStart: break;
      case TZVersionEnd::AsShipped: Expected = *Pristine; break;
      case TZVersionEnd::As10: Expected = *Installed; break;
      case TZVersionEnd::As11: Expected = *Installed11; break;
      case TZVersionEnd::AsShippedKeeping:
        // The files in neither state stay as they were, and the rest as shipped.
        const auto Stays = [&](const QString& Path) {
          return Session.Patcher().KeptFiles().contains(QDir::toNativeSeparators(Path)) ||
                 std::any_of(C.Unknown.begin(), C.Unknown.end(),
                             [&](const char* File) { return Path == QLatin1String(File); });
        };
        for (auto& [Path, Bytes] : Expected)
          if (Pristine->count(Path) && GameFilesOf(Start).count(Path) && !Stays(Path))
            Bytes = Pristine->at(Path);
        std::erase_if(Expected, [&](const auto& File) {
          return !Pristine->count(File.first) && !Stays(File.first);
        });
        EXPECT_FALSE(Session.Patcher().KeptFiles().isEmpty());
        break;
    }
    EXPECT_TRUE(End == Expected) << Differences(End, Expected) << "\n"
                                 << Sink.Lines.join(u'\n').toStdString();
    if (Want.Named) {
      EXPECT_TRUE(std::any_of(Sink.Lines.begin(), Sink.Lines.end(),
                              [&](const QString& L) {
                                return L.contains(
                                    QDir::toNativeSeparators(QString::fromUtf8(Want.Named)));
                              }))
          << Want.Named << "\n"
          << Sink.Lines.join(u'\n').toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Demo, VersionStatesTable, ::testing::ValuesIn(KVersionCases),
                         [](const ::testing::TestParamInfo<TZVersionCase>& Info) {
                           QString Name = QString::fromUtf8(Info.param.Name);
                           for (const QChar C : {u' ', u'.', u',', u'\''}) Name.replace(C, u'_');
                           return Name.toStdString();
                         });

// A record that cannot be read is told and left aside: the archive's lists serve, and
// the removal takes it away. Its patches changed: a removal without the archive stops
// before any change and says what to do; with the archive of the same version, its
// lists serve.
TEST_F(VersionStates, ADamagedRecordIsToldAndTheArchiveServes) {
  struct Case {
    const char* Name;
    bool CutRecord;  // else one of its patches altered
    TZArchive Archive;
    TZOutcome Outcome;
    bool Removed;      // the folder ends as shipped, else as it started
    const char* Told;  // a line of the run holds it
  } const Cases[] = {
      {"record cut, archive", true, TZArchive::V10, TZOutcome::Success, true, "est illisible"},
      {"patch altered, no archive", false, TZArchive::None, TZOutcome::DamagedRecord, false,
       "sont manquants ou modifiés"},
      {"patch altered, archive", false, TZArchive::V10, TZOutcome::Success, true, nullptr},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TZState Start = *Installed;
    if (C.CutRecord) {
      Start[QStringLiteral(".zelt-walk/record")].chop(20);
    } else {
      for (auto& [Path, Bytes] : Start)
        if (Path.startsWith(u".zelt-walk/p")) Bytes += "x";
    }
    LayOut(Game(), Start);
    TZQuiet Quiet;
    TZRecordingSink Sink;
    TZDirectExecutor Direct;
    TZSetupSession Session(Quiet, Sink, Direct, {Data(C.Archive), DemoGameVersion(), {}});
    Session.Start(QDir::toNativeSeparators(Game()));
    EXPECT_TRUE(Session.CanUninstall());
    EXPECT_EQ(Session.Uninstall(), C.Outcome) << Sink.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(StateOf(Game()) == (C.Removed ? *Pristine : Start))
        << Differences(StateOf(Game()), C.Removed ? *Pristine : Start);
    if (C.Told) {
      EXPECT_TRUE(std::any_of(Sink.Lines.begin(), Sink.Lines.end(), [&](const QString& L) {
        return L.contains(QString::fromUtf8(C.Told));
      })) << Sink.Lines.join(u'\n').toStdString();
    }
  }
}

// No removal deletes a file that identifies the game version. A record that asks it
// (with no digest, or with the file's own) is damaged: told, left aside, the archive's
// lists serving where they are; an archive's list that asks it stops the removal
// before any change, naming the file.
TEST_F(VersionStates, NoRemovalDeletesAFileThatIdentifiesTheGame) {
  QString BaseDigest;
  for (const TZGameVersionFile& File : DemoGameVersion())
    if (File.File == u"base.fgd") BaseDigest = File.SHA1;
  ASSERT_EQ(BaseDigest.size(), 40);
  // The archive of 1.0 whose removal list deletes base.fgd too.
  const QString Crafted = Root->filePath("crafted/DRX");
  QDir(Crafted).removeRecursively();
  QDir().mkpath(Crafted);
  for (QDirIterator It(Data(TZArchive::V10), QDir::Files, QDirIterator::Subdirectories);
       It.hasNext();) {
    const QString File = It.next();
    const QString Copy = Crafted + u'/' + QDir(Data(TZArchive::V10)).relativeFilePath(File);
    QDir().mkpath(QFileInfo(Copy).path());
    QFile::copy(File, Copy);
  }
  QByteArray Ini = ReadFileBytes(Root->filePath("lists/zelt_uninstall.ini"));
  Ini.replace("FilesCount=7", "FilesCount=8");
  Ini +=
      "\n[FILE_7]\nTag=$D\nFile=base.fgd\nPatchFile=null\nFileSHA1=null\n"
      "PatchFileSHA1=null\nFilePatchedSHA1=null\n";
  WriteFileBytes(Root->filePath("crafted/zelt_uninstall.ini"), Ini);
  {
    TZTextPatcher Converter;
    Converter.Convert(Root->filePath("crafted/zelt_uninstall.ini"), Crafted + "/zelt_uninstall");
  }
  const QString Told = WalkText(TZWalkText::DamagedRecord, QString()).section(u'"', 2, 2);

  struct Case {
    const char* Name;
    const char* Deletion;  // the line added to the record; none: the record is taken away
    TZArchive Archive;
    TZOutcome Outcome;
    bool Removed;  // the folder ends as shipped, else as it started
    QString Told;  // a line of the run holds it
  } const Cases[] = {
      {"record without digest, archive", "delete null base.fgd", TZArchive::V10, TZOutcome::Success,
       true, Told},
      {"record without digest, no archive", "delete null base.fgd", TZArchive::None,
       TZOutcome::NotInstalled, false, Told},
      {"record with the file's digest, archive", "delete %1 base.fgd", TZArchive::V10,
       TZOutcome::Success, true, Told},
      {"record with the file's digest in capitals, no archive", "delete %1 BASE.FGD",
       TZArchive::None, TZOutcome::NotInstalled, false, Told},
      {"the archive's removal list", nullptr, TZArchive::None, TZOutcome::Errors, false,
       WalkText(TZWalkText::GameFileNotDeleted, QDir::toNativeSeparators(Game() + "/base.fgd"))},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TZState Start = *Installed;
    if (C.Deletion) {
      QByteArray& Record = Start[QStringLiteral(".zelt-walk/record")];
      ASSERT_TRUE(Record.endsWith("\nend\n"));
      Record.insert(Record.size() - 4,
                    QString::fromUtf8(C.Deletion).arg(BaseDigest).toUtf8() + '\n');
    } else {
      std::erase_if(Start, [](const auto& File) { return File.first.startsWith(u".zelt-walk"); });
    }
    LayOut(Game(), Start);
    TZQuiet Quiet;
    TZRecordingSink Sink;
    TZDirectExecutor Direct;
    TZSetupSession Session(Quiet, Sink, Direct,
                           {C.Deletion ? Data(C.Archive) : Crafted, DemoGameVersion(), {}});
    Session.Start(QDir::toNativeSeparators(Game()));
    EXPECT_EQ(Session.Uninstall(), C.Outcome) << Sink.Lines.join(u'\n').toStdString();
    const TZState End = StateOf(Game());
    EXPECT_TRUE(End.count(QStringLiteral("base.fgd")));
    EXPECT_TRUE(End == (C.Removed ? *Pristine : Start))
        << Differences(End, C.Removed ? *Pristine : Start) << "\n"
        << Sink.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(std::any_of(Sink.Lines.begin(), Sink.Lines.end(),
                            [&](const QString& L) { return L.contains(C.Told); }))
        << C.Told.toStdString() << "\n"
        << Sink.Lines.join(u'\n').toStdString();
  }
}

// The patch lines both ways, on one text: which records hold their old text, their
// new one, or neither, and how the file is named from them.
TEST(PatchMatch, ForwardReverseOrTheLinesOfNeither) {
  QTemporaryDir Dir;
  const QString Patch = Dir.filePath("p.patch");
  WriteFileBytes(Patch, ">3\n@1\n-one\n+un\n\\\n@2\n-two\n+deux\n\\\n@4\n-four\n+quatre\n\\\n");
  struct Case {
    const char* Text;
    bool Forward, Reverse;
    QList<qint32> Neither, Done;
  } const Cases[] = {
      {"one\ntwo\nthree\nfour\n", true, false, {}, {}},
      {"UN\ndeux\nthree\nquatre\n", false, true, {}, {}},  // letter case ignored, as ever
      {"un\ntwo\nthree\nfour\n", false, false, {}, {1}},   // patched in part
      {"un\nzwei\nthree\nquatre\n", false, false, {2}, {1, 4}},
      {"one\ntwo\nthree\n", false, false, {4}, {}},  // the file lacks line 4
  };
  TZTextPatcher Patcher;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    WriteFileBytes(Dir.filePath("t.txt"), C.Text);
    const std::optional<TZPatchMatch> Match = Patcher.MatchPatch(Patch, Dir.filePath("t.txt"));
    ASSERT_TRUE(Match);
    EXPECT_EQ(Match->Forward, C.Forward);
    EXPECT_EQ(Match->Reverse, C.Reverse);
    EXPECT_EQ(Match->Neither, C.Neither);
    EXPECT_EQ(Match->Done, C.Done);
    EXPECT_EQ(Patcher.LastError(), 0);  // a question: no error stored
  }
  WriteFileBytes(Patch, ">0\n");
  EXPECT_FALSE(Patcher.MatchPatch(Patch, Dir.filePath("t.txt")));
  EXPECT_EQ(LineNumbersText({8}), QStringLiteral("ligne 8"));
  EXPECT_EQ(LineNumbersText({3, 5, 9}), QStringLiteral("lignes 3, 5 et 9"));
}

}  // namespace
