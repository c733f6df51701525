// Copy and Delete: progress per chunk, every code with its file, and what stays on
// disk after each failure (never a destination cut short or missing).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <set>
#include <stdexcept>

#include "patcher/text/ZCopyLoop.h"
#include "patcher/text/ZTextPatcher.h"
#include "platform/ZPathCase.h"
#include "testsupport/ZEventRecorder.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZFaultSweep.h"
#include "testsupport/ZTestUtil.h"

namespace {

QByteArray Content(int Size) {
  QByteArray Bytes(Size, Qt::Uninitialized);
  for (int I = 0; I < Size; ++I) Bytes[I] = char((I * 7 + I / 251) & 0xFF);
  return Bytes;
}

int KiB(qint64 Bytes) { return int(std::nearbyint(double(Bytes) / 1024.0)); }  // halves to even

// The progress figures of a copy that reads one chunk at a time, step by step.
QStringList ChunkByChunk(qint64 Size, qint64 Chunk) {
  QStringList Events;
  qint64 Read = 0;
  for (;;) {
    if (Chunk >= Size) Chunk = Size;
    Events << QString("CopyFileProgress %1/%2").arg(KiB(Read)).arg(KiB(Size));
    if (Read >= Size) break;
    Read += Chunk;
    if (Chunk >= Size - Read) Chunk = Size - Read;
  }
  return Events;
}

void SetMode(const QString& Path, mode_t Mode) {
  ::chmod(QFile::encodeName(Path).constData(), Mode);
}

class CopyTest : public ::testing::Test {
 protected:
  CopyTest() {
    P.SetBufferSize(2048);
    // The failing file, whole: the tests look at the temporary names.
    P.OnCopyFileError() = [this, Record = P.OnCopyFileError()](
                              TZTextPatcher* S, TZTextPatcherError E, const QString& F, qint64 O) {
      ErrorFile = F;
      Record(S, E, F, O);
    };
  }
  static QString Name(const QString& Path) { return Path.section(u'/', -1); }
  QString Path(const QString& Name) const { return Dir.filePath(Name); }
  void Copy(const QString& Source, const QString& Dest) {
    Events.Clear();
    ErrorFile.clear();
    P.Copy(Path(Source), Path(Dest));
  }
  // Files of the folder other than those named.
  QStringList Others(const QStringList& Known) const {
    QStringList Files = FilesBelow(Dir.path());
    for (const QString& Name : Known) Files.removeAll(Name);
    return Files;
  }

