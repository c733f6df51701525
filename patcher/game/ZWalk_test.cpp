// The walks against a hostile game folder, on the demo game: names that are no regular
// files where a walk writes, a subfolder on another volume, a run as the administrator
// in a folder of another account, and symbolic links swapped in place of the walk's
// files at each of its file-system calls (the race of another program). Whatever
// happens, nothing outside the game folder is written or followed into, and no walk
// leaves its journal behind: the folder ends as before the walk or as after it, but for
// the hostile names themselves.
#include "patcher/game/ZWalk.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <iostream>
#include <map>

#include "patcher/game/ZSetupSession.h"
#include "patcher/game/ZWalkRecord.h"
#include "patcher/text/ZTextPatcher.h"
#include "platform/ZTestFiles.h"
#include "platform/ZTestSteam.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZRecordingSink.h"
#include "testsupport/ZTestLists.h"
#include "testsupport/ZTestUtil.h"
#include "tools/ZDemo.h"

namespace {

using TZTree = std::map<QString, QByteArray>;

class TZQuiet final : public TZSessionEvents {
 public:
  void CheckStep(TZCheckStep) override {}
  void WalkStarting(bool) override {}
};

// The names where two trees differ, for the messages.
std::string Differences(const TZTree& A, const TZTree& B) {
  QStringList Names;
  for (const auto& [Name, Bytes] : A)
    if (!B.count(Name) || B.at(Name) != Bytes) Names << Name;
  for (const auto& [Name, Bytes] : B)
    if (!A.count(Name)) Names << Name;
  return Names.join(u", ").toStdString();
}

class HostileFolder : public ::testing::Test {
 public:
  void SetUp() override {
    QString Error;
    ASSERT_TRUE(MakeDemo(Root.path(), &Error)) << Error.toStdString();
    Steam = std::make_unique<TZTestSteam>(Root.path());
    WriteFileBytes(Outside("precious.txt"), "precious\n");
    CopyTree(Game(), Pristine());
    Before = TreeOf(Game());
    ASSERT_EQ(Walk(true), TZOutcome::Success) << Lines();
    After = TreeOf(Game());
    CopyTree(Game(), Installed());
    CopyTree(Pristine(), Game());
    // The files the walk changes: the game's texts it patches, the files it adds.
    for (const auto& [Name, Bytes] : GameFilesOf(After))
      if (!Before.count(Name) || Before.at(Name) != Bytes) Changed << Name;
    ASSERT_FALSE(Changed.isEmpty());
    Sink.Lines.clear();
  }
  void TearDown() override { Steam.reset(); }

  QString Game(const QString& Rel = {}) const {
    return Root.filePath("sourcemods/DRX") + (Rel.isEmpty() ? QString() : u'/' + Rel);
  }
  QString Outside(const QString& Name) const { return Root.filePath("outside/") + Name; }
  QString Pristine() const { return Root.filePath("pristine"); }
  QString Installed() const { return Root.filePath("installed"); }
  // A changed file that the installation adds, and one that it patches.
  QString AddedFile() const {
    for (const QString& Name : Changed)
      if (!Before.count(Name)) return Name;
    return {};
  }
  QString PatchedFile() const {
    for (const QString& Name : Changed)
      if (Before.count(Name)) return Name;
    return {};
  }

  // A session started on the game folder, then the walk.
  TZOutcome Walk(bool Install) {
    TZSetupSession Session(Events, Sink, Direct, {Root.filePath("archive/DRX"), DemoGameVersion()});
    const TZStartResult Started = Session.Start(QDir::toNativeSeparators(Game()));
    if (!Started.Ok()) {
      Sink.Lines << Started.Failure;
      return TZOutcome::NotValid;
    }
    return Install ? Session.Install() : Session.Uninstall();
  }
  std::string Lines() const { return Sink.Lines.join(u'\n').toStdString(); }
  bool Told(const char16_t* Part) const {
    return Sink.Lines.join(u'\n').contains(QString::fromUtf16(Part));
  }
  // Nothing outside the game folder changed, and no walk is left to undo.
  void ExpectContained(const std::string& Case) const {
    const TZTree Outside = TreeOf(Root.filePath("outside"));
    EXPECT_TRUE(Outside.count("precious.txt") && Outside.at("precious.txt") == "precious\n")
        << Case;
    EXPECT_FALSE(QFile::exists(Game(".zelt-walk/journal"))) << Case << "\n" << Lines();
  }

