// The states a game folder can reach, on the demo game: each case lays the folder
// out file by file (as the game is, as the translation leaves it, gone, or changed by
// the player) and is run through the status, the installation and the removal, each
// from the same start: what the status finds, each walk's outcome, the files its lines
// name, and the folder's bytes afterwards.
#include "patcher/game/ZEntryState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "patcher/game/ZSetupSession.h"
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
enum class TZEnd { AsStart, AsInstalled, AsShipped, AsShippedKeeping };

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
    // The player's own file where the translation adds one: never replaced.
    {"another file where one is added",
     false,
     {{"lisez-moi_drx_fr.txt", TZHow::Edited, 0, true}},
     TZTranslationState::Changed,
     0,
     6,
     1,
     {TZOutcome::Errors, TZEnd::AsStart, {"lisez-moi_drx_fr.txt|avec un autre contenu"}},
     {TZOutcome::NotInstalled, TZEnd::AsStart}},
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
    EXPECT_EQ(End, *Expected) << Differences(End, *Expected);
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
        EXPECT_TRUE(Text.contains(QString::fromUtf8(File).replace(u'/', u'\\'))) << File;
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
