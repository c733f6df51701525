// The setup session on a fresh demo: the order of the steps that a presenter sees,
// the answer of each step, the refusals, the outcomes of a run, and the report's work
// going through the executor it was given.
#include "patcher/game/ZSetupSession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

#include "platform/ZTestSteam.h"
#include "testsupport/ZRecordingSink.h"
#include "testsupport/ZTestUtil.h"
#include "tools/ZDemo.h"

namespace {

// What a presenter sees: the steps, and the sink's lines, with the count of those
// written while the executor ran the report's work.
class TZWatcher final : public TZSessionEvents, public TZExecutor {
 public:
  void CheckStep(TZCheckStep Step) override { Seen << QStringLiteral("step %1").arg(int(Step)); }
  void WalkStarting(bool Install) override {
    Seen << (Install ? QStringLiteral("walk install") : QStringLiteral("walk uninstall"));
  }

  QStringList Seen;
  TZRecordingSink Sink;
  int Runs = 0;
  qsizetype LinesInside = 0;

 protected:
  void RunRaw(TWorkFn Fn, void* Work) override {
    ++Runs;
    const qsizetype Before = Sink.Lines.size();
    Fn(Work);
    LinesInside += Sink.Lines.size() - Before;
  }
};

QString Step(TZCheckStep S) { return QStringLiteral("step %1").arg(int(S)); }

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    QString Error;
    ASSERT_TRUE(MakeDemo(Root.path(), &Error)) << Error.toStdString();
    Steam = std::make_unique<TZTestSteam>(Root.path());
    Original = Snapshot();
  }
  void TearDown() override { Steam.reset(); }

  QString Data() const { return Root.filePath("archive/DRX"); }
  QString Game() const { return QDir::toNativeSeparators(Root.filePath("sourcemods/DRX")); }
  std::map<QString, QByteArray> Snapshot() const {
    std::map<QString, QByteArray> Files;
    for (const QString& File : FilesBelow(Game()))
      Files[File] = ReadFileBytes(Game() + u'/' + File);
    return Files;
  }
  std::unique_ptr<TZSetupSession> Make(TZWatcher& W) {
    return std::make_unique<TZSetupSession>(W, W.Sink, W,
                                            TZSessionOptions{Data(), DemoGameVersion()});
  }

  QTemporaryDir Root;
  std::unique_ptr<TZTestSteam> Steam;
  std::map<QString, QByteArray> Original;
};

TEST_F(Session, StartRunsTheChecksInTheirOrder) {
  TZWatcher W;
  auto S = Make(W);
  const TZStartResult Started = S->Start();
  EXPECT_TRUE(Started.Ok());
  EXPECT_EQ(W.Seen, (QStringList{Step(TZCheckStep::LocalFiles), Step(TZCheckStep::GameVersion),
                                 Step(TZCheckStep::GameFiles)}));
  EXPECT_EQ(S->GameDir(), Game() + QDir::separator());
  EXPECT_TRUE(S->GameValid());
  EXPECT_FALSE(S->GamePatched());
  // What support needs first: the setting, then one line per finding.
  ASSERT_EQ(W.Sink.Lines.size(), 6) << W.Sink.Lines.join(u'\n').toStdString();
  EXPECT_TRUE(W.Sink.Lines[0].startsWith(QStringLiteral("I Système : ")));
  EXPECT_EQ(
      W.Sink.Lines.mid(1),
      (QStringList{QStringLiteral("I Dossier des données : ") + S->Patcher().WorkingDir(),
                   QStringLiteral("I Fichiers du programme vérifiés : %1 fichiers à installer, %2 "
                                  "à désinstaller.")
                       .arg(S->Patcher().InstFile().size())
                       .arg(S->Patcher().UnstFile().size()),
                   QStringLiteral("I Dossier du jeu : ") + S->GameDir(),
                   QStringLiteral("I Version du jeu vérifiée : Duskreach 1.0."),
                   QStringLiteral("I La traduction n'est pas installée dans ce dossier.")}));
  EXPECT_EQ(S->Report().ErrorsCount(), 0);
}