  QTemporaryDir Root;
  std::unique_ptr<TZTestSteam> Steam;
  TZQuiet Events;
  TZRecordingSink Sink;
  TZDirectExecutor Direct;
  TZTree Before, After;
  QStringList Changed;  // by relative path with "/"
};

// Each hostile folder: how it is made from the pristine or installed game, the walk, and
// what the walk must end with. Every walk refused here changes nothing but leaves the
// hostile name as it was.
TEST_F(HostileFolder, EachHostileNameIsRefusedBeforeAnyChangeWithWhy) {
  const char16_t* NotAFile = u"ce n'est pas un fichier ordinaire";
  const auto FifoFor = [](HostileFolder& T, const QString& Name) {
    return QFile::remove(T.Game(Name)) && MakeFifo(T.Game(Name));
  };
  struct TZCase {
    const char* Name;
    bool Install;
    // Makes the folder hostile, on disk or through the file system the walk sees; false
    // where this system cannot (the case is skipped).
    std::function<bool(HostileFolder&, TZFaultFileSystem&)> Make;
    const char16_t* Why;  // a part of the sentence that tells it
    // A removal goes on with the other files and leaves the hostile one as it is (the
    // name is in neither state); else the walk is refused and changes nothing.
    bool Kept = false;
  } const Cases[] = {
      {"a FIFO where an added file goes", true,
       [](HostileFolder& T, TZFaultFileSystem&) { return MakeFifo(T.Game(T.AddedFile())); },
       NotAFile},
      {"a folder where an added file goes", true,
       [](HostileFolder& T, TZFaultFileSystem&) { return QDir().mkpath(T.Game(T.AddedFile())); },
       NotAFile},
      {"a FIFO in place of a text to patch", true,
       [&](HostileFolder& T, TZFaultFileSystem&) { return FifoFor(T, T.PatchedFile()); },
       NotAFile},
      {"a FIFO in place of a patched text, at the removal", false,
       [&](HostileFolder& T, TZFaultFileSystem&) {
         CopyTree(T.Installed(), T.Game());
         return FifoFor(T, T.PatchedFile());
       },
       u"ce n'est pas un fichier ordinaire", true},
      {"the folder of a patched text on another volume", true,
       [](HostileFolder& T, TZFaultFileSystem& Fs) {
         const QString Folder = T.PatchedFile().section(u'/', 0, 0);
         Fs.SetVolume(QDir::toNativeSeparators(T.Game(Folder)), qint64(1) << 40);
         return T.PatchedFile().contains(u'/');
       },
       u"est sur un autre disque"},
      {"the folder of a patched text on another volume, at the removal", false,
       [](HostileFolder& T, TZFaultFileSystem& Fs) {
         CopyTree(T.Installed(), T.Game());
         const QString Folder = T.PatchedFile().section(u'/', 0, 0);
         Fs.SetVolume(QDir::toNativeSeparators(T.Game(Folder)), qint64(1) << 40);
         return T.PatchedFile().contains(u'/');
       },
       u"est sur un autre disque"},
  };
  for (const TZCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    CopyTree(Pristine(), Game());
    Sink.Lines.clear();
    TZFaultFileSystem Seen;
    if (!Case.Make(*this, Seen)) {
      std::cout << "[ skipped  ] " << Case.Name << ": not possible on this system\n";
      continue;
    }
    const TZTree Start = TreeOf(Game());
    TZOutcome Outcome;
    {
      TZScopedFileSystem Scope(Seen);
      Outcome = Walk(Case.Install);
    }
    EXPECT_NE(Outcome, TZOutcome::Success) << Lines();
    EXPECT_TRUE(Told(Case.Why)) << Lines();
    TZTree End = Start;
    if (Case.Kept) {
      End = GameFilesOf(Before);
      End[PatchedFile()] = "<other>";
    }
    const TZTree Now = Case.Kept ? GameFilesOf(TreeOf(Game())) : TreeOf(Game());
    EXPECT_TRUE(Now == End) << "differ: " << Differences(Now, End) << "\n" << Lines();
    ExpectContained(Case.Name);
  }
}

// Run with sudo in a player's folder: what the walks make belongs to the player, who can
// then go on alone (the hidden folder, its lock and record, replaced and added files).
TEST_F(HostileFolder, ARunAsTheAdministratorLeavesEverythingToTheFolderOwner) {
  if (!RunningAsAdministrator()) GTEST_SKIP() << "needs the administrator (root)";
  const TZOwner Player{65534, 65534};
  const auto GiveAll = [&](const QString& Folder) {
    bool Ok = SetOwner(Folder, Player);
    for (const auto& [Name, Bytes] : TreeOf(Folder)) Ok = SetOwner(Folder + u'/' + Name, Player) && Ok;
    return Ok;
  };
  ASSERT_TRUE(GiveAll(Game()));
  const auto OwnedByPlayer = [&](const char* Walked) {
    for (const auto& [Name, Bytes] : TreeOf(Game()))
      EXPECT_EQ(OwnerOf(Game(Name)), Player) << Walked << ": " << Name.toStdString();
  };
  ASSERT_EQ(Walk(true), TZOutcome::Success) << Lines();
  ASSERT_TRUE(QFile::exists(Game(".zelt-walk/record")));
  OwnedByPlayer("installation");
  // A start that only looks makes nothing the player could not remove.
  const TZTree Installed = TreeOf(Game());
  {
    TZSetupSession Session(Events, Sink, Direct, {Root.filePath("archive/DRX"), DemoGameVersion()});
    ASSERT_TRUE(Session.Start(QDir::toNativeSeparators(Game())).Ok());
  }
  EXPECT_TRUE(TreeOf(Game()) == Installed) << Differences(TreeOf(Game()), Installed);
  ASSERT_EQ(Walk(false), TZOutcome::Success) << Lines();
  OwnedByPlayer("removal");
  EXPECT_TRUE(TreeOf(Game()) == Before) << Differences(TreeOf(Game()), Before);
}

// Another program puts a symbolic link to a file outside the game folder in place of each
// file that the walk changes, at one call of the walk, then at the next call in a run of
// its own, and so on through every call: the walk never writes through the links nor
// follows them, and never leaves its journal. Each name ends as the link, or as before
// the walk (the walk refused or undone), or as after it (the walk done, or the link
// replaced by the undo with the file it had taken).
class LinkRace : public HostileFolder {
 public:
  void Race(bool Install) {
    const QString From = Install ? Pristine() : Installed();
    const TZTree& Start = Install ? Before : After;
    const TZTree& End = Install ? After : Before;
    // The links lead to copies of the files they stand for, outside, by number.
    std::map<QString, QByteArray> Copied;  // outside name -> the bytes it was made with
    const auto Swap = [&] {
      int Made = 0;
      for (const QString& Name : Changed) {
        const QString Path = Game(Name);
        if (!QFileInfo(Path).isFile() || QFileInfo(Path).isSymLink()) continue;
        const QString Copy = QString::number(Copied.size());
        Copied[Copy] = ReadFileBytes(Path);
        WriteFileBytes(Outside(Copy), Copied[Copy]);
        if (QFile::remove(Path) && MakeSymbolicLink(Outside(Copy), Path)) ++Made;
      }
      return Made;
    };
    CopyTree(From, Game());
    WriteFileBytes(Outside("probe"), "probe");
    if (!MakeSymbolicLink(Outside("probe"), Game("probe"))) GTEST_SKIP() << "no symbolic links here";
    QFile::remove(Game("probe"));
    QFile::remove(Outside("probe"));
    std::size_t Calls = 0;
    {
      TZFaultFileSystem Recorder;
      TZScopedFileSystem Scope(Recorder);
      ASSERT_EQ(Walk(Install), TZOutcome::Success) << Lines();
      Calls = Recorder.Calls().size();
    }
    int Runs = 0, Swaps = 0, Done = 0;
    TZTree Copies;  // what the links lead to, as first made
    for (std::size_t At = 0; At < Calls; ++At) {
      CopyTree(From, Game());
      QDir(Root.filePath("outside")).removeRecursively();
      WriteFileBytes(Outside("precious.txt"), "precious\n");
      Sink.Lines.clear();
      Copied.clear();
      int Made = 0;
      TZFaultFileSystem Racing;
      Racing.BeforeEachCall([&](std::size_t Index, const TZFileCall&) {
        if (Index == At) Made = Swap();
      });
      TZOutcome Outcome;
      {
        TZScopedFileSystem Scope(Racing);
        Outcome = Walk(Install);
      }
      if (Made == 0) continue;  // nothing left to swap at that call
      ++Runs;
      Swaps += Made;
      if (Outcome == TZOutcome::Success) ++Done;
      const std::string Case = "swapped at call " + std::to_string(At) + " of " +
                               std::to_string(Calls) + "\n" + Lines();
      // The outside copies hold what they held when made.
      for (const auto& [Name, Bytes] : Copied)
        EXPECT_TRUE(ReadFileBytes(Outside(Name)) == Bytes)
            << "outside file " << Name.toStdString() << " changed through its link, " << Case;
      ExpectContained(Case);
      const TZTree Now = GameFilesOf(TreeOf(Game()));
      const TZTree& Expected = Outcome == TZOutcome::Success ? End : Start;
      for (const auto& [Name, Bytes] : GameFilesOf(Expected)) {
        const auto Found = Now.find(Name);
        const bool Link = Found != Now.end() && Found->second.startsWith("-> ");
        const bool Either = Found != Now.end() && (Found->second == Bytes ||
                                                   (Start.count(Name) && Found->second == Start.at(Name)) ||
                                                   (End.count(Name) && Found->second == End.at(Name)));
        if (Changed.contains(Name))
          EXPECT_TRUE(Link || Either) << Name.toStdString() << ", " << Case;
        else
          EXPECT_TRUE(Found != Now.end() && Found->second == Bytes) << Name.toStdString() << ", " << Case;
      }
      if (::testing::Test::HasFailure()) return;
    }
    std::cout << "[ race     ] " << (Install ? "install" : "removal") << ": " << Calls
              << " calls, " << Runs << " runs with links swapped in, " << Swaps << " links, "
              << Done << " runs done\n";
    EXPECT_GT(Runs, 0);
  }
};

TEST_F(LinkRace, AnInstallationNeverWritesThroughALinkSwappedInAtAnyCall) { Race(true); }
TEST_F(LinkRace, ARemovalNeverWritesThroughALinkSwappedInAtAnyCall) { Race(false); }

}  // namespace

