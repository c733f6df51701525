// The sweep over a small operation on the in-memory file system, whose calls are known:
// each call fails in its turn and no other, with each code, temporary names changing
// from run to run; runs that take another course are reported, not judged.
#include "testsupport/ZFaultSweep.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "testsupport/ZMemoryFileSystem.h"

namespace {

class FaultSweep : public ::testing::Test {
 protected:
  FaultSweep() { Options.Base = &Memory; }

  // Reads /g/src, writes it to a temporary file of a new random name, renames that over
  // /g/dest. Returns the first call that failed ("read", "rename"...) or "ok", and
  // keeps the codes it was given.
  std::string CopyThroughATemporary() {
    TZFileSystem& Fs = FileSystem();
    TZOsError Error;
    const auto Failed = [&](const char* Call) {
      Code = Error.Code;
      Sharing = Error.SharingViolation;
      return std::string(Call);
    };
    auto Source = Fs.Open(QStringLiteral("/g/src"), TZAccess::Read, TZShare::Read, &Error);
    if (!Source) return Failed("open");
    char Buffer[16];
    const qint64 Size = Source->Read(Buffer, sizeof Buffer);
    if (Size < 0) {
      Error = Source->Error();
      return Failed("read");
    }
    const QString Temp = QStringLiteral("/g/t%1").arg(QRandomGenerator::global()->generate());
    auto Dest = Fs.Create(Temp, TZCreate::NewOnly, &Error);
    if (!Dest) return Failed("create");
    for (int Half = 0; Half < 2; ++Half)
      if (!Dest->Write(Buffer + Half * (Size / 2), Size / 2)) {
        Error = Dest->Error();
        return Failed(Half ? "write 2" : "write 1");
      }
    Dest.reset();
    if (!Fs.Rename(Temp, QStringLiteral("/g/dest"), true, &Error)) return Failed("rename");
    return "ok";
  }

  void Prepare() {
    Memory.Clear();
    Memory.AddFile(QStringLiteral("/g/src"), "abcdefgh");
  }

  TZMemoryFileSystem Memory;
  TZSweepOptions Options;
  int Code = 0;
  bool Sharing = false;
};

TEST_F(FaultSweep, FailsEachCallInTurnWithEachCode) {
  std::string Outcome;
  TZFaultSweep Sweep([this] { Prepare(); },
                     [&] {
                       Code = 0;
                       Outcome = CopyThroughATemporary();
                       return Outcome == "ok" ? Outcome : std::string("failed");
                     },
                     Options);
  const std::vector<TZFileCall>& Calls = Sweep.Record();
  ASSERT_EQ(Outcome, "ok");
  std::vector<TZFileOp> Ops;
  for (const TZFileCall& Call : Calls) Ops.push_back(Call.Op);
  ASSERT_EQ(Ops, (std::vector<TZFileOp>{TZFileOp::Open, TZFileOp::Read, TZFileOp::Create,
                                        TZFileOp::Write, TZFileOp::Write, TZFileOp::Rename}));
  const char* const Expected[] = {"open", "read", "create", "write 1", "write 2", "rename"};
  std::vector<std::string> Seen;
  const TZSweepResult Result = Sweep.FailEach([&](const TZSweepRun& Run) {
    const std::string What = Run.Describe();
    Seen.push_back(What);
    EXPECT_EQ(Outcome, Expected[Run.Index]) << What;
    EXPECT_EQ(Code, Run.Code) << What;
    EXPECT_EQ(Sharing, Run.Sharing) << What;
    EXPECT_EQ(Run.Nth, Run.Index == 4 ? 1 : 0) << What;
    // A failing write puts half of its bytes on disk; nothing is renamed over dest.
    EXPECT_TRUE(Memory.FileData(QStringLiteral("/g/dest")).isEmpty()) << What;
    if (Run.Index == 3) {
      EXPECT_EQ(Memory.Files().size(), 2) << What;
      EXPECT_EQ(Memory.FileData(Memory.Files().last()), "ab") << What;
    }
  });
  EXPECT_TRUE(Result.Unfired.empty());
  // Six calls with three codes each, the open once more as "in use".
  EXPECT_EQ(Result.Calls, 6);
  EXPECT_EQ(Result.Runs, 19);
  EXPECT_EQ(Result.Injected, 19);
  ASSERT_EQ(Seen.size(), 19u);
  EXPECT_EQ(Seen[0], "call 0: open #0 (src), code " + std::to_string(KOsDiskFull));
  EXPECT_EQ(Seen[3], "call 0: open #0 (src), in use");
  EXPECT_EQ(Seen[16], "call 5: rename #0 (dest), code " + std::to_string(KOsDiskFull));
  EXPECT_EQ(Result.Figures("copy"),
            "[ faults ] copy: 6 calls, 19 faults injected\n"
            "[ faults ]   create -> failed\n[ faults ]   open -> failed\n"
            "[ faults ]   read -> failed\n[ faults ]   rename -> failed\n"
            "[ faults ]   write -> failed\n");
}

// A fault that stays (Times -1) fails the later calls of its kind too, spared calls are
// never failed, the labels are tallied by kind of call, and a run whose chosen call is
// never made is listed, not judged.
TEST_F(FaultSweep, StayingFaultsSparedCallsAndOtherCourses) {
  Options.Codes = {KOsIoError};
  Options.SharingOnOpen = false;
  Options.Times = -1;
  Options.Spared = [](const TZFileCall& Call) { return Call.Op == TZFileOp::Create; };
  // Three writes to one file: the pattern of their results ("+-+").
  bool Clean = true;
  const auto WriteThrice = [&] {
    TZOsError Error;
    auto File = FileSystem().Create(QStringLiteral("/g/w"), TZCreate::Replace, &Error);
    std::string Pattern = File ? "" : "no file";
    for (int I = 0; File && I < 3; ++I) Pattern += File->Write("x", 1) ? '+' : '-';
    return Pattern;
  };
  TZFaultSweep Sweep([this] { Prepare(); }, WriteThrice, Options);
  Sweep.Record();
  std::vector<std::size_t> Judged;
  TZSweepResult Result =
      Sweep.FailEach([&](const TZSweepRun& Run) { Judged.push_back(Run.Index); });
  EXPECT_EQ(Judged, (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(Result.Runs, 3);
  EXPECT_EQ(Result.Injected, 3 + 2 + 1);
  EXPECT_EQ(Result.Outcomes,
            (std::map<std::string, std::set<std::string>>{{"write", {"---", "+--", "++-"}}}));
  EXPECT_TRUE(Result.Unfired.empty());

  // Faulty runs that write nothing.
  TZFaultSweep Shorter([this] { Prepare(); }, [&] { return Clean ? WriteThrice() : std::string(); },
                       Options);
  Shorter.Record();
  Clean = false;
  Judged.clear();
  Result = Shorter.FailEach([&](const TZSweepRun& Run) { Judged.push_back(Run.Index); });
  EXPECT_TRUE(Judged.empty());
  EXPECT_EQ(Result.Unfired,
            (std::vector<std::string>{"call 1: write #0 (w), code " + std::to_string(KOsIoError),
                                      "call 2: write #1 (w), code " + std::to_string(KOsIoError),
                                      "call 3: write #2 (w), code " + std::to_string(KOsIoError)}));
  EXPECT_EQ(Result.Injected, 0);
}

}  // namespace