// Without Steam the start goes on with no game folder: the player types one, and the
// walk works on it. A given folder needs no Steam at all.
#ifndef _WIN32
// The game in a Flatpak Steam too (its registry naming the folder as its sandbox sees
// it): the native one gives the game folder, and the log names both Steams and the
// other game folder.
TEST_F(Session, TheGameInTwoSteamsIsToldAndTheOtherKept) {
  const QString Home = Root.filePath("home");
  const QString Flatpak = Home + QStringLiteral("/.var/app/com.valvesoftware.Steam");
  const QString Inside = QStringLiteral("/.local/share/Steam/steamapps/sourcemods");
  WriteFileBytes(Flatpak + QStringLiteral("/.steam/registry.vdf"),
                 "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { "
                 "\"SourceModInstallPath\" \"" +
                     (Home + Inside).toUtf8() + "\" } } } } }\n");
  CopyTree(Game(), Flatpak + Inside + QStringLiteral("/DRX"));
  TZWatcher W;
  auto S = Make(W);
  ASSERT_TRUE(S->Start().Ok());
  EXPECT_EQ(S->GameDir(), Game() + QDir::separator());
  ASSERT_EQ(S->SteamGame().AlsoWithGame, std::vector<int>{1});
  EXPECT_EQ(S->SteamGame().OtherGameDirs(),
            QStringList{Flatpak + Inside + QStringLiteral("/DRX/")});
  EXPECT_TRUE(W.Sink.Lines.contains(
      QStringLiteral("I Installations de Steam : Steam (« %1 »), Steam Flatpak (« %2 ») ; dossier "
                     "du jeu pris dans Steam.")
          .arg(Root.filePath("sourcemods"), Flatpak + Inside)))
      << W.Sink.Lines.join(u'\n').toStdString();
  EXPECT_TRUE(W.Sink.Lines.contains(
      QStringLiteral("I Duskreach se trouve aussi dans « %1/DRX/ » (Steam Flatpak).")
          .arg(Flatpak + Inside)))
      << W.Sink.Lines.join(u'\n').toStdString();
}
#endif

TEST_F(Session, AMissingSteamLeavesTheFolderToTheUser) {
  Steam->RemoveSteam();
  TZWatcher W;
  auto NoSteam = Make(W);
  const TZStartResult Started = NoSteam->Start();
  EXPECT_EQ(Started.Error, ZDRPError::SteamNotFound);
  EXPECT_FALSE(Started.Ok());
  EXPECT_FALSE(Started.Fatal());
  EXPECT_EQ(NoSteam->GameDir(), QString());
  EXPECT_EQ(NoSteam->GameState(), TZGameDirState::NoFolder);
  EXPECT_EQ(W.Seen, QStringList{Step(TZCheckStep::LocalFiles)});
  EXPECT_TRUE(
      W.Sink.Lines.contains(QStringLiteral("I Dossier du jeu : aucun (Steam n'a pas été trouvé).")))
      << W.Sink.Lines.join(u'\n').toStdString();
  EXPECT_EQ(NoSteam->Install(), TZOutcome::NotValid);
  NoSteam->ChangeGameDir(Game());
  EXPECT_TRUE(NoSteam->GameValid());
  EXPECT_EQ(NoSteam->Install(), TZOutcome::Success);
  EXPECT_NE(Snapshot(), Original);

  TZWatcher Named;
  auto Given = std::make_unique<TZSetupSession>(
      Named, Named.Sink, Named,
      TZSessionOptions{Data(), DemoGameVersion(), QString(), QStringLiteral("ZELT_Install 9.9")});
  EXPECT_TRUE(Given->Start(Game()).Ok());
  ASSERT_FALSE(Named.Sink.Lines.isEmpty());
  EXPECT_EQ(Named.Sink.Lines.first(), QStringLiteral("I Programme : ZELT_Install 9.9"));
  EXPECT_EQ(Given->GameDir(), Game() + QDir::separator());
  EXPECT_TRUE(Given->GameValid());
  EXPECT_TRUE(Given->GamePatched());
}

