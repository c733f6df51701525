// The walks as all or nothing, on the demo game: the checks before the first change,
// the undo after a failure at any call, the journal left by a walk cut at any call
// and found again at the next start, a damaged journal, the digests after the walk,
// the dry run, and the folders that an installation makes and a removal takes away;
// the sweeps and cuts start from a partly installed folder too.
#include "patcher/game/ZWalkJournal.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include "patcher/game/ZSetupSession.h"
#include "patcher/game/ZWalkLock.h"
#include "patcher/game/ZWalkText.h"
#include "platform/ZPathCase.h"
#include "platform/ZTestFiles.h"
#include "platform/ZTestSteam.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZFaultSweep.h"
#include "testsupport/ZMemoryFileSystem.h"
#include "testsupport/ZRecordingSink.h"
#include "testsupport/ZTestLists.h"
#include "testsupport/ZTestUtil.h"
#include "tools/ZDemo.h"

namespace {

using TZState = std::map<QString, QByteArray>;

// Every file (with its bytes) and folder (marked "<dir>") below Folder, hidden ones too.
TZState StateOf(const QString& Folder) {
  TZState State;
  QDirIterator It(Folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Path = It.next();
    const QString Rel = QDir(Folder).relativeFilePath(Path);
    // The lock file is empty, and cannot be read on Windows while its lock is held.
    const bool Lock = Rel == u".zelt-walk/lock";
    State[Rel] = It.fileInfo().isDir() ? QByteArray("<dir>")
                 : Lock                ? QByteArray()
                                       : ReadFileBytes(Path);
  }
  return State;
}

// The paths where two states differ, for the messages.
std::string Differences(const TZState& A, const TZState& B) {
  QStringList Paths;
  // This pass finds the paths that B lacks and those whose bytes differ; the next one adds only
  // the paths that A lacks, so a changed file is named once.
  for (const auto& [Path, Bytes] : A)
    if (!B.count(Path) || B.at(Path) != Bytes) Paths << Path;
  for (const auto& [Path, Bytes] : B)
    if (!A.count(Path)) Paths << Path;
  return ("differ: " + Paths.join(u", ")).toStdString();
}

// Ignores the session's events: the tests judge a walk by its outcome, its log lines and the state
// of the folder.
class TZQuiet final : public TZSessionEvents {
 public:
  void CheckStep(TZCheckStep) override {}
  void WalkStarting(bool) override {}
};

class Walk : public ::testing::Test {
 public:
  void SetUp() override {
    QString Error;
    ASSERT_TRUE(MakeDemo(Root.path(), &Error)) << Error.toStdString();
    ASSERT_TRUE(MakeDemoNextVersion(Root.path(), &Error)) << Error.toStdString();
    Steam = std::make_unique<TZTestSteam>(Root.path());
    AddFileInNewFolders();
    Before = StateOf(Game());
    ASSERT_EQ(RunWalk(true), TZOutcome::Success) << Sink.Lines.join(u'\n').toStdString();
    After = StateOf(Game());
    CopyTree(Game(), Installed());
    // Partly installed by hand: one patched file and one added file in place.
    CopyTree(Pristine(), Partly());
    for (const char* File : {"scripts/titles.txt", "sound/vo/intro_fr.wav"})
      QFile::copy(Installed() + u'/' + File, Partly() + u'/' + File);
    Midway = StateOf(Partly());
    // Version 1.1 installed; the upgrade from 1.0 leads there.
    CopyTree(Pristine(), Game());
    WalkData = Data11();
    ASSERT_EQ(RunWalk(true), TZOutcome::Success) << Sink.Lines.join(u'\n').toStdString();
    WalkData.clear();
    After11 = StateOf(Game());
    CopyTree(Pristine(), Game());
    Sink.Lines.clear();
  }

  // The walks from each state they start from: where they start, where they lead.
  struct TZRoad {
    const char* Name;
    bool Install;
    QString From;
    const TZState* Start;
    const TZState* End;
    QString Data = {};  // the walk's data folder, when not the demo's (1.0)
    TZOutcome Outcome = TZOutcome::Success;  // of the walk run to its end
  };
  // The fault sweep takes these apart, each road's sweep taking minutes under Wine.
  std::vector<TZRoad> CleanRoads() const {
    return {{"install", true, Pristine(), &Before, &After},
            {"removal", false, Installed(), &After, &Before}};
  }
  std::vector<TZRoad> PartlyRoads() const {
    return {{"install from partly installed", true, Partly(), &Midway, &After},
            // Without a record, the game's own texture where the removal list deletes the
            // translation's is left as it is, and said.
            {"removal from partly installed", false, Partly(), &Midway, &Before, {},
             TZOutcome::RemovedExceptKept}};
  }
  // The upgrade, a test of its own (each sweep takes minutes under Wine).
  std::vector<TZRoad> UpgradeRoads() const {
    return {{"upgrade from 1.0 to 1.1", true, Installed(), &After, &After11, Data11()}};
  }
  // Each call of each road failed in turn; each road cut at each changing call.
  void FailEachCall(const std::vector<TZRoad>& Roads);
  void CutAtEachStep(const std::vector<TZRoad>& Roads);
  void TearDown() override { Steam.reset(); }

  QString Data() const { return Root.filePath("archive/DRX"); }
  QString Data11() const { return Root.filePath("archive-1.1/DRX"); }
  QString Game() const { return Root.filePath("sourcemods/DRX"); }
  QString Pristine() const { return Root.filePath("pristine"); }
  QString Installed() const { return Root.filePath("installed"); }
  QString Partly() const { return Root.filePath("partly"); }

  // One more added file, in two folders that the game lacks; and a game file that each
  // version replaces, its original kept in the hidden folder and given back by the
  // removal: 1.0 a texture, 1.1 a sound (and the texture no longer).
  void AddFileInNewFolders() {
    AddFile(Root.filePath("lists"), Data(), "resource\\fr\\extra\\notes_fr.txt",
            "Notes de traduction\r\n");
    AddFile(Root.filePath("lists"), Data(), "materials\\vgui\\chapters\\chapter1.vtf",
            "VTF texture du menu, en français\r\n");
    AddFile(Data11(), Data11(), "sound\\vo\\intro.wav", "RIFF voix française\r\n");
    CopyTree(Game(), Pristine());
  }
  void Convert(const char* Name) {
    TZTextPatcher Converter;
    Converter.Convert(Root.filePath("lists/") + Name + ".ini", Data() + u'/' + Name);
    ASSERT_EQ(Converter.LastError(), 0) << Name;
  }
  // An "$A" entry of File (with backslashes) in the install list whose INI sources lie in
  // Lists and a "$D" in the removal list, the file in the data folder Data.
  void AddFile(const QString& Lists, const QString& Data, const QByteArray& File,
               const QByteArray& Bytes) {
    QString Error;
    ASSERT_TRUE(AddFileToLists(Lists, Data, File, Bytes, &Error)) << Error.toStdString();
  }

