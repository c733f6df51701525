// Fails each call of an operation in turn.
//
// Record() runs the operation once cleanly under a recording TZFaultFileSystem and
// keeps the calls it made, in order. FailEach() then runs it again once per recorded
// call and per fault code, each time under a fresh TZFaultFileSystem armed with one
// fault: the call of that kind (TZFileOp) that came n-th among the clean run's calls of
// its kind, whatever their paths, fails with the code. Paths may differ from run to run
// (temporary names are drawn at random); the order and the kinds of the calls must not:
// the operation has to be deterministic given the files Prepare lays out.
//
// Each run, the clean one included:
//  1. Prepare() lays out the files (outside the fault file system);
//  2. Operation() runs with the fault file system installed as FileSystem(); it
//     returns a short label of what the run did ("ok", "1004", "exception"...), which
//     FailEach tallies by kind of failed call (an empty label is not tallied);
//  3. after a faulty run, with the previous file system back, Judge(Run) checks it.
// A faulty run whose fault never fired (the operation took another course than in the
// clean run) is not judged: it is listed in the result's Unfired, which a test should
// expect empty. Exceptions thrown by Prepare, Operation or Judge leave the sweep with
// the previous file system back in place; an operation that may throw by design
// catches inside Operation (ThrewFileError below) and says so in its label.
//
// Not thread safe: the file system is swapped for the whole process (TZScopedFileSystem).
// The operation must make its file accesses on the calling thread or wait for them.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testsupport/ZFaultFileSystem.h"

struct TZSweepOptions {
  // The OS codes each call fails with, one faulty run per code: disk full,
  // input/output error, permission refused.
  std::vector<int> Codes = {KOsDiskFull, KOsIoError, KOsAccessDenied};
  // Each open fails once more as a sharing violation (another program holding the
  // file), reported with SharingCode.
  bool SharingOnOpen = true;
  int SharingCode = KOsSharing;
  // A failing write puts half of its bytes on disk first.
  bool Partial = true;
  // How many matching calls fail, from the chosen one on: 1, or -1 for every call of
  // that kind from then on (a disk that stays full).
  int Times = 1;
  // Calls never failed (for example the best-effort folder sync); empty: none spared.
  std::function<bool(const TZFileCall&)> Spared;
  // The file system the faults are layered over; nullptr: the native one.
  TZFileSystem* Base = nullptr;
};

// One faulty run: which call fails, and how.
struct TZSweepRun {
  std::size_t Index = 0;  // the failing call's position among the clean run's calls
  TZFileCall Call;        // that call as the clean run made it
  int Nth = 0;            // earlier calls of the same kind in the clean run
  int Code = 0;           // the OS code reported
  bool Sharing = false;   // reported as a sharing violation
  // "call 3: write #1 (logo.vtf), code 28" (or ", in use"), for the judge's messages.
  std::string Describe() const;
};

struct TZSweepResult {
  int Calls = 0;     // calls of the clean run
  int Runs = 0;      // faulty runs made
  int Injected = 0;  // faults that fired, over all runs
  // Runs whose fault never fired, by Describe().
  std::vector<std::string> Unfired;
  // For each kind of failed call (FileOpName), the labels its runs returned.
  std::map<std::string, std::set<std::string>> Outcomes;

  // The figures as "[ faults ] " lines: "<Name>: <Calls> calls, <Injected> faults
  // injected", then one line a kind of call with its outcomes ("open -> 1001 ok").
  std::string Figures(const std::string& Name) const;
};

// Runs Op and tells whether it ended with the engine's exception for an unforeseen
// input/output failure (EZFileError), for operations that may throw under a fault.
bool ThrewFileError(const std::function<void()>& Op);

class TZFaultSweep {
 public:
  using TZPrepare = std::function<void()>;
  using TZOperation = std::function<std::string()>;
  using TZJudge = std::function<void(const TZSweepRun& Run)>;

  // Prepare may be empty (nothing to lay out).
  TZFaultSweep(TZPrepare Prepare, TZOperation Operation, TZSweepOptions Options = {});

  // The clean run. Returns its calls (also kept in Calls()); the test checks the clean
  // run's outcome before it calls FailEach.
  const std::vector<TZFileCall>& Record();
  const std::vector<TZFileCall>& Calls() const { return FCalls; }

  // The faulty runs over the calls of the last Record(), in their order, each code in
  // the order of the options.
  TZSweepResult FailEach(const TZJudge& Judge) const;

 private:
  // One run under Faults; returns the operation's label.
  std::string RunUnder(TZFaultFileSystem& Faults) const;

  TZPrepare FPrepare;
  TZOperation FOperation;
  TZSweepOptions FOptions;
  std::vector<TZFileCall> FCalls;
};