namespace {

// An undo whose copy cannot take the file's place (the copy's rename refused, as across
// two volumes) is still done where the file holds the copy's bytes: the step had not
// changed it. Where it had, the undo fails and the journal stays.
TEST(WalkUndo, AFileThatIsStillItsUndoCopyNeedsNoRename) {
  struct {
    const char* Name;
    QByteArray Now;  // the game file's bytes when the undo runs
    bool Undone;
  } const Cases[] = {
      {"the step had not begun", "original", true},
      {"the step had replaced the file", "translated", false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    QTemporaryDir Root;
    const QString Game = Root.filePath("game") + u'/';
    WriteFileBytes(Game + "scripts/titles.txt", Case.Now);
    WriteFileBytes(Game + ".zelt-walk/u1", "original");
    TZWalkJournal Journal;
    Journal.Steps.push_back({TZWalkStep::Replace, QStringLiteral("scripts/titles.txt"), "u1"});
    TZFaultFileSystem Refusing;
    TZFault Rename;
    Rename.Op = TZFileOp::Rename;
    Rename.Times = -1;
    Refusing.Inject(Rename);
    QStringList Said;
    bool Undone = false;
    {
      TZScopedFileSystem Scope(Refusing);
      Undone = UndoWalk(QDir::toNativeSeparators(Game), Journal,
                        [&](bool, const QString& Text) { Said << Text; });
    }
    EXPECT_EQ(Undone, Case.Undone) << Said.join(u'\n').toStdString();
    EXPECT_EQ(ReadFileBytes(Game + "scripts/titles.txt"), Case.Now);
    EXPECT_TRUE(QFile::exists(Game + ".zelt-walk/u1"));  // kept until the journal goes
  }
}

}  // namespace

namespace {

// A translation that replaces game files: 1.0 a menu texture, 1.1 the intro's voice
// instead (the texture given back). The game's own file is kept in the hidden folder by
// the installation and given back by the removal, byte for byte, with the archive or by
// the record alone; a replaced file that the player changed since, or a kept copy gone,
// is left as it is and named, the rest removed.
class ReplacedFiles : public ::testing::Test {
 public:
  void SetUp() override {
    QString Error;
    ASSERT_TRUE(MakeDemo(Root.path(), &Error)) << Error.toStdString();
    ASSERT_TRUE(MakeDemoNextVersion(Root.path(), &Error)) << Error.toStdString();
    Steam = std::make_unique<TZTestSteam>(Root.path());
    Replace(Data10(), "materials\\vgui\\chapters\\chapter1.vtf", "VTF menu en français\r\n");
    Replace(Data11(), "sound\\vo\\intro.wav", "RIFF voix française\r\n");
    Shipped = GameFilesOf(TreeOf(Game()));
    CopyTree(Game(), Root.filePath("pristine"));
  }
  void TearDown() override { Steam.reset(); }