  // A session started on the game folder, then the walk.
  TZOutcome RunWalk(bool Install, bool DryRun = false) {
    TZSetupSession Session(Events, Sink, Direct,
                           {.WorkingDir = WalkData.isEmpty() ? Data() : WalkData,
                            .GameVersion = DemoGameVersion(),
                            .LookOnly = DryRun});
    const TZStartResult Started = Session.Start(QDir::toNativeSeparators(Game()));
    StartFailure = Started.Failure;
    if (!Started.Ok()) return TZOutcome::NotValid;
    return Install ? Session.Install(DryRun) : Session.Uninstall(DryRun);
  }
  TZStartResult StartOnly() {
    TZSetupSession Session(Events, Sink, Direct,
                           {WalkData.isEmpty() ? Data() : WalkData, DemoGameVersion()});
    return Session.Start(QDir::toNativeSeparators(Game()));
  }
  QString GameFile(const char* Rel) const {
    return QDir::toNativeSeparators(Game() + u'/' + QString::fromUtf8(Rel));
  }

  QTemporaryDir Root;
  std::unique_ptr<TZTestSteam> Steam;
  TZQuiet Events;
  TZRecordingSink Sink;
  TZDirectExecutor Direct;
  TZState Before, After, Midway, After11;
  QString WalkData;  // the data folder of RunWalk and StartOnly, when not Data()
  QString StartFailure;
};

TEST_F(Walk, InstallMakesFoldersAndRemovalTakesThemAway) {
  EXPECT_EQ(After.count("resource/fr/extra"), 1u);
  EXPECT_EQ(After.count(".zelt-walk/folders"), 1u);
  // Of the walk, only the installed state stays: the folder list and the record.
  EXPECT_EQ(After.count(".zelt-walk/record"), 1u);
  for (const auto& [Path, Bytes] : After)
    EXPECT_TRUE(Path == ".zelt-walk" || !Path.startsWith(u".zelt-walk") ||
                IsInstalledStateName(Path.mid(11)))
        << Path.toStdString();
  CopyTree(Installed(), Game());
  // A folder the player put something into stays, with what it holds.
  WriteFileBytes(GameFile("resource/fr/mine.txt"), "a moi");
  ASSERT_EQ(RunWalk(false), TZOutcome::Success) << Sink.Lines.join(u'\n').toStdString();
  TZState Expected = Before;
  Expected["resource/fr"] = "<dir>";
  Expected["resource/fr/mine.txt"] = "a moi";
  EXPECT_TRUE(StateOf(Game()) == Expected) << Differences(StateOf(Game()), Expected);
  CopyTree(Installed(), Game());
  ASSERT_EQ(RunWalk(false), TZOutcome::Success);
  EXPECT_TRUE(StateOf(Game()) == Before) << Differences(StateOf(Game()), Before);
}

// Each problem found before the first change: nothing changed, one error per file.
TEST_F(Walk, ProblemsFoundBeforeTheFirstChangeChangeNothing) {
  struct {
    const char* Name;
    bool Install;
    // The lambdas of the table capture nothing, so they reach the game folder through the fixture
    // passed in.
    std::function<void(Walk&)> Break;
    std::vector<const char*> Files;  // named by the error lines
  } const Cases[] = {
      {"read-only added file",
       true,
       [](Walk& W) {
         WriteFileBytes(W.GameFile("lisez-moi_drx_fr.txt"), "old");
         QFile::setPermissions(W.GameFile("lisez-moi_drx_fr.txt"), QFile::ReadOwner);
       },
       {"lisez-moi_drx_fr.txt"}},
      {"read-only patch target",
       true,
       [](Walk& W) { QFile::setPermissions(W.GameFile("scripts/titles.txt"), QFile::ReadOwner); },
       {"scripts/titles.txt"}},
      {"missing patch target",
       true,
       [](Walk& W) { QFile::remove(W.GameFile("scripts/chapters.txt")); },
       {"scripts/chapters.txt"}},
      {"patch that no longer applies, two files",
       true,
       [](Walk& W) {
         // Two files are broken in the same run to show that the check goes on after the first
         // problem and reports both.
         for (const char* F : {"scripts/titles.txt", "scripts/chapters.txt"}) {
           QByteArray Text = ReadFileBytes(W.GameFile(F));
           // One more line at the top moves all the others down by one, so the text that a patch
           // expects at a line number is no longer there.
           Text.prepend("// changed\r\n");
           WriteFileBytes(W.GameFile(F), Text);
         }
       },
       {"scripts/titles.txt", "scripts/chapters.txt"}},
      {"added file in the way of a folder",
       true,
       [](Walk& W) { WriteFileBytes(W.GameFile("resource/fr"), "x"); },
       {"resource/fr"}},
      {"read-only file to remove",
       false,
       [](Walk& W) {
         QFile::setPermissions(W.GameFile("resource/drx_french.txt"), QFile::ReadOwner);
       },
       {"resource/drx_french.txt"}},
  };
  for (const auto& Case : Cases) {
    // Each case starts from a fresh copy, as the one before it has damaged the folder.
    CopyTree(Case.Install ? Pristine() : Installed(), Game());
    Case.Break(*this);
    // Taken after the damage: the walk must leave the folder as it found it, not repair it.
    const TZState Broken = StateOf(Game());
    Sink.Lines.clear();
    EXPECT_EQ(RunWalk(Case.Install), TZOutcome::Errors) << Case.Name;
    EXPECT_TRUE(StateOf(Game()) == Broken) << Case.Name;
    const QStringList Errors = Sink.Errors();
    for (const char* File : Case.Files)
      EXPECT_EQ(Errors.filter(GameFile(File)).size(), 1) << Case.Name << " " << File << "\n"
                                                         << Errors.join(u'\n').toStdString();
    EXPECT_TRUE(Sink.Lines.filter(u"-->").isEmpty()) << Case.Name;  // no operation began
    // The next CopyTree has to clear this folder, and Windows refuses to delete a read-only file,
    // so all files become writable again.
    for (const QString& F : FilesBelow(Game()))
      QFile::setPermissions(Game() + u'/' + F, QFile::ReadOwner | QFile::WriteOwner);
  }
}

// A failure at any call of either walk: the folder is as before the walk, or, for a
// failure that the walk may lose (a folder sync), as after it.
// One road a test: under Wine each sweep takes minutes, against the suite's ten.
TEST_F(Walk, AFailureAtAnyCallOfAnInstallationLeavesTheFolderAsBeforeOrAsAfter) {
  FailEachCall({CleanRoads()[0]});
}

TEST_F(Walk, AFailureAtAnyCallOfARemovalLeavesTheFolderAsBeforeOrAsAfter) {
  FailEachCall({CleanRoads()[1]});
}

TEST_F(Walk, AFailureAtAnyCallOfAnInstallationFromAPartlyInstalledFolderLeavesItAsBeforeOrAsAfter) {
  FailEachCall({PartlyRoads()[0]});
}

TEST_F(Walk, AFailureAtAnyCallOfARemovalFromAPartlyInstalledFolderLeavesItAsBeforeOrAsAfter) {
  FailEachCall({PartlyRoads()[1]});
}

// The same over an upgrade: the folder is exactly the recorded version or the new one.
TEST_F(Walk, AFailureAtAnyCallOfAnUpgradeLeavesOneVersionOrTheOther) {
  FailEachCall(UpgradeRoads());
}

void Walk::FailEachCall(const std::vector<TZRoad>& Roads) {
  for (const TZRoad& Road : Roads) {
    const bool Install = Road.Install;
    const QString From = Road.From;
    WalkData = Road.Data;
    const TZState& Start = *Road.Start;
    const TZState& End = *Road.End;
    TZOutcome Outcome{};
    TZSweepOptions Options;
    Options.Codes = {KOsDiskFull};
    TZFaultSweep Sweep([&] { CopyTree(From, Game()); },
                       [&] {
                         Sink.Lines.clear();
                         Outcome = RunWalk(Install);
                         return Outcome == Road.Outcome ? "ok" : "errors";
                       },
                       Options);
    Sweep.Record();
    ASSERT_EQ(Outcome, Road.Outcome);
    const TZSweepResult Result = Sweep.FailEach([&](const TZSweepRun& Run) {
      // The game's files and the installed state (the folder list, the record) at once;
      // what the walk's own folder keeps after a failed clean-up goes at the next start.
      const auto GameOnly = [](TZState State) {
        std::erase_if(State, [](const auto& File) {
          return File.first == u".zelt-walk" || (File.first.startsWith(u".zelt-walk/") &&
                                                 !IsInstalledStateName(File.first.mid(11)));
        });
        return State;
      };
      const TZState Now = GameOnly(StateOf(Game()));
      const bool AsBefore = Now == GameOnly(Start);
      EXPECT_TRUE(AsBefore || Now == GameOnly(End))
          << Run.Describe() << " " << Differences(Now, GameOnly(Start));
      if (AsBefore != (Outcome != Road.Outcome))
        ADD_FAILURE() << Run.Describe() << ": outcome and folder disagree\n"
                      << Sink.Lines.join(u'\n').toStdString();
      StartOnly();
      const TZState Next = StateOf(Game());
      EXPECT_TRUE(Next == (AsBefore ? Start : End))
          << Run.Describe() << " " << Differences(Next, AsBefore ? Start : End);
    });
    EXPECT_TRUE(Result.Unfired.empty());
    std::cout << Result.Figures(Road.Name);
  }
}

// A file system that dies at its n-th changing call, as the program does when it is
// killed: from that call on nothing reaches the disk any more (every change fails),
// so the folder keeps the state of that moment, whatever the program does next.
class TZKillingFileSystem final : public TZFileSystem {
 public:
  // NoHardLinks: a volume without hard links (FAT32, exFAT), where each link fails.
  TZKillingFileSystem(int KillAt, bool NoHardLinks) : FKillAt(KillAt), FNoHardLinks(NoHardLinks) {}
  bool Killed = false;
  TZFileSystem& B() { return NativeFileSystem(); }
  bool FileExists(const QString& P) override { return B().FileExists(P); }
  bool DirExists(const QString& P) override { return B().DirExists(P); }
  std::unique_ptr<TZFileHandle> Open(const QString& P, TZAccess A, TZShare S,
                                     TZOsError* E) override {
    return Dead(E) ? nullptr : B().Open(P, A, S, E);
  }
  std::unique_ptr<TZFileHandle> Create(const QString& P, TZCreate H, TZOsError* E) override {
    return Dead(E) ? nullptr : B().Create(P, H, E);
  }
  bool Remove(const QString& P, TZOsError* E) override { return !Dead(E) && B().Remove(P, E); }
  bool Rename(const QString& F, const QString& T, bool R, TZOsError* E) override {
    return !Dead(E) && B().Rename(F, T, R, E);
  }
  bool IsReadOnly(const QString& P) override { return B().IsReadOnly(P); }
  bool CopyPermissions(const QString& F, const QString& T, TZOsError* E) override {
    return !Dead(E) && B().CopyPermissions(F, T, E);
  }
  bool SyncFolder(const QString& F, TZOsError* E) override {
    return !Dead(E) && B().SyncFolder(F, E);
  }
  qint64 FreeSpace(const QString& F, TZOsError* E) override { return B().FreeSpace(F, E); }
  qint64 VolumeOf(const QString& P, TZOsError* E) override { return B().VolumeOf(P, E); }
  bool HardLink(const QString& F, const QString& T, TZOsError* E) override {
    if (Dead(E)) return false;
    if (!FNoHardLinks) return B().HardLink(F, T, E);
    if (E) *E = TZOsError{QStringLiteral("link"), F, KOsIoError, false};
    return false;
  }
  bool MakeFolder(const QString& P, TZOsError* E) override {
    return !Dead(E) && B().MakeFolder(P, E);
  }
  bool RemoveFolder(const QString& P, TZOsError* E) override {
    return !Dead(E) && B().RemoveFolder(P, E);
  }
  bool ListFolder(const QString& F, QStringList* N, TZOsError* E) override {
    return B().ListFolder(F, N, E);
  }
  TZNameKind NameKind(const QString& P) override { return B().NameKind(P); }
  std::unique_ptr<TZFileLock> LockFile(const QString& P, bool C, TZOsError* E) override {
    return Dead(E) ? nullptr : B().LockFile(P, C, E);
  }

