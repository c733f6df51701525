/*
 * Replays an operation with one call failing at a time. Record keeps the calls of a run without
 * faults in FCalls; FailEach turns each of them into a fault of the same kind and rank, and adds
 * up what the runs gave. Both go through RunUnder. Without a Record first, FCalls is empty and
 * FailEach makes no run.
 */
#include "testsupport/ZFaultSweep.h"

#include <utility>

#include "platform/ZPaths.h"

std::string TZSweepRun::Describe() const {
  std::string Text = "call " + std::to_string(Index) + ": " + FileOpName(Call.Op) + " #" +
                     std::to_string(Nth) + " (" + FileNameOf(Call.Path).toStdString() + "), ";
  return Text + (Sharing ? std::string("in use") : "code " + std::to_string(Code));
}

std::string TZSweepResult::Figures(const std::string& Name) const {
  std::string Text = "[ faults ] " + Name + ": " + std::to_string(Calls) + " calls, " +
                     std::to_string(Injected) + " faults injected\n";
  // Map and sets are sorted and hold no duplicates, so the text does not depend on the order of
  // the runs.
  for (const auto& [Op, Labels] : Outcomes) {
    Text += "[ faults ]   " + Op + " ->";
    for (const std::string& Label : Labels) Text += " " + Label;
    Text += "\n";
  }
  return Text;
}

bool ThrewFileError(const std::function<void()>& Op) {
  try {
    Op();
  } catch (const EZFileError&) {
    // Exceptions of other types pass through to the caller.
    return true;
  }
  return false;
}

TZFaultSweep::TZFaultSweep(TZPrepare Prepare, TZOperation Operation, TZSweepOptions Options)
    : FPrepare(std::move(Prepare)),
      FOperation(std::move(Operation)),
      FOptions(std::move(Options)) {}

std::string TZFaultSweep::RunUnder(TZFaultFileSystem& Faults) const {
  // Runs before the swap, so its own file accesses are neither logged nor failed.
  if (FPrepare) FPrepare();
  TZScopedFileSystem Scope(Faults);
  return FOperation();
}

const std::vector<TZFileCall>& TZFaultSweep::Record() {
  TZFileSystem& Base = FOptions.Base ? *FOptions.Base : NativeFileSystem();
  TZFaultFileSystem Recorder(Base);
  RunUnder(Recorder);
  FCalls = Recorder.Calls();
  return FCalls;
}

TZSweepResult TZFaultSweep::FailEach(const TZJudge& Judge) const {
  TZFileSystem& Base = FOptions.Base ? *FOptions.Base : NativeFileSystem();
  TZSweepResult Result;
  Result.Calls = int(FCalls.size());
  std::map<TZFileOp, int> SeenOfKind;
  for (std::size_t I = 0; I < FCalls.size(); ++I) {
    const TZFileCall& Call = FCalls[I];
    // Counted before the spared test, because a spared call is still made in the faulty run and
    // uses up one Skip. In open, write, write, the second write gets 1.
    const int Nth = SeenOfKind[Call.Op]++;
    if (FOptions.Spared && FOptions.Spared(Call)) continue;
    std::vector<std::pair<int, bool>> Faults;  // code, sharing violation
    for (const int Code : FOptions.Codes) Faults.emplace_back(Code, false);
    if (FOptions.SharingOnOpen && Call.Op == TZFileOp::Open)
      Faults.emplace_back(FOptions.SharingCode, true);
    for (const auto& [Code, Sharing] : Faults) {
      const TZSweepRun Run{I, Call, Nth, Code, Sharing};
      // Made anew for each run, so that its counters start at zero.
      TZFaultFileSystem Faulty(Base);
      // Any path: the n-th call of the kind is the one, temporary names and all.
      Faulty.Inject({Call.Op, QString(), Nth, FOptions.Times, Code, Sharing, FOptions.Partial});
      const std::string Label = RunUnder(Faulty);
      ++Result.Runs;
      Result.Injected += Faulty.InjectedCount();
      // Leaves before the label is tallied, though the run already counts in Runs.
      if (Faulty.InjectedCount() == 0) {
        Result.Unfired.push_back(Run.Describe());
        continue;
      }
      if (!Label.empty()) Result.Outcomes[FileOpName(Call.Op)].insert(Label);
      Judge(Run);
    }
  }
  return Result;
}