  QTemporaryDir Dir;
  TZTextPatcher P;
  TZEventRecorder Events{P};
  QString ErrorFile;
};

TEST_F(CopyTest, ProgressPerChunkInRoundedKiB) {
  constexpr int KBlock = int(KCopyBlockSize);  // the bytes of one read and write
  struct {
    int Size;
    quint16 Chunk;
  } const Cases[] = {
      {0, 2048},                  // one event, 0 of 0
      {2048, 2048},               // exactly one chunk: two events
      {5000, 2048},               // 0, 2, 4, 5 of 5
      {1536, 2048},               // 1.5 KiB rounds to 2
      {2560, 4096},               // 2.5 KiB rounds to 2
      {3584, 512},                // 3.5 KiB rounds to 4
      {KBlock, 2048},             // one whole block
      {KBlock + 1, 2048},         // one byte into the next block
      {3 * KBlock + 1234, 2048},  // several blocks, the last one short
      {2 * KBlock + 1, 1000},     // a chunk that does not divide the block
      {70000, 1},                 // below the contract: moves on as with 1
      {2 * KBlock + 5, 65535},
      {10, 0},  // the largest chunk; none at all
  };
  for (const auto& Case : Cases) {
    const QByteArray Data = Content(Case.Size);
    WriteFileBytes(Path("src"), Data);
    P.SetBufferSize(Case.Chunk);
    Copy("src", "dest");
    const QString What = QString("%1 bytes in chunks of %2").arg(Case.Size).arg(Case.Chunk);
    const QStringList Expected = QStringList{"CopyFileStart src dest"} +
                                 ChunkByChunk(Case.Size, std::max<int>(Case.Chunk, 1)) +
                                 QStringList{QString("CopyFileComplete %1/%1").arg(KiB(Case.Size))};
    EXPECT_EQ(Events.Lines(), Expected) << What.toStdString();
    EXPECT_EQ(ReadFileBytes(Path("dest")), Data) << What.toStdString();
    EXPECT_EQ(Others({"src", "dest"}), QStringList()) << What.toStdString();
  }
}

TEST_F(CopyTest, FiveThousandBytesInChunksOf2048) {
  WriteFileBytes(Path("src"), Content(5000));
  WriteFileBytes(Path("dest"), "old");
  Copy("src", "dest");
  EXPECT_EQ(Events.Lines(),
            (QStringList{"CopyFileStart src dest", "CopyFileProgress 0/5", "CopyFileProgress 2/5",
                         "CopyFileProgress 4/5", "CopyFileProgress 5/5", "CopyFileComplete 5/5"}));
  EXPECT_EQ(P.LastError(), 0);
}

TEST_F(CopyTest, EmptyFileAndSameNameTwice) {
  WriteFileBytes(Path("src"), "");
  Copy("src", "dest");
  EXPECT_EQ(Events.Lines(), (QStringList{"CopyFileStart src dest", "CopyFileProgress 0/0",
                                         "CopyFileComplete 0/0"}));
  EXPECT_EQ(ReadFileBytes(Path("dest")), "");
  WriteFileBytes(Path("src"), "again");
  Copy("src", "dest");
  Copy("src", "dest");
  EXPECT_EQ(ReadFileBytes(Path("dest")), "again");
  EXPECT_EQ(FilesBelow(Dir.path()), (QStringList{"dest", "src"}));
}

// The temporary name: beside the destination, as long as its file name, drawn from
// the 62 letters and digits, different from run to run.
TEST_F(CopyTest, TemporaryName) {
  WriteFileBytes(Path("src"), "x");
  std::set<QString> Names;
  const QRegularExpression Form("^[a-zA-Z0-9]{12}$");
  for (int Run = 0; Run < 20; ++Run) {
    TZFaultFileSystem Faulty;
    Faulty.Inject({TZFileOp::Write, "", 0});  // the first write goes to the temporary file
    TZScopedFileSystem Scope(Faulty);
    Copy("src", "game.txt.bak");
    // The player is told of the game file; the copy was made under the hidden name.
    EXPECT_EQ(ErrorFile, Path("game.txt.bak"));
    QString Temp;
    for (const TZFileCall& Call : Faulty.Calls())
      if (Call.Op == TZFileOp::Create) Temp = Call.Path;
    ASSERT_TRUE(Temp.startsWith(Dir.path() + "/")) << Temp.toStdString();
    EXPECT_TRUE(Form.match(Name(Temp)).hasMatch()) << Temp.toStdString();
    Names.insert(Temp);
  }
  EXPECT_GT(Names.size(), 15u);
}

// With every one-letter name but one taken, the copy of "a" must find that one.
// Where file names ignore case, "A" is the name "a": the letters count once.
TEST_F(CopyTest, TemporaryNameIsDrawnAgainWhileTaken) {
  const QString Alphabet = KFileNameCase == Qt::CaseSensitive
                               ? "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               : "abcdefghijklmnopqrstuvwxyz0123456789";
  const QChar Free = u'7';
  WriteFileBytes(Path("source.bin"), "new");
  for (QChar C : Alphabet)
    if (C != Free) WriteFileBytes(Path(C), QByteArray("taken ") + char(C.unicode()));
  Copy("source.bin", "a");
  EXPECT_EQ(Events.Lines().last(), "CopyFileComplete 0/0");
  EXPECT_EQ(ReadFileBytes(Path("a")), "new");
  for (QChar C : Alphabet)
    if (C != Free && C != u'a') {
      EXPECT_EQ(ReadFileBytes(Path(C)), QByteArray("taken ") + char(C.unicode()));
    }
  EXPECT_FALSE(QFile::exists(Path(Free)));
  // Every name taken: no temporary file can be made.
  WriteFileBytes(Path(Free), "taken 7");
  Copy("source.bin", "a");
  EXPECT_EQ(Events.Lines().size(), 1);
  EXPECT_TRUE(Events.Lines()[0].startsWith("CopyFileError 1003 "))
      << Events.Lines()[0].toStdString();
  EXPECT_EQ(ReadFileBytes(Path("a")), "new");
}

TEST_F(CopyTest, SourceChecks) {
  Copy("missing", "dest");
  EXPECT_EQ(Events.Lines(), QStringList{"CopyFileError 1000 missing -1"});
  WriteFileBytes(Path("src"), "data");
  // A source that cannot be written (another user's data folder, a read-only medium)
  // is only read: it is copied.
  SetMode(Path("src"), 0444);
  Copy("src", "dest");
  EXPECT_TRUE(Events.Lines().filter("CopyFileError").isEmpty())
      << Events.Lines().join(u'\n').toStdString();
  EXPECT_EQ(ReadFileBytes(Path("dest")), "data");
  QFile::remove(Path("dest"));
  SetMode(Path("src"), 0644);
  const int Other = ::open(QFile::encodeName(Path("src")).constData(), O_RDONLY);
  Copy("src", "dest");
  EXPECT_EQ(Events.Lines(), QStringList{"CopyFileError 1001 src -1"});
  ::close(Other);
  {
    TZFaultFileSystem Faulty;
    Faulty.Inject({TZFileOp::Open, "src", 1});  // after the in-use probe: the read probe
    TZScopedFileSystem Scope(Faulty);
    Copy("src", "dest");
  }
  EXPECT_EQ(Events.Lines(), QStringList{"CopyFileError 1002 src -1"});
  EXPECT_EQ(FilesBelow(Dir.path()), QStringList{"src"});
  EXPECT_EQ(P.LastError(), 1002);
}

TEST_F(CopyTest, DestinationThatCannotBeMade) {
  WriteFileBytes(Path("src"), "data");
  Copy("src", "no/such/folder/dest.txt");
  ASSERT_EQ(Events.Lines().size(), 1);
  EXPECT_TRUE(Events.Lines()[0].startsWith("CopyFileError 1003 "))
      << Events.Lines()[0].toStdString();
  EXPECT_TRUE(ErrorFile.startsWith(Path("no/such/folder/")));
  EXPECT_EQ(Name(ErrorFile).size(), 8);
  Copy("src", "folder/");  // no file name: nothing to draw from
  EXPECT_EQ(Events.Lines(), QStringList{"CopyFileError 1003  -1"});
  EXPECT_EQ(ErrorFile, Path("folder/"));
  EXPECT_EQ(FilesBelow(Dir.path()), QStringList{"src"});
}

// Read-only or held by another descriptor: found after the whole copy, which stays
// beside the destination under its temporary name.
TEST_F(CopyTest, DestinationThatCannotBeRemoved) {
  WriteFileBytes(Path("src"), Content(5000));
  for (const char* How : {"read-only", "held open"}) {
    for (const QString& F : Others({"src"})) QFile::remove(Path(F));
    WriteFileBytes(Path("dest"), "old");
    int Other = -1;
    if (QByteArray(How) == "read-only")
      SetMode(Path("dest"), 0444);
    else
      Other = ::open(QFile::encodeName(Path("dest")).constData(), O_RDONLY);
    Copy("src", "dest");
    if (Other >= 0) ::close(Other);
    SetMode(Path("dest"), 0644);
    EXPECT_EQ(Events.Lines().mid(Events.Lines().size() - 2),
              (QStringList{"CopyFileProgress 5/5", "CopyFileError 1005 dest -1"}))
        << How;
    EXPECT_EQ(ReadFileBytes(Path("dest")), "old") << How;
    const QStringList Temp = Others({"src", "dest"});
    ASSERT_EQ(Temp.size(), 1) << How;
    EXPECT_EQ(Temp[0].size(), 4) << How;
    EXPECT_EQ(ReadFileBytes(Path(Temp[0])), Content(5000)) << How;
    EXPECT_EQ(P.LastError(), 1005);
  }
}

// Every call of a copy over an existing destination failing in turn: the destination
// holds its old content or the whole new one; a temporary file stays only after 1005
// or 1006, and then holds the whole copy.
TEST_F(CopyTest, EveryFailureLeavesTheDestinationWhole) {
  const QByteArray New = Content(150000);
  WriteFileBytes(Path("src"), New);
  TZSweepOptions Options;
  Options.Codes = {KOsIoError};
  Options.SharingOnOpen = false;
  Options.Partial = false;
  bool Threw = false;
  TZFaultSweep Sweep(
      [&] {
        for (const QString& F : Others({"src"})) QFile::remove(Path(F));
        WriteFileBytes(Path("dest"), "old");
      },
      [&] {
        Threw = ThrewFileError([&] { Copy("src", "dest"); });
        return std::string();
      },
      Options);
  Sweep.Record();
  ASSERT_FALSE(Threw);
  ASSERT_EQ(P.LastError(), 0);
  std::set<int> Codes;
  const TZSweepResult Result = Sweep.FailEach([&](const TZSweepRun& Run) {
    const std::string What = Run.Describe();
    const TZTextPatcherError Code = P.LastError();
    Codes.insert(Threw ? -1 : Code);
    const QByteArray Now = ReadFileBytes(Path("dest"));
    EXPECT_TRUE(Now == "old" || Now == New) << What;
    const QStringList Temp = Others({"src", "dest"});
    if (Code == 1005 || Code == 1006) {
      ASSERT_EQ(Temp.size(), 1) << What;
      EXPECT_EQ(ReadFileBytes(Path(Temp[0])), New) << What;
      EXPECT_EQ(Now, "old") << What;
    } else {
      EXPECT_EQ(Temp, QStringList()) << What;
    }
    if (Code == 0 && !Threw) {
      EXPECT_EQ(Now, New) << What;
    }
  });
  EXPECT_EQ(Result.Unfired, std::vector<std::string>());
  // The faults reached the copy loop, the destination check and the rename.
  EXPECT_TRUE(Codes.count(1004));
  EXPECT_TRUE(Codes.count(1005));
  EXPECT_TRUE(Codes.count(1006));
}

TEST_F(CopyTest, RenameFailureKeepsTheOldDestination) {
  WriteFileBytes(Path("src"), "new content");
  WriteFileBytes(Path("dest"), "old");
  TZFaultFileSystem Faulty;
  Faulty.Inject({TZFileOp::Rename, "", 0});
  TZScopedFileSystem Scope(Faulty);
  Copy("src", "dest");
  EXPECT_EQ(Events.Lines().last(), "CopyFileError 1006 dest -1");
  EXPECT_EQ(ReadFileBytes(Path("dest")), "old");
  const QStringList Temp = Others({"src", "dest"});
  ASSERT_EQ(Temp.size(), 1);
  EXPECT_EQ(ReadFileBytes(Path(Temp[0])), "new content");
}

TEST_F(CopyTest, ReadOrWriteFailureRemovesTheTemporaryFile) {
  for (TZFileOp Op : {TZFileOp::Read, TZFileOp::Write, TZFileOp::Flush, TZFileOp::Close}) {
    WriteFileBytes(Path("src"), Content(int(KCopyBlockSize * 3 / 2)));
    WriteFileBytes(Path("dest"), "old");
    TZFaultFileSystem Faulty;
    // The second read and write of the copy loop (the probes neither read nor write),
    // the only flush and close of the temporary file.
    const bool Second = Op == TZFileOp::Read || Op == TZFileOp::Write;
    Faulty.Inject({Op, Op == TZFileOp::Read ? QString("src") : QString(), Second ? 1 : 0});
    TZScopedFileSystem Scope(Faulty);
    Copy("src", "dest");
    const std::string What = FileOpName(Op);
    EXPECT_TRUE(Events.Lines().last().startsWith("CopyFileError 1004 "))
        << What << " " << Events.Lines().last().toStdString();
    EXPECT_EQ(ErrorFile, Path("dest")) << What;  // the game file, not its hidden copy
    EXPECT_EQ(ReadFileBytes(Path("dest")), "old") << What;
    EXPECT_EQ(FilesBelow(Dir.path()), (QStringList{"dest", "src"})) << What;
    if (Second) {
      // The events of the first block only.
      EXPECT_EQ(Events.Lines().filter("CopyFileProgress").size(), KCopyBlockSize / 2048 + 1)
          << What;
    }
  }
}

// --- The proof of the bytes written

// A proof that keeps every block it is handed and holds when they are Expected.
struct TZKeptBlocks {
  QByteArray Seen;
  int Blocks = 0;
  TZCopyProof Proof(const QByteArray& Expected) {
    return {[this](const char* Data, qint64 Size) {
              Seen.append(Data, Size);
              ++Blocks;
            },
            [this, Expected] { return Seen == Expected; }};
  }
};

// The proof gets the very bytes written, each block once and in order (for a file of
// several blocks on a thread of its own), and the copy takes the destination's place
// only when they hold: otherwise 1007 names the source, the destination keeps its old
// content and no temporary file stays.
TEST_F(CopyTest, AProofHoldsOnTheBytesWrittenOrTheCopyNeverTakesThePlace) {
  constexpr int KBlock = int(KCopyBlockSize);
  struct {
    const char* Name;
    int Size;
    bool Holds;  // the proof expects the source's bytes, or other ones
  } const Cases[] = {
      {"empty", 0, true},
      {"small", 5000, true},
      {"small, other bytes", 5000, false},
      {"one whole block", KBlock, true},
      {"several blocks, the last one short", 3 * KBlock + 1234, true},
      {"several blocks, other bytes", 3 * KBlock + 1234, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const QByteArray Data = Content(Case.Size);
    WriteFileBytes(Path("src"), Data);
    WriteFileBytes(Path("dest"), "old");
    QByteArray Expected = Data;
    if (!Case.Holds) Expected[Case.Size / 2] = char(Expected[Case.Size / 2] ^ 1);
    TZKeptBlocks Kept;
    Events.Clear();
    P.Copy(Path("src"), Path("dest"), Kept.Proof(Expected));
    EXPECT_EQ(Kept.Seen, Data);
    EXPECT_EQ(Kept.Blocks, (Case.Size + KBlock - 1) / KBlock);
    EXPECT_EQ(ReadFileBytes(Path("dest")), Case.Holds ? Data : QByteArray("old"));
    EXPECT_EQ(Others({"src", "dest"}), QStringList());
    EXPECT_EQ(Events.Lines().last(), Case.Holds
                                         ? QString("CopyFileComplete %1/%1").arg(KiB(Case.Size))
                                         : QString("CopyFileError 1007 src -1"));
    EXPECT_EQ(P.LastError(), Case.Holds ? 0 : 1007);
  }
}

// A source changed after it was checked, at the very moment the copy opens it: the
// proof made from what was checked does not hold.
TEST_F(CopyTest, ASourceChangedAsTheCopyOpensItIsRefused) {
  const QByteArray Checked = Content(2 * int(KCopyBlockSize) + 10);
  WriteFileBytes(Path("src"), Checked);
  WriteFileBytes(Path("dest"), "old");
  TZFaultFileSystem Faulty;
  // The in-use probe and the read probe open it first; the copy's own open is third.
  Faulty.Hook({TZFileOp::Open, "src", 2, [&] { WriteFileBytes(Path("src"), "changed"); }});
  TZKeptBlocks Kept;
  {
    TZScopedFileSystem Scope(Faulty);
    P.Copy(Path("src"), Path("dest"), Kept.Proof(Checked));
  }
  EXPECT_EQ(Kept.Seen, "changed");  // the hook ran before the copy read anything
  EXPECT_EQ(Events.Lines().last(), "CopyFileError 1007 src -1");
  EXPECT_EQ(ReadFileBytes(Path("dest")), "old");
  EXPECT_EQ(Others({"src", "dest"}), QStringList());
}

// However a copy of several blocks ends early, the proof's thread is done with the
// buffers first: a read failure, a stop, a proof that throws (its exception comes out
// of Copy, as any unforeseen failure), each with the destination as it was.
TEST_F(CopyTest, AProvenCopyEndingEarlyLeavesNothingBehind) {
  const QByteArray Data = Content(4 * int(KCopyBlockSize));
  WriteFileBytes(Path("src"), Data);
  enum class TZEnd { ReadFails, Stopped, ProofThrows };
  for (const TZEnd End : {TZEnd::ReadFails, TZEnd::Stopped, TZEnd::ProofThrows}) {
    SCOPED_TRACE(int(End));
    WriteFileBytes(Path("dest"), "old");
    TZFaultFileSystem Faulty;
    if (End == TZEnd::ReadFails) Faulty.Inject({TZFileOp::Read, "src", 2});
    std::atomic<bool> Stop = false;
    P.SetStopFlag(&Stop);
    P.OnCopyFileProgress() = [&](TZTextPatcher*, qint32 Current, qint32) {
      if (End == TZEnd::Stopped && Current >= 600) Stop = true;
    };
    int Blocks = 0;
    const TZCopyProof Proof{[&](const char*, qint64) {
                              if (++Blocks == 2 && End == TZEnd::ProofThrows)
                                throw std::runtime_error("digest");
                            },
                            [] { return true; }};
    bool Threw = false;
    try {
      TZScopedFileSystem Scope(Faulty);
      P.Copy(Path("src"), Path("dest"), Proof);
    } catch (const EZStopped&) {
      Threw = End == TZEnd::Stopped;
    } catch (const std::runtime_error&) {
      Threw = End == TZEnd::ProofThrows;
    }
    P.SetStopFlag(nullptr);
    P.OnCopyFileProgress() = nullptr;
    EXPECT_EQ(Threw, End != TZEnd::ReadFails);
    if (End == TZEnd::ReadFails) {
      EXPECT_EQ(P.LastError(), 1004);
    }
    EXPECT_EQ(ReadFileBytes(Path("dest")), "old");
    EXPECT_EQ(Others({"src", "dest"}), QStringList());
  }
}

// --- Delete

TEST_F(CopyTest, Delete) {
  WriteFileBytes(Path("added.vpk"), "x");
  Events.Clear();
  P.Delete(Path("added.vpk"));
  EXPECT_EQ(Events.Lines(),
            (QStringList{"DeleteFileStart added.vpk", "DeleteFileComplete added.vpk"}));
  EXPECT_FALSE(QFile::exists(Path("added.vpk")));
  EXPECT_EQ(P.LastError(), 0);
}

TEST_F(CopyTest, DeleteFailures) {
  Events.Clear();
  P.Delete(Path("missing"));
  P.Delete(Dir.path());  // a folder is not a file
  EXPECT_EQ(Events.Lines(), (QStringList{"DeleteFileError 3000 missing",
                                         "DeleteFileError 3000 " + Name(Dir.path())}));

  WriteFileBytes(Path("f"), "x");
  SetMode(Path("f"), 0444);
  Events.Clear();
  P.Delete(Path("f"));
  EXPECT_EQ(Events.Lines(), QStringList{"DeleteFileError 3001 f"});
  SetMode(Path("f"), 0644);
  const int Other = ::open(QFile::encodeName(Path("f")).constData(), O_RDONLY);
  Events.Clear();
  P.Delete(Path("f"));
  ::close(Other);
  EXPECT_EQ(Events.Lines(), QStringList{"DeleteFileError 3001 f"});

  TZFaultFileSystem Faulty;
  Faulty.Inject({TZFileOp::Remove, "f", 0});
  TZScopedFileSystem Scope(Faulty);
  Events.Clear();
  P.Delete(Path("f"));
  EXPECT_EQ(Events.Lines(), (QStringList{"DeleteFileStart f", "DeleteFileError 3002 f"}));
  EXPECT_TRUE(QFile::exists(Path("f")));
  EXPECT_EQ(P.LastError(), 3002);
}

}  // namespace