 private:
  // Counts the call; true once the program is dead.
  bool Dead(TZOsError* E) {
    // With KillAt 3, calls 1 and 2 pass and the third fails, as do all later ones, since nothing
    // sets Killed back to false.
    if (++FCalls >= FKillAt) Killed = true;
    if (Killed && E) *E = TZOsError{QStringLiteral("killed"), QString(), KOsIoError, false};
    return Killed;
  }
  int FKillAt;
  bool FNoHardLinks;
  int FCalls = 0;
};

// A walk cut at each of its changing calls leaves its journal; the next start brings
// the folder back to its state before the walk and leaves nothing of it. The same on a
// volume without hard links, where the undo copies are copies of the bytes.
TEST_F(Walk, AJournalLeftAtAnyStepIsUndoneAtTheNextStart) { CutAtEachStep(CleanRoads()); }

TEST_F(Walk, AJournalLeftAtAnyStepFromAPartlyInstalledFolderIsUndoneAtTheNextStart) {
  CutAtEachStep(PartlyRoads());
}

TEST_F(Walk, AnUpgradeCutAtAnyStepIsUndoneAtTheNextStart) { CutAtEachStep(UpgradeRoads()); }

void Walk::CutAtEachStep(const std::vector<TZRoad>& Roads) {
  for (const bool NoHardLinks : {false, true})
    for (const TZRoad& Road : Roads) {
      const bool Install = Road.Install;
      WalkData = Road.Data;
      const std::string Case = std::string(Road.Name) + (NoHardLinks ? " without hard links" : "");
      const TZState& Start = *Road.Start;
      const TZState& End = *Road.End;
      int Cuts = 0;
      for (int KillAt = 1;; ++KillAt) {
        CopyTree(Road.From, Game());
        bool Killed = false;
        TZOutcome Outcome{};
        {
          TZKillingFileSystem Killer(KillAt, NoHardLinks);
          TZScopedFileSystem Scope(Killer);
          Outcome = RunWalk(Install);
          Killed = Killer.Killed;
        }
        if (!Killed) {
          // The walk ran to its end: done, exactly.
          EXPECT_EQ(Outcome, Road.Outcome) << Case << "\n" << Sink.Lines.join(u'\n').toStdString();
          EXPECT_TRUE(StateOf(Game()) == End) << Case << " " << Differences(StateOf(Game()), End);
          break;
        }
        ++Cuts;
        Sink.Lines.clear();
        // A cut upgrade is undone whatever data folder the next start has: its own, the
        // other version's, or none.
        const int Archive = Road.Data.isEmpty() ? 0 : KillAt % 3;
        if (Archive == 1) WalkData = Data();
        if (Archive == 2) WalkData = Root.filePath("no-archive/DRX");
        const TZStartResult Started = StartOnly();
        WalkData = Road.Data;
        EXPECT_TRUE(Archive == 2
                        ? Started.Failure.isEmpty() && Started.Error == ZDRPError::ListNotFound
                        : Started.Ok())
            << Case << " " << KillAt;
        const TZState Now = StateOf(Game());
        EXPECT_TRUE(Now == Start || Now == End) << Case << " cut at call " << KillAt << "\n"
                                                << Sink.Lines.join(u'\n').toStdString();
        for (const auto& [Path, Bytes] : Now)
          EXPECT_TRUE(!Path.startsWith(u".zelt-walk") || Path == ".zelt-walk" ||
                      IsInstalledStateName(Path.mid(11)))
              << Path.toStdString() << " left after a cut at call " << KillAt << " (" << Case
              << ")";
        EXPECT_TRUE(Sink.Errors().isEmpty()) << Case << " " << KillAt;
      }
      EXPECT_GT(Cuts, 10) << Case;
    }
}

TEST_F(Walk, ADamagedJournalIsToldAndNothingIsTouched) {
  CopyTree(Installed(), Game());
  for (const QByteArray& Damaged :
       {QByteArray("zelt-walk 1\ninstall\nreplace u1 scripts/titles.txt\n"),  // cut
        QByteArray("zelt-walk 1\ninstall\nreplace u1 ../outside.txt\nend\n"),
        QByteArray("zelt-walk 9\ninstall\nend\n"), QByteArray("\xff\xfe garbage"),
        // Steps on the files that identify the game, which no walk changes: undone, they
        // would delete one or put the undo copy's bytes in its place.
        QByteArray("zelt-walk 1\ninstall\ncreate - base.fgd\nend\n"),
        QByteArray("zelt-walk 1\nuninstall\nreplace u1 GameInfo.txt\nend\n")}) {
    WriteFileBytes(Game() + "/.zelt-walk/journal", Damaged);
    WriteFileBytes(Game() + "/.zelt-walk/u1", "undo copy");
    const TZState Left = StateOf(Game());
    Sink.Lines.clear();
    const TZStartResult Started = StartOnly();
    EXPECT_FALSE(Started.Ok());
    EXPECT_TRUE(Started.Failure.contains(QDir::toNativeSeparators(Game() + "/.zelt-walk/journal")))
        << Started.Failure.toStdString();
    EXPECT_EQ(Sink.Errors().size(), 1);
    EXPECT_TRUE(StateOf(Game()) == Left);
    EXPECT_EQ(RunWalk(false), TZOutcome::NotValid);
    EXPECT_TRUE(StateOf(Game()) == Left);
  }
}

TEST_F(Walk, AFileWithoutItsDigestAfterTheWalkUndoesIt) {
  const QString Ini = Root.filePath("lists/zelt_install.ini");
  QByteArray Text = ReadFileBytes(Ini);
  // The inner search finds the entry of titles.patch, the outer one the first "FilePatchedSHA1="
  // after it; + 16 skips that key and lands on the digest.
  const qsizetype At = Text.indexOf("FilePatchedSHA1=", Text.indexOf("titles.patch")) + 16;
  // A SHA-1 is 40 hexadecimal digits, so the replacement keeps the list well formed. Only the
  // comparison with the patched file can fail, and that comes after the changes, which must then
  // be undone.
  Text.replace(At, 40, QByteArray(40, '0'));
  WriteFileBytes(Ini, Text);
  Convert("zelt_install");
  EXPECT_EQ(RunWalk(true), TZOutcome::Errors);
  EXPECT_TRUE(StateOf(Game()) == Before) << Differences(StateOf(Game()), Before);
  EXPECT_EQ(Sink.Errors().filter(GameFile("scripts/titles.txt")).size(), 1)
      << Sink.Lines.join(u'\n').toStdString();
}

// A data file changed after the source check (by another program, a failing disk, an
// archive still being unpacked), at the moment its copy opens it: the bytes written are
// not those of the list's digest, so they never take their place, the walk is undone,
// and the file is named as damaged. So for an added file and for a reverse patch that
// the record keeps in the hidden folder.
TEST_F(Walk, ADataFileChangedAfterTheChecksIsNamedAndTheWalkUndone) {
  struct {
    const char* File;  // in the data folder
    const char* Said;  // what the error line says of it
  } const Cases[] = {
      {"sound/vo/intro_fr.wav", "de la traduction est endommagé"},
      {"resource/fr/extra/notes_fr.txt", "de la traduction est endommagé"},
      {"patches/titles.unpatch", "de la traduction est endommagé"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.File);
    const QString Source = QDir::toNativeSeparators(Data() + u'/' + QString::fromUtf8(Case.File));
    // A clean installation shows which opening of the file is the copy's: the one that
    // the temporary file's creation follows.
    CopyTree(Pristine(), Game());
    TZFaultFileSystem Recorder;
    {
      TZScopedFileSystem Scope(Recorder);
      ASSERT_EQ(RunWalk(true), TZOutcome::Success) << Sink.Lines.join(u'\n').toStdString();
    }
    int Skip = -1, Opens = 0;
    const std::vector<TZFileCall>& Calls = Recorder.Calls();
    for (std::size_t I = 0; I + 1 < Calls.size() && Skip < 0; ++I) {
      if (Calls[I].Op != TZFileOp::Open || !Calls[I].Path.contains(Source)) continue;
      if (Calls[I + 1].Op == TZFileOp::Create) Skip = Opens;
      ++Opens;
    }
    ASSERT_GT(Skip, 0) << "the checks open it first";

    CopyTree(Pristine(), Game());
    const QByteArray Checked = ReadFileBytes(Source);
    QByteArray Changed = Checked;
    Changed[Changed.size() / 2] = char(Changed[Changed.size() / 2] ^ 1);
    TZFaultFileSystem Faults;
    Faults.Hook({TZFileOp::Open, Source, Skip, [&] { WriteFileBytes(Source, Changed); }});
    Sink.Lines.clear();
    TZOutcome Outcome;
    {
      TZScopedFileSystem Scope(Faults);
      Outcome = RunWalk(true);
    }
    WriteFileBytes(Source, Checked);
    EXPECT_EQ(Outcome, TZOutcome::Errors);
    EXPECT_TRUE(StateOf(Game()) == Before) << Differences(StateOf(Game()), Before);
    const QStringList Named = Sink.Errors().filter(Source);
    ASSERT_EQ(Named.size(), 1) << Sink.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(Named[0].contains(QString::fromUtf8(Case.Said))) << Named[0].toStdString();
    EXPECT_EQ(Sink.Lines.filter(WalkText(TZWalkText::UndoneInstall)).size(), 1);
  }
}

TEST_F(Walk, ADryRunListsWhatWouldChangeAndWritesNothing) {
  for (const bool Install : {true, false}) {
    CopyTree(Install ? Pristine() : Installed(), Game());
    const TZState Start = StateOf(Game());
    Sink.Lines.clear();
    EXPECT_EQ(RunWalk(Install, true), TZOutcome::Success);
    // The folders to create or to remove are worked out without touching the disk, and not even
    // .zelt-walk appears.
    EXPECT_TRUE(StateOf(Game()) == Start);
    const QStringList Lines = Sink.Lines;
    EXPECT_TRUE(Lines.filter(u"-->").isEmpty());
    EXPECT_EQ(Lines.filter(u"modifier").size(), 3) << Lines.join(u'\n').toStdString();
    // The two folders are resource/fr and resource/fr/extra, which the added file needs and the
    // pristine game lacks.
    EXPECT_EQ(Lines.filter(Install ? u"Dossier à créer" : u"Dossier à supprimer").size(), 2);
    EXPECT_EQ(Lines.filter(GameFile("resource/fr/extra/notes_fr.txt")).size(), 1);
  }
}

// What a list could have written, and nothing else, is read from a journal: anything
// else is damaged, and a damaged journal is never acted upon.
TEST(WalkJournalText, OnlyWhatAListCouldHaveWrittenIsAccepted) {
  const QByteArray Head = "zelt-walk 1\ninstall\n";
  struct {
    QByteArray Step;
    bool Accepted;
    const char* Why;
  } const Cases[] = {
      {"replace u1 scripts/titles.txt", true, "a list's path"},
      {"create - resource/fr/Texte \xc3\xa9t\xc3\xa9 2.txt", true, "spaces and accents (UTF-8)"},
      {"create - .zelt-walk/folders", true, "the folder list, which a walk writes"},
      {"remove u2 ./scripts/./a.txt", true, "\".\" names, as a list may have them"},
      {QByteArray("remove u1 scripts/titles.txt") + '\0' + "/../../outside", false, "a NUL"},
      {"remove u1 scripts/titles.txt\r", false, "a carriage return"},
      {"create - scripts/\x1b[2Jx", false, "another control character"},
      {"create - scripts/\xff\xfe", false, "bytes that are not UTF-8"},
      {"create - ../outside.txt", false, "a path that leaves the game folder"},
      {"create - /etc/passwd", false, "an absolute path"},
      {"create - C:/x", false, "a drive"},
      {"create - scripts\\x", false, "a backslash"},
      {"remove u1 .zelt-walk/journal", false, "the journal itself"},
      {"mkdir - .zelt-walk", false, "the hidden folder"},
      {"remove u1 .ZELT-WALK/lock", false, "the hidden folder in another case"},
      {"replace u1 .zelt-walk/record", true, "the record, which a walk writes"},
      {"remove u1 ./.zelt-walk/record", false, "the record reached through \".\""},
      {"remove u1 ./.zelt-walk/lock", false, "the lock reached through \".\""},
      {"create - .zelt-walk/./folders", false, "the folder list through \".\""},
      {"create - .zelt-walk//folders", false, "the folder list through an empty name"},
      {"remove u1 .zelt-walk./lock", false, "the hidden folder with a dot that Windows drops"},
      {"remove u1 .zelt-walk /lock", false, "the hidden folder with a blank that Windows drops"},
      {"remove u1 ZELT-W~1/lock", false, "the hidden folder's short name on Windows"},
      {"create - scripts/a.txt.", false, "a name that Windows would change"},
      {"create - scripts/", false, "a trailing separator"},
      {"remove x1 scripts/a", false, "an undo copy that the walk does not name so"},
  };
  for (const auto& Case : Cases) {
    const auto Parsed = TZWalkJournal::Parse(Head + Case.Step + "\nend\n");
    EXPECT_EQ(Parsed.has_value(), Case.Accepted) << Case.Why;
  }
  // The limit: a journal larger than any list makes is refused whatever it holds.
  QByteArray Big = Head;
  while (Big.size() <= KWalkJournalLimit)
    Big += "create - scripts/a_rather_long_name_of_a_file.txt\n";
  EXPECT_FALSE(TZWalkJournal::Parse(Big + "end\n").has_value());
}

// Nothing outside the game folder is ever written, removed or followed into: a link
// in the game folder, in the hidden folder's place, on a list's path or in a crafted
// journal, is refused and named, and the outside folder stays as it was.
TEST_F(Walk, ALinkInTheGameFolderIsNeverFollowed) {
  const QString Outside = Root.filePath("outside");
  struct {
    const char* Name;
    bool Install;
    std::function<bool(Walk&)> Break;  // false: no links here
    const char* Link;                  // the entry named in the error
  } const Cases[] = {
      {"the hidden folder is a link", true,
       [&](Walk& W) { return MakeSymbolicLink(Outside, W.Game() + "/.zelt-walk"); }, ".zelt-walk"},
      {"a file to patch is a link", true,
       [&](Walk& W) {
         QFile::copy(W.GameFile("scripts/titles.txt"), Outside + "/titles.txt");
         QFile::remove(W.GameFile("scripts/titles.txt"));
         return MakeSymbolicLink(Outside + "/titles.txt", W.GameFile("scripts/titles.txt"));
       },
       "scripts/titles.txt"},
      {"a folder on a file's path is a link", false,
       [&](Walk& W) {
         QDir().rename(W.GameFile("sound/vo"), Outside + "/vo");
         return MakeSymbolicLink(Outside + "/vo", W.GameFile("sound/vo"));
       },
       "sound/vo"},
      {"a crafted journal through a link", false,
       [&](Walk& W) {
         QDir().mkpath(Outside + "/made");
         WriteFileBytes(W.Game() + "/.zelt-walk/u1", "overwritten");
         WriteFileBytes(W.Game() + "/.zelt-walk/journal",
                        "zelt-walk 1\ninstall\ncreate - lnk/precious.txt\nmkdir - lnk/made\n"
                        "rmdir - lnk/gone\nreplace u1 lnk/target.txt\nend\n");
         return MakeSymbolicLink(Outside, W.Game() + "/lnk");
       },
       "lnk"},
  };
  for (const auto& Case : Cases) {
    QDir(Outside).removeRecursively();
    QDir().mkpath(Outside);
    WriteFileBytes(Outside + "/precious.txt", "precious");
    WriteFileBytes(Outside + "/target.txt", "target");
    CopyTree(Case.Install ? Pristine() : Installed(), Game());
    if (!Case.Break(*this)) GTEST_SKIP() << "no symbolic links here";
    const TZState OutsideBefore = StateOf(Outside);
    Sink.Lines.clear();
    const TZOutcome Outcome = RunWalk(Case.Install);
    EXPECT_NE(Outcome, TZOutcome::Success) << Case.Name;
    EXPECT_TRUE(StateOf(Outside) == OutsideBefore)
        << Case.Name << " " << Differences(StateOf(Outside), OutsideBefore);
    const QStringList Errors = Sink.Errors();
    EXPECT_FALSE(Errors.filter(GameFile(Case.Link)).isEmpty())
        << Case.Name << "\n"
        << Sink.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(Sink.Lines.filter(u"-->").isEmpty()) << Case.Name;  // no operation began
    QFile::remove(Game() + "/lnk");
    QFile::remove(Game() + "/.zelt-walk");
    QFile::remove(GameFile("sound/vo"));
  }
}

// A second instance (a second window, zelt-pack beside the window) never undoes a
// live walk's journal nor walks while the first holds the game folder; it waits, or
// gives up when its presenter does, and goes on once the folder is free.
TEST_F(Walk, ASecondInstanceWaitsForTheFolderInsteadOfTakingItsWalkForACrashedOne) {
  CopyTree(Installed(), Game());
  // A live removal: its journal and undo copy in place, its lock held.
  WriteFileBytes(Game() + "/.zelt-walk/u1", "undo copy");
  WriteFileBytes(Game() + "/.zelt-walk/journal",
                 "zelt-walk 1\nuninstall\nremove u1 resource/drx_french.txt\nend\n");
  std::unique_ptr<TZWalkLock> Live;
  ASSERT_EQ(TZWalkLock::Take(QDir::toNativeSeparators(Game() + u'/'), true, false, &Live, nullptr),
            TZWalkLock::Taken);
  const TZState Held = StateOf(Game());
  const TZStartResult Started = StartOnly();  // its presenter does not wait
  EXPECT_TRUE(Started.Busy);
  EXPECT_EQ(Started.Failure,
            WalkText(TZWalkText::FolderBusy, QDir::toNativeSeparators(Game() + u'/')));
  EXPECT_TRUE(StateOf(Game()) == Held) << Differences(StateOf(Game()), Held);
  EXPECT_EQ(RunWalk(false), TZOutcome::NotValid);  // the start gave up
  EXPECT_TRUE(StateOf(Game()) == Held);

  // A presenter that waits: the walk goes on once the first instance has finished.
  class TZPatient final : public TZSessionEvents {
   public:
    void CheckStep(TZCheckStep) override {}
    void WalkStarting(bool) override {}
    int WaitForFolder(const QString&, int Asked) override {
      ++Asks;
      return Asked < 3 ? 5000 : 0;
    }
    int Asks = 0;
  } Patient;
  std::thread First([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QFile::remove(Game() + "/.zelt-walk/journal");  // the first walk ends
    QFile::remove(Game() + "/.zelt-walk/u1");
    Live.reset();
  });
  TZSetupSession Session(Patient, Sink, Direct, {Data(), DemoGameVersion()});
  const TZStartResult Second = Session.Start(QDir::toNativeSeparators(Game()));
  First.join();
  EXPECT_TRUE(Second.Ok()) << Second.Failure.toStdString();
  EXPECT_EQ(Patient.Asks, 1);
  EXPECT_FALSE(Session.Recovered());  // nothing of the first walk was undone
  EXPECT_EQ(Session.Uninstall(), TZOutcome::Success) << Sink.Lines.join(u'\n').toStdString();
  EXPECT_TRUE(StateOf(Game()) == Before) << Differences(StateOf(Game()), Before);
}

// A folder where the lock file goes is no walk in progress: the start says that the
// folder cannot be taken, naming the lock, and never asks its presenter to wait.
TEST_F(Walk, AFolderAtTheLocksNameIsAFailureOfItsOwnNotABusyFolder) {
  const QString Lock = QDir::toNativeSeparators(Game() + "/.zelt-walk/lock");
  ASSERT_TRUE(QDir().mkpath(Lock));
  class TZCounting final : public TZSessionEvents {
   public:
    void CheckStep(TZCheckStep) override {}
    void WalkStarting(bool) override {}
    int WaitForFolder(const QString&, int) override {
      ++Asks;
      return 0;
    }
    int Asks = 0;
  } Counting;
  TZSetupSession Session(Counting, Sink, Direct, {Data(), DemoGameVersion()});
  const TZStartResult Started = Session.Start(QDir::toNativeSeparators(Game()));
  EXPECT_FALSE(Started.Busy);
  EXPECT_EQ(Counting.Asks, 0);
  EXPECT_TRUE(Started.Failure.contains(Lock)) << Started.Failure.toStdString();
  EXPECT_NE(Started.Failure,
            WalkText(TZWalkText::FolderBusy, QDir::toNativeSeparators(Game() + u'/')));
}

// What the program says is what happened: a hidden folder that is a file is named as
// such; leftovers are said removed only when they were, and only the program's own
// names are removed; a dry run over an interrupted walk writes nothing and says what
// its undo would do; a journal of a terabyte is refused unread.
TEST_F(Walk, MessagesSayWhatIsTrueAndADryRunWritesNothing) {
  CopyTree(Pristine(), Game());
  WriteFileBytes(Game() + "/.zelt-walk", "not a folder");
  EXPECT_EQ(RunWalk(true), TZOutcome::NotValid);
  EXPECT_EQ(StartFailure, WalkText(TZWalkText::HiddenFolderIsFile, GameFile(".zelt-walk")));
  EXPECT_TRUE(Sink.Lines.filter(u"existe déjà").isEmpty()) << Sink.Lines.join(u'\n').toStdString();
  QFile::remove(Game() + "/.zelt-walk");

  // Leftovers: the program's own names go and are said gone, the player's file stays.
  WriteFileBytes(Game() + "/.zelt-walk/u3", "undo copy");
  WriteFileBytes(Game() + "/.zelt-walk/titles.txt.k3j9x0qa.tmp", "temporary");
  WriteFileBytes(Game() + "/.zelt-walk/mes notes.txt", "the player's");
  Sink.Lines.clear();
  EXPECT_TRUE(StartOnly().Ok());
  EXPECT_EQ(Sink.Lines.filter(u"sont supprimés").size(), 1);
  QStringList Left = QDir(Game() + "/.zelt-walk").entryList(QDir::Files);
  EXPECT_EQ(Left, QStringList{"mes notes.txt"});
  // Nothing of the program's left: nothing said removed.
  Sink.Lines.clear();
  EXPECT_TRUE(StartOnly().Ok());
  EXPECT_TRUE(Sink.Lines.filter(u"temporaires").isEmpty()) << Sink.Lines.join(u'\n').toStdString();
  QDir(Game() + "/.zelt-walk").removeRecursively();

  // A dry run over an interrupted installation.
  QDir().mkpath(Game() + "/.zelt-walk");
  QFile::copy(GameFile("scripts/titles.txt"), Game() + "/.zelt-walk/u1");
  WriteFileBytes(GameFile("scripts/titles.txt"), "half done");
  WriteFileBytes(GameFile("lisez-moi_drx_fr.txt"), "added");
  WriteFileBytes(Game() + "/.zelt-walk/journal",
                 "zelt-walk 1\ninstall\nreplace u1 scripts/titles.txt\n"
                 "create - lisez-moi_drx_fr.txt\nend\n");
  const TZState Interrupted = StateOf(Game());
  Sink.Lines.clear();
  EXPECT_EQ(RunWalk(true, true), TZOutcome::RecoveryPending);
  EXPECT_TRUE(StateOf(Game()) == Interrupted) << Differences(StateOf(Game()), Interrupted);
  EXPECT_EQ(
      Sink.Lines.filter(WalkText(TZWalkText::WouldRestoreFile, GameFile("scripts/titles.txt")))
          .size(),
      1)
      << Sink.Lines.join(u'\n').toStdString();
  EXPECT_EQ(
      Sink.Lines
          .filter(WalkText(TZWalkText::WouldRemoveAddedFile, GameFile("lisez-moi_drx_fr.txt")))
          .size(),
      1);
  // The real start then undoes it.
  EXPECT_TRUE(StartOnly().Ok());
  EXPECT_TRUE(StateOf(Game()) == Before) << Differences(StateOf(Game()), Before);

  // A sparse journal of a terabyte: damaged, said so at once.
  QDir().mkpath(Game() + "/.zelt-walk");
  QFile Huge(Game() + "/.zelt-walk/journal");
  ASSERT_TRUE(Huge.open(QIODevice::WriteOnly));
  if (Huge.resize(qint64(1) << 40)) {
    Huge.close();
    const TZStartResult Started = StartOnly();
    EXPECT_TRUE(Started.Failure.contains(u"endommagé")) << Started.Failure.toStdString();
  }
}

// A folder whose flush fails before the journal goes: the walk cannot be known to
// stay done after a power cut, so it is undone, and the player told so.
TEST_F(Walk, AFolderFlushThatFailsUndoesTheWalk) {
  for (const char* Folder : {"scripts", "sound/vo", ".zelt-walk"}) {
    CopyTree(Pristine(), Game());
    TZFaultFileSystem Faults;
    Faults.Inject({TZFileOp::SyncFolder, QDir::toNativeSeparators(Game() + u'/' + Folder), 0, -1});
    Sink.Lines.clear();
    TZOutcome Outcome;
    {
      TZScopedFileSystem Scope(Faults);
      Outcome = RunWalk(true);
    }
    EXPECT_EQ(Outcome, TZOutcome::Errors) << Folder;
    EXPECT_GT(Faults.InjectedCount(), 0) << Folder;
    StartOnly();
    EXPECT_TRUE(StateOf(Game()) == Before) << Folder << " " << Differences(StateOf(Game()), Before);
  }
}

// A data folder that the player can read but not write (unpacked by another user, on
// a read-only medium): every file is only read, so the program works as with its own.
TEST_F(Walk, ADataFolderThatCanOnlyBeReadServesBothWalks) {
  const auto SetWritable = [&](bool Writable) {
    for (const QString& File : FilesBelow(Data()))
      QFile::setPermissions(Data() + u'/' + File,
                            Writable ? QFile::ReadOwner | QFile::WriteOwner : QFile::ReadOwner);
  };
  CopyTree(Pristine(), Game());
  SetWritable(false);
  EXPECT_EQ(RunWalk(true), TZOutcome::Success) << Sink.Lines.join(u'\n').toStdString();
  EXPECT_TRUE(StateOf(Game()) == After) << Differences(StateOf(Game()), After);
  EXPECT_EQ(RunWalk(false), TZOutcome::Success) << Sink.Lines.join(u'\n').toStdString();
  EXPECT_TRUE(StateOf(Game()) == Before) << Differences(StateOf(Game()), Before);
  SetWritable(true);
}

// Lists written on Windows name folders in another letter case than the game's on
// Linux: each name that does not exist as written is matched ignoring case, so the
// walks end byte for byte as with the lists written as the folder is; a name that
// matches two folders is refused, naming both.
TEST_F(Walk, ListPathsInAnotherLetterCaseFindTheGameAndDataFiles) {
  for (const char* Name : {"zelt_install", "zelt_uninstall"}) {
    const QString Ini = Root.filePath("lists/") + Name + ".ini";
    QByteArray Text = ReadFileBytes(Ini);
    Text.replace("File=scripts\\titles.txt", "File=SCRIPTS\\Titles.txt")
        .replace("File=resource\\", "File=Resource\\")
        .replace("File=sound\\vo\\intro_fr.wav", "File=Sound\\VO\\intro_fr.wav")
        .replace("PatchFile=patches\\", "PatchFile=Patches\\");
    WriteFileBytes(Ini, Text);
    Convert(Name);
  }
  CopyTree(Pristine(), Game());
  ASSERT_EQ(RunWalk(true), TZOutcome::Success) << Sink.Lines.join(u'\n').toStdString();
  // The record holds the lists' own names and digest; everything else is the same.
  const auto WithoutRecord = [](TZState State) {
    State.erase(QStringLiteral(".zelt-walk/record"));
    return State;
  };
  EXPECT_TRUE(WithoutRecord(StateOf(Game())) == WithoutRecord(After))
      << Differences(StateOf(Game()), After);
  EXPECT_TRUE(ReadFileBytes(Game() + "/.zelt-walk/record").contains(" SCRIPTS/Titles.txt\n"));
  ASSERT_EQ(RunWalk(false), TZOutcome::Success) << Sink.Lines.join(u'\n').toStdString();
  EXPECT_TRUE(StateOf(Game()) == Before) << Differences(StateOf(Game()), Before);

  // Where names are told apart by case, two folders may match: refused, both named.
  if (KFileNameCase == Qt::CaseInsensitive || !QDir().mkdir(Game() + "/Scripts"))
    GTEST_SKIP() << "names here ignore letter case";
  const TZState Two = StateOf(Game());
  Sink.Lines.clear();
  EXPECT_EQ(RunWalk(true), TZOutcome::Errors);
  EXPECT_TRUE(StateOf(Game()) == Two);
  EXPECT_EQ(Sink.Errors()
                .filter(u"plusieurs noms")
                .filter(QDir::toNativeSeparators(Game() + "/Scripts"))
                .filter(QDir::toNativeSeparators(Game() + "/scripts"))
                .size(),
            1)
      << Sink.Lines.join(u'\n').toStdString();
}

// The crash-state explorer. The walk runs over the in-memory file system, killed at
// each of its changing calls in turn; every state that a power cut at that moment
// could leave (each folder's names and each file's bytes as last made durable, or as
// they are, independently) is then started on, and the start must bring the game
// folder to exactly its state before the walk or after it, with nothing of the walk
// left. The same again for a start killed at each of its own changing calls, from
// each of those states.
class TZCrashExplorer {
 public:
  // Start and End: the game folder before and after the walk, in memory.
  TZCrashExplorer(Walk& Fixture, const TZMemoryFileSystem& Start, const TZMemoryFileSystem& End)
      : FWalk(Fixture),
        FStart(Start.Snapshot(Fixture.Game())),
        FEnd(End.Snapshot(Fixture.Game())),
        FStartPrint(Start.Fingerprint(Fixture.Game(), &FCache)),
        FEndPrint(End.Fingerprint(Fixture.Game(), &FCache)) {}