  // An "$A" of File in Data's install list and a "$D" in its removal list (the lists the
  // team writes for a replaced file), the translation's bytes in Data.
  void Replace(const QString& Data, const QByteArray& File, const QByteArray& Bytes) {
    QString Error;
    ASSERT_TRUE(AddFileToLists(Data, Data, File, Bytes, &Error)) << Error.toStdString();
  }

  QString Game(const QString& Rel = {}) const {
    return Root.filePath("sourcemods/DRX") + (Rel.isEmpty() ? QString() : u'/' + Rel);
  }
  QString Data10() const { return Root.filePath("archive/DRX"); }
  QString Data11() const { return Root.filePath("archive-1.1/DRX"); }
  QString NoData() const { return Root.filePath("no-archive/DRX"); }
  // A session on the game folder with that data folder, then the walk.
  TZOutcome Walk(const QString& Data, bool Install) {
    TZSetupSession Session(Events, Sink, Direct, {Data, DemoGameVersion()});
    const TZStartResult Started = Session.Start(QDir::toNativeSeparators(Game()));
    if (!Started.Ok() && !(Data == NoData() && Started.Failure.isEmpty())) return TZOutcome::NotValid;
    return Install ? Session.Install() : Session.Uninstall();
  }
  std::string Lines() const { return Sink.Lines.join(u'\n').toStdString(); }
  bool Said(const QString& File, const char16_t* Part) const {
    const QString Path = QDir::toNativeSeparators(Game(File));
    return std::any_of(Sink.Lines.begin(), Sink.Lines.end(), [&](const QString& Line) {
      return Line.contains(Path) && Line.contains(QString::fromUtf16(Part));
    });
  }
  QString KeptName(const QString& File) const {
    const QByteArray Sha =
        QCryptographicHash::hash(Shipped.at(File), QCryptographicHash::Sha1).toHex();
    return QStringLiteral(".zelt-walk/") + KeptOriginalName(QString::fromLatin1(Sha));
  }

