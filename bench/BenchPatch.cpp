// bench/patch: our Patch against GNU patch on the same change, in the same run.
//
// A 200,000-line target (UTF-8 with its mark, CR LF ends, French text) and a patch
// file of 20,000 records, one every tenth line, are generated in a temporary folder
// (or the folder given as the only argument), together with the equivalent unified
// diff (three lines of context, as diff -u writes it). Each side works on a fresh
// copy of the target; the copy is not timed. Our time is the whole Patch call:
// reading both files, matching, writing a temporary file, fsync, rename, fsync of
// the folder. GNU patch's time is its whole process, started from here. Both
// results are compared byte for byte before any figure is printed.
//
// Whole processes: `zelt-pack patch` (its start-up, the 40,000 log lines it prints
// into a file, the write-back with its flushes) against GNU patch's process, both
// started from here on a fresh copy of the target, stdout into a file.
//
// Memory: the peak resident set of this process during our Patch call, from the
// kernel's high-water mark VmHWM (/proc/self/status), reset to the current size
// through /proc/self/clear_refs just before the call; the figure printed is that
// peak minus the resident size before the call (after malloc_trim), so the
// program's own baseline (Qt, the generated data) is left out. The largest of the
// runs is printed.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "patcher/text/ZTextPatcher.h"
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int KLines = 200000;
constexpr int KRecords = 20000;
constexpr int KEvery = KLines / KRecords;
constexpr int KRuns = 7;

QByteArray TargetLine(int Number) {
  return "\"DR_Token_" + QByteArray::number(Number) +
         "\"\t\t\"The old keeper waits by the gate, his lantern low\"";
}
QByteArray NewLine(int Number) {
  return "\"DR_Token_" + QByteArray::number(Number) +
         "\"\t\t\"Le vieux gardien attend près de la porte, sa lanterne basse\"";
}
bool Patched(int Number) { return Number % KEvery == 0; }

void Write(const QString& Path, const QByteArray& Data) {
  QFile File(Path);
  if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(Data) != Data.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
    std::exit(1);
  }
}

QByteArray Read(const QString& Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(Path));
    std::exit(1);
  }
  return File.readAll();
}

struct TZInputs {
  QByteArray Utf8Target, Utf16Target, Expected, Patch, Diff;
};

TZInputs Generate() {
  TZInputs In;
  QByteArray Plain, Result;
  for (int N = 1; N <= KLines; ++N) {
    Plain += TargetLine(N) + "\r\n";
    Result += (Patched(N) ? NewLine(N) : TargetLine(N)) + "\r\n";
  }
  In.Utf8Target = "\xEF\xBB\xBF" + Plain;
  In.Expected = "\xEF\xBB\xBF" + Result;
  const QString Text = QString::fromUtf8(Plain);
  In.Utf16Target = QByteArray("\xFF\xFE", 2) +
                   QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);

  In.Patch = "\xEF\xBB\xBF>" + QByteArray::number(KRecords) + "\r\n";  // UTF-8 text
  In.Diff = "--- target.txt\n+++ target.txt\n";
  for (int N = KEvery; N <= KLines; N += KEvery) {
    In.Patch +=
        "@" + QByteArray::number(N) + "\r\n-" + TargetLine(N) + "\r\n+" + NewLine(N) + "\r\n\\\r\n";
    const int First = std::max(1, N - 3), Last = std::min(KLines, N + 3);
    const QByteArray Range = QByteArray::number(First) + "," + QByteArray::number(Last - First + 1);
    In.Diff += "@@ -" + Range + " +" + Range + " @@\n";
    for (int L = First; L <= Last; ++L) {
      // Line 1 carries the byte-order mark in GNU patch's eyes.
      const QByteArray Old = (L == 1 ? "\xEF\xBB\xBF" : "") + TargetLine(L) + "\r\n";
      if (L == N)
        In.Diff += "-" + Old + "+" + NewLine(L) + "\r\n";
      else
        In.Diff += " " + Old;
    }
  }
  return In;
}

qint64 StatusKiB(const char* Key) {
  QFile Status(QStringLiteral("/proc/self/status"));
  if (!Status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& Line : Status.readAll().split('\n'))
    if (Line.startsWith(Key))
      return Line.mid(qstrlen(Key)).trimmed().split(' ').first().toLongLong();
  return -1;
}

void ResetPeak() {
  QFile Refs(QStringLiteral("/proc/self/clear_refs"));
  if (Refs.open(QIODevice::WriteOnly)) Refs.write("5");
}

struct TZOurs {
  double Ms;
  qint64 PeakDeltaKiB;
};

TZOurs RunOurs(const QString& Dir, const QByteArray& Target, const QByteArray& Expected) {
  const QString Work = Dir + QStringLiteral("/ours.txt"),
                Patch = Dir + QStringLiteral("/patch.txt");
  Write(Work, Target);
  TZTextPatcher Patcher;
#ifdef __GLIBC__
  malloc_trim(0);  // memory freed by earlier runs back to the system: a true baseline
#endif
  const qint64 Before = StatusKiB("VmRSS:");
  ResetPeak();
  QElapsedTimer Clock;
  Clock.start();
  Patcher.Patch(Patch, Work);
  const double Ms = Clock.nsecsElapsed() / 1e6;
  const qint64 Peak = StatusKiB("VmHWM:");
  if (Patcher.LastError() != 0 || (!Expected.isEmpty() && Read(Work) != Expected)) {
    std::fprintf(stderr, "our Patch did not give the expected file\n");
    std::exit(1);
  }
  return {Ms, Peak - Before};
}