  // Each distinct state is started on once; a state that its start leaves wrong is
  // reported with the cut that led to it.
  void Check(TZMemoryFileSystem& State, const std::string& Where, bool CutTheStartToo) {
    if (!FSeen.insert(State.Fingerprint(FWalk.Game(), &FCache)).second) return;
    ++Checked;
    {
      const auto Run = State.Clone();
      TZScopedFileSystem Scope(*Run);
      FWalk.Sink.Lines.clear();
      const TZStartResult Started = FWalk.StartOnly();
      const std::size_t Print = Run->Fingerprint(FWalk.Game(), &FCache);
      if (!Started.Ok() || !FWalk.Sink.Errors().isEmpty() ||
          (Print != FStartPrint && Print != FEndPrint)) {
        const TZState Now = Run->Snapshot(FWalk.Game());
        ADD_FAILURE() << Where << ": from before " << Differences(Now, FStart) << "; from after "
                      << Differences(Now, FEnd) << "\n"
                      << Started.Failure.toStdString() << "\n"
                      << FWalk.Sink.Lines.join(u'\n').toStdString();
        return;
      }
    }
    // A start that undoes a walk is cut in turn at each of its own changes; one that
    // finds no journal only removes leftovers, which the states above already cover.
    if (!CutTheStartToo || State.NameKind(FWalk.Game() + "/.zelt-walk/journal") != TZNameKind::File)
      return;
    // The suite's run cuts the starts of a fixed share of those states only: each cut
    // of a start brings its own states, and every one of them in every start is the
    // long form's work.
    if (++StartsWithAJournal % StartStride() != 0) return;
    for (int Cut = 1;; ++Cut) {
      const auto Run = State.Clone();
      Run->KillAfter(Cut);
      {
        TZScopedFileSystem Scope(*Run);
        FWalk.StartOnly();
      }
      if (!Run->Killed()) break;
      ++StartCuts;
      for (const auto& Crashed : Run->CrashStates(KStatesPerCut))
        Check(*Crashed, Where + ", start cut at call " + std::to_string(Cut), false);
    }
  }