  QTemporaryDir Root;
  std::unique_ptr<TZTestSteam> Steam;
  TZQuiet Events;
  TZRecordingSink Sink;
  TZDirectExecutor Direct;
  TZTree Shipped;  // the game's files as shipped
};

const QString KTexture = QStringLiteral("materials/vgui/chapters/chapter1.vtf");
const QString KVoice = QStringLiteral("sound/vo/intro.wav");

TEST_F(ReplacedFiles, EachStateOfAReplacedFileEndsWithItsWayForward) {
  struct TZCase {
    const char* Name;
    std::function<void(ReplacedFiles&)> Between;  // done to the installed folder
    bool ByRecordAlone;                           // the removal without the archive
    TZOutcome Removal;
    const char16_t* Told;     // said of the texture by the removal
    QByteArray TextureAfter;  // empty: the game's own
    bool KeptStays;
  } const Cases[] = {
      {"installed", [](ReplacedFiles&) {}, false, TZOutcome::Success, u"est rendu", {}, false},
      {"installed, removed by the record alone", [](ReplacedFiles&) {}, true,
       TZOutcome::Success, u"est rendu", {}, false},
      {"the replaced file changed by the player",
       [](ReplacedFiles& T) { WriteFileBytes(T.Game(KTexture), "VTF retouché par le joueur"); },
       false, TZOutcome::RemovedExceptKept, u"reste gardé dans", "VTF retouché par le joueur",
       true},
      {"the kept copy gone from the hidden folder",
       [](ReplacedFiles& T) { QFile::remove(T.Game(T.KeptName(KTexture))); }, false,
       TZOutcome::RemovedExceptKept, u"est introuvable", "VTF menu en français\r\n", false},
  };
  for (const TZCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    CopyTree(Root.filePath("pristine"), Game());
    Sink.Lines.clear();
    ASSERT_EQ(Walk(Data10(), true), TZOutcome::Success) << Lines();
    EXPECT_TRUE(Sink.Lines.join(u'\n').contains(
        QStringLiteral("La traduction remplace le fichier du jeu \"") +
        QDir::toNativeSeparators(KTexture)))
        << Lines();
    EXPECT_TRUE(Said(KTexture, u"est gardé dans")) << Lines();
    EXPECT_EQ(ReadFileBytes(Game(KTexture)), "VTF menu en français\r\n");
    EXPECT_EQ(ReadFileBytes(Game(KeptName(KTexture))), Shipped.at(KTexture));
    Case.Between(*this);
    Sink.Lines.clear();
    EXPECT_EQ(Walk(Case.ByRecordAlone ? NoData() : Data10(), false), Case.Removal) << Lines();
    EXPECT_TRUE(Said(KTexture, Case.Told)) << Lines();
    TZTree Expected = Shipped;
    if (!Case.TextureAfter.isEmpty()) Expected[KTexture] = Case.TextureAfter;
    const TZTree Now = GameFilesOf(TreeOf(Game()));
    EXPECT_TRUE(Now == Expected) << Differences(Now, Expected);
    EXPECT_EQ(QFile::exists(Game(KeptName(KTexture))), Case.KeptStays);
  }
}

// 1.0 replaced the texture; 1.1 gives it back and replaces the voice: one walk each way,
// then the removal, each file the game's own or the version's, never lost.
TEST_F(ReplacedFiles, AnUpgradeGivesBackWhatTheNewVersionNoLongerReplacesAndKeepsTheRest) {
  ASSERT_EQ(Walk(Data10(), true), TZOutcome::Success) << Lines();
  Sink.Lines.clear();
  ASSERT_EQ(Walk(Data11(), true), TZOutcome::Success) << Lines();
  EXPECT_EQ(ReadFileBytes(Game(KTexture)), Shipped.at(KTexture));
  EXPECT_EQ(ReadFileBytes(Game(KVoice)), "RIFF voix française\r\n");
  EXPECT_FALSE(QFile::exists(Game(KeptName(KTexture))));
  EXPECT_EQ(ReadFileBytes(Game(KeptName(KVoice))), Shipped.at(KVoice));
  Sink.Lines.clear();
  ASSERT_EQ(Walk(Data10(), true), TZOutcome::Success) << Lines();  // back to 1.0
  EXPECT_EQ(ReadFileBytes(Game(KTexture)), "VTF menu en français\r\n");
  EXPECT_EQ(ReadFileBytes(Game(KVoice)), Shipped.at(KVoice));
  EXPECT_FALSE(QFile::exists(Game(KeptName(KVoice))));
  Sink.Lines.clear();
  ASSERT_EQ(Walk(NoData(), false), TZOutcome::Success) << Lines();
  const TZTree Now = TreeOf(Game());
  EXPECT_TRUE(Now == Shipped) << Differences(Now, Shipped);
}

}  // namespace