// Started from another folder, the program finds its data beside itself; when neither
// folder has it, the message names both.
TEST_F(Session, TheDataBesideTheProgramServesAStartFromElsewhere) {
  const QString OldCwd = QDir::currentPath();
  QDir().mkpath(Root.filePath("elsewhere"));
  ASSERT_TRUE(QDir::setCurrent(Root.filePath("elsewhere")));
  TZWatcher W;
  const QString Program = Root.filePath("archive");
  TZSetupSession Beside(W, W.Sink, W, TZSessionOptions{QString(), DemoGameVersion(), Program});
  EXPECT_TRUE(Beside.Start().Ok());
  EXPECT_EQ(Beside.Patcher().WorkingDir(), QDir::toNativeSeparators(Data()) + QDir::separator());
  EXPECT_TRUE(Beside.GameValid());

  TZSetupSession Nowhere(W, W.Sink, W,
                         TZSessionOptions{QString(), DemoGameVersion(), Root.filePath("lists")});
  const TZStartResult Started = Nowhere.Start();
  ASSERT_EQ(Started.Error, ZDRPError::ListNotFound);
  const QString Here = QDir::toNativeSeparators(Root.filePath("elsewhere/DRX/"));
  const QString There = QDir::toNativeSeparators(Root.filePath("lists/DRX/"));
  EXPECT_EQ(Started.Searched, (QStringList{Here, There}));
  EXPECT_EQ(RequirementsErrorText(Started.Error, Started.Filename, Started.Searched),
            QStringLiteral("Impossible de localiser le fichier \"zelt_install\".\n\r"
                           "Dossiers où il a été cherché :\n\r  ") +
                Here + QStringLiteral("\n\r  ") + There +
                QStringLiteral("\n\r\n\rFermeture du programme."));
  QDir::setCurrent(OldCwd);
}

TEST_F(Session, AMissingListIsTheAnswerOfStart) {
  QFile::remove(Data() + QStringLiteral("/zelt_uninstall"));
  TZWatcher W;
  const TZStartResult Started = Make(W)->Start(Game());
  EXPECT_EQ(Started.Error, ZDRPError::ListNotFound);
  EXPECT_EQ(Started.Filename, QDir::toNativeSeparators(Data()) + QDir::separator() +
                                  QStringLiteral("zelt_uninstall"));
  EXPECT_EQ(RequirementsErrorText(Started.Error, Started.Filename),
            QStringLiteral("Impossible de localiser le fichier \"zelt_uninstall\".\n\r\n\r"
                           "Fermeture du programme."));
}

TEST_F(Session, TheGameFolderIsOneForTheChecksAndTheWalk) {
  TZWatcher W;
  auto S = Make(W);
  ASSERT_TRUE(S->Start().Ok());
  W.Seen.clear();
  S->ChangeGameDir(Game() + QStringLiteral("/nowhere"));
  EXPECT_EQ(W.Seen, (QStringList{Step(TZCheckStep::GameVersion), Step(TZCheckStep::GameFiles)}));
  EXPECT_FALSE(S->GameValid());
  EXPECT_EQ(S->Install(), TZOutcome::NotValid);
  // Doubled separators are the same folder to the checks and to the walk.
  const QString Sep = QDir::separator();
  S->ChangeGameDir(QString(Game()).replace(Sep, Sep + Sep));
  EXPECT_EQ(S->GameDir(), Game() + Sep);
  EXPECT_TRUE(S->GameValid());
  EXPECT_EQ(S->Uninstall(), TZOutcome::NotInstalled);
  EXPECT_EQ(Snapshot(), Original);
}