  // Of the states of each cut, at most 64: the extremes, each single change kept or
  // lost, and a fixed draw of the others. With ZELT_CRASH_STATES=all, every state of
  // each cut of the walk that has at most 4096 (the rest drawn the same way, 4096 of
  // them), and the start cut from every state with a journal.
  static std::size_t WalkStates() {
    return qEnvironmentVariable("ZELT_CRASH_STATES") == u"all" ? 4096 : KStatesPerCut;
  }
  static constexpr std::size_t KStatesPerCut = 64;
  static int StartStride() { return WalkStates() > KStatesPerCut ? 1 : KStartStride; }
  static constexpr int KStartStride = 32;
  int Checked = 0;
  int StartsWithAJournal = 0;
  int StartCuts = 0;

 private:
  Walk& FWalk;
  TZMemoryFileSystem::TZDigestCache FCache;
  TZState FStart, FEnd;
  std::size_t FStartPrint, FEndPrint;
  std::set<std::size_t> FSeen;
};

TEST_F(Walk, EveryStateACrashCanLeaveIsBroughtBackToBeforeOrAfter) {
  // The data folder and the game folder in memory, at the same paths.
  const auto Load = [](TZMemoryFileSystem& Fs, const QString& Folder) {
    QDirIterator It(Folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    Fs.AddFolder(Folder);
    while (It.hasNext()) {
      const QString Path = It.next();
      if (It.fileInfo().isDir())
        Fs.AddFolder(Path);
      else
        Fs.AddFile(Path, ReadFileBytes(Path));
    }
  };
  for (const bool Install : {true, false}) {
    const TZState& Start = Install ? Before : After;
    const TZState& End = Install ? After : Before;
    TZMemoryFileSystem Base;
    Load(Base, Data());
    CopyTree(Install ? Pristine() : Installed(), Game());
    Load(Base, Game());
    ASSERT_TRUE(Base.Snapshot(Game()) == Start);
    // The walk run to its end in memory gives the disk's state after it.
    const auto Whole = Base.Clone();
    {
      TZScopedFileSystem Scope(*Whole);
      ASSERT_EQ(RunWalk(Install), TZOutcome::Success);
    }
    ASSERT_TRUE(Whole->Snapshot(Game()) == End) << Differences(Whole->Snapshot(Game()), End);
    TZCrashExplorer Explorer(*this, Base, *Whole);
    int Cuts = 0;
    int Sampled = 0;
    double Most = 0;
    for (int Cut = 1;; ++Cut) {
      const auto Run = Base.Clone();
      Run->KillAfter(Cut);
      {
        TZScopedFileSystem Scope(*Run);
        Sink.Lines.clear();
        RunWalk(Install);
      }
      if (!Run->Killed()) break;
      ++Cuts;
      double Combinations = 0;
      for (const auto& Crashed : Run->CrashStates(TZCrashExplorer::WalkStates(), &Combinations))
        Explorer.Check(
            *Crashed,
            std::string(Install ? "install" : "removal") + " cut at call " + std::to_string(Cut),
            true);
      Most = std::max(Most, Combinations);
      if (Combinations > double(TZCrashExplorer::WalkStates())) ++Sampled;
    }
    EXPECT_GT(Cuts, 20);
    std::cout << "[ crashes ] " << (Install ? "install" : "removal") << " walk: " << Cuts
              << " cuts, " << Explorer.StartCuts << " cuts of a start, " << Explorer.Checked
              << " distinct states started on (at most " << Most << " combinations at one cut; "
              << Sampled << " cuts with more than " << TZCrashExplorer::WalkStates()
              << ", of which that many were taken)\n";
  }
}

}  // namespace