double RunGnu(const QString& Dir, const QByteArray& Target, const QByteArray& Expected) {
  const QString Work = Dir + QStringLiteral("/gnu.txt");
  Write(Work, Target);
  QProcess Gnu;
  QElapsedTimer Clock;
  Clock.start();
  Gnu.start(QStringLiteral("patch"),
            {"-s", "--no-backup-if-mismatch", "-i", Dir + QStringLiteral("/target.diff"), Work});
  if (!Gnu.waitForFinished(120000) || Gnu.exitCode() != 0) {
    std::fprintf(stderr, "GNU patch failed: %s\n", Gnu.readAllStandardError().constData());
    std::exit(1);
  }
  const double Ms = Clock.nsecsElapsed() / 1e6;
  if (Read(Work) != Expected) {
    std::fprintf(stderr, "GNU patch did not give the expected file\n");
    std::exit(1);
  }
  return Ms;
}

// One whole process on a fresh copy of the target; its standard output into a file.
double RunProcess(const QString& Program, const QStringList& Args, const QString& Work,
                  const QByteArray& Target, const QString& Out) {
  Write(Work, Target);
  QProcess Process;
  Process.setStandardOutputFile(Out);
  QElapsedTimer Clock;
  Clock.start();
  Process.start(Program, Args);
  if (!Process.waitForFinished(120000) || Process.exitCode() != 0) {
    std::fprintf(stderr, "%s failed: %s\n", qPrintable(Program),
                 Process.readAllStandardError().constData());
    std::exit(1);
  }
  return Clock.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  QTemporaryDir Scratch(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
  if (!Scratch.isValid()) {
    std::fprintf(stderr, "cannot create a scratch folder\n");
    return 1;
  }
  const QString Dir = Scratch.path();
  const TZInputs In = Generate();
  Write(Dir + QStringLiteral("/patch.txt"), In.Patch);
  Write(Dir + QStringLiteral("/target.diff"), In.Diff);

  std::vector<double> Ours, Gnu, Utf16, PackProcess, GnuProcess;
  qint64 PeakUtf8 = 0, PeakUtf16 = 0;
  for (int Run = 0; Run < KRuns; ++Run) {
    const TZOurs A = RunOurs(Dir, In.Utf8Target, In.Expected);
    Ours.push_back(A.Ms);
    PeakUtf8 = std::max(PeakUtf8, A.PeakDeltaKiB);
    Gnu.push_back(RunGnu(Dir, In.Utf8Target, In.Expected));
    const TZOurs B = RunOurs(Dir, In.Utf16Target, {});
    Utf16.push_back(B.Ms);
    PeakUtf16 = std::max(PeakUtf16, B.PeakDeltaKiB);
    const QString Pack = Dir + QStringLiteral("/pack.txt"),
                  GnuWork = Dir + QStringLiteral("/gnu.txt");
    PackProcess.push_back(
        RunProcess(QStringLiteral(ZELT_PACK_PATH),
                   {QStringLiteral("patch"), Dir + QStringLiteral("/patch.txt"), Pack}, Pack,
                   In.Utf8Target, Dir + QStringLiteral("/pack.log")));
    GnuProcess.push_back(RunProcess(
        QStringLiteral("patch"),
        {"-s", "--no-backup-if-mismatch", "-i", Dir + QStringLiteral("/target.diff"), GnuWork},
        GnuWork, In.Utf8Target, Dir + QStringLiteral("/gnu.log")));
    if (Read(Pack) != In.Expected || Read(GnuWork) != In.Expected) {
      std::fprintf(stderr, "the processes did not give the expected file\n");
      return 1;
    }
  }
  const double O = Median(Ours), G = Median(Gnu), U = Median(Utf16);
  std::printf("bench/patch: %d-line target (%.1f MiB UTF-8), %d records, median of %d runs\n",
              KLines, In.Utf8Target.size() / 1048576.0, KRecords, KRuns);
  std::printf("  ours, UTF-8 target      %8.1f ms   peak memory +%.1f MiB\n", O, PeakUtf8 / 1024.0);
  std::printf("  GNU patch, same target  %8.1f ms\n", G);
  std::printf("  ratio ours / GNU patch  %8.2f\n", O / G);
  std::printf("  ours, UTF-16 LE target  %8.1f ms   peak memory +%.1f MiB (%.1f MiB file)\n", U,
              PeakUtf16 / 1024.0, In.Utf16Target.size() / 1048576.0);
  const double P = Median(PackProcess), Q = Median(GnuProcess);
  std::printf("whole processes, UTF-8 target (start-up, log lines into a file, flushes):\n");
  std::printf("  zelt-pack patch         %8.1f ms\n", P);
  std::printf("  GNU patch               %8.1f ms\n", Q);
  std::printf("  ratio zelt-pack / GNU patch %4.2f\n", P / Q);
  return 0;
}