TEST_F(Session, InstallThenUninstallThroughTheExecutor) {
  TZWatcher W;
  auto S = Make(W);
  ASSERT_TRUE(S->Start().Ok());
  W.Seen.clear();
  const qsizetype StartLines = W.Sink.Lines.size();
  EXPECT_EQ(S->Install(), TZOutcome::Success);
  EXPECT_EQ(W.Seen, (QStringList{Step(TZCheckStep::InstallFiles), QStringLiteral("walk install")}));
  EXPECT_EQ(W.LinesInside, W.Sink.Lines.size()) << "a line outside the executor";
  ASSERT_GT(W.Sink.Lines.size(), StartLines + 1);
  EXPECT_EQ(W.Sink.Lines[StartLines], QStringLiteral("I Fichiers d'installation vérifiés."));
  EXPECT_TRUE(W.Sink.Lines[StartLines + 1].startsWith(QStringLiteral("I -->Copie du fichier \"") +
                                                      QDir::toNativeSeparators(Data())))
      << W.Sink.Lines[StartLines + 1].toStdString();
  EXPECT_GE(W.Runs, W.Sink.Lines.size());
  EXPECT_EQ(S->Report().ErrorsCount(), 0);
  EXPECT_NE(Snapshot(), Original);

  // A second run finds the translation: no second installation, a removal.
  TZWatcher Again;
  auto Next = Make(Again);
  ASSERT_TRUE(Next->Start().Ok());
  EXPECT_TRUE(Next->GamePatched());
  EXPECT_EQ(Next->Install(), TZOutcome::AlreadyInstalled);
  EXPECT_EQ(Next->Uninstall(), TZOutcome::Success);
  EXPECT_TRUE(Again.Seen.contains(QStringLiteral("walk uninstall")));
  EXPECT_EQ(Snapshot(), Original);
}

TEST_F(Session, OutcomesOfARun) {
  {
    // A file of the data folder altered: the sources fail, nothing is touched.
    const QString Victim = Data() + QStringLiteral("/resource/drx_french.txt");
    const QByteArray Bytes = ReadFileBytes(Victim);
    WriteFileBytes(Victim, Bytes + "x");
    TZWatcher W;
    auto S = Make(W);
    ASSERT_TRUE(S->Start().Ok());
    EXPECT_EQ(S->Install(), TZOutcome::CorruptSources);
    EXPECT_FALSE(W.Seen.contains(QStringLiteral("walk install")));
    EXPECT_EQ(Snapshot(), Original);
    WriteFileBytes(Victim, Bytes);
  }
  // A game file that cannot be replaced: the walk runs and its errors are the outcome.
  const QString Target = Game() + QStringLiteral("/scripts/titles.txt");
  ASSERT_TRUE(QFile::setPermissions(Target, QFileDevice::ReadOwner));
  TZWatcher W;
  auto S = Make(W);
  ASSERT_TRUE(S->Start().Ok());
  EXPECT_EQ(S->Install(), TZOutcome::Errors);
  EXPECT_GT(S->Report().ErrorsCount(), 0);
  EXPECT_EQ(S->Report().ErrorsCount(), W.Sink.Lines.filter(QRegularExpression("^E ")).size());
  EXPECT_EQ(S->LastWalkEnd(), TZWalkEnd::Refused);
  QFile::setPermissions(Target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The folder installed or removed by another program between the look and the click:
// the run does nothing and says why, instead of a success for a walk that never ran.
TEST_F(Session, AFolderChangedSinceItWasLookedAtIsTold) {
  TZWatcher W;
  auto Late = Make(W);
  ASSERT_TRUE(Late->Start().Ok());
  TZWatcher Other;
  auto First = Make(Other);
  ASSERT_TRUE(First->Start().Ok());
  ASSERT_EQ(First->Install(), TZOutcome::Success);
  const auto Installed = Snapshot();
  EXPECT_EQ(Late->Install(), TZOutcome::AlreadyInstalled);
  EXPECT_EQ(Snapshot(), Installed);
  ASSERT_TRUE(Late->Start().Ok());
  ASSERT_TRUE(Late->GamePatched());
  ASSERT_TRUE(First->Start().Ok());
  ASSERT_EQ(First->Uninstall(), TZOutcome::Success);
  EXPECT_EQ(Late->Uninstall(), TZOutcome::NotInstalled);
  EXPECT_EQ(Snapshot(), Original);
}

TEST_F(Session, TheGameVersionComesFromItsOptions) {
  TZGameVersion Other = DemoGameVersion();
  Other[2].SHA1 = QString(40, u'0');  // gameinfo.txt of another version
  TZWatcher W;
  TZSetupSession S(W, W.Sink, W, TZSessionOptions{Data(), Other});
  ASSERT_TRUE(S.Start().Ok());
  EXPECT_FALSE(S.GameValid());
  EXPECT_EQ(S.Install(), TZOutcome::NotValid);
}

}  // namespace
