// bench/hash: TZSHA1::HashFile against `openssl dgst -sha1` and `sha1sum` on the same
// page-cached file, in the same run. Prints each throughput and the ratios.
// Usage: hash [SIZE_MIB] [FOLDER]   (default 512 MiB in a temporary folder)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>

#include "hash/ZHash.h"

#ifdef __linux__
#include <sched.h>
#endif
#include <cstdio>

namespace {

// Runs this process and the tools it starts on the CPU it is on now: migrations
// between cores otherwise make the figures swing by a third from run to run.
void PinToOneCpu() {
#ifdef __linux__
  const int Cpu = sched_getcpu();
  if (Cpu < 0) return;
  cpu_set_t Set;
  CPU_ZERO(&Set);
  CPU_SET(Cpu, &Set);
  sched_setaffinity(0, sizeof Set, &Set);
#endif
}

constexpr int KRuns = 5;

bool WriteFile(const QString& Path, qint64 MiB) {
  QFile File(Path);
  if (!File.open(QIODevice::WriteOnly)) return false;
  QByteArray Block(1 << 20, Qt::Uninitialized);
  quint64 State = 0x9e3779b97f4a7c15ull;
  for (qint64 I = 0; I < MiB; ++I) {
    for (qsizetype J = 0; J + 8 <= Block.size(); J += 8) {
      State ^= State << 13, State ^= State >> 7, State ^= State << 17;
      std::memcpy(Block.data() + J, &State, 8);
    }
    if (File.write(Block) != Block.size()) return false;
  }
  return true;
}

// Time of one run of a tool; its digest (the 40 hexadecimal characters) in Digest.
double TimeTool(const QString& Program, const QStringList& Args, QByteArray* Digest) {
  QProcess Process;
  QElapsedTimer Timer;
  Timer.start();
  Process.start(Program, Args);
  if (!Process.waitForFinished(-1) || Process.exitCode() != 0) return -1;
  const double Seconds = Timer.nsecsElapsed() / 1e9;
  const QByteArray Out = Process.readAllStandardOutput().trimmed();
  *Digest = Program == QLatin1String("sha1sum") ? Out.left(40) : Out.right(40);
  return Seconds;
}

double TimeHashFile(const QString& Path, QByteArray* Digest) {
  TZSHA1 Hasher;
  QElapsedTimer Timer;
  Timer.start();
  *Digest = Hasher.HashFile(Path).toLatin1();
  return Timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  const QStringList Args = App.arguments();
  const qint64 MiB = Args.size() > 1 ? Args[1].toLongLong() : 512;
  QTemporaryDir Dir(Args.size() > 2 ? Args[2] + QStringLiteral("/bench-hash-XXXXXX") : QString());
  const QString Path = Dir.filePath(QStringLiteral("data.bin"));
  if (MiB <= 0 || !Dir.isValid() || !WriteFile(Path, MiB)) {
    std::fprintf(stderr, "cannot write the %lld MiB test file\n", static_cast<long long>(MiB));
    return 1;
  }
  QByteArray Ours, Openssl, Coreutils;
  PinToOneCpu();
  TimeHashFile(Path, &Ours);  // warms the page cache
  // The three take turns in every round, so that a slower moment of the machine
  // falls on all of them; the best round of each counts.
  double TOurs = 1e30, TOpenssl = 1e30, TSha1sum = 1e30;
  for (int Run = 0; Run < KRuns; ++Run) {
    TOurs = std::min(TOurs, TimeHashFile(Path, &Ours));
    const double O = TimeTool(QStringLiteral("openssl"),
                              {QStringLiteral("dgst"), QStringLiteral("-sha1"), Path}, &Openssl);
    const double S = TimeTool(QStringLiteral("sha1sum"), {Path}, &Coreutils);
    if (O < 0 || S < 0) {
      std::fprintf(stderr, "openssl or sha1sum failed to run\n");
      return 1;
    }
    TOpenssl = std::min(TOpenssl, O);
    TSha1sum = std::min(TSha1sum, S);
  }
  const auto Rate = [MiB](double Seconds) { return MiB / Seconds; };
  std::printf("file: %lld MiB, best of %d runs each, one CPU\n", static_cast<long long>(MiB),
              KRuns);
  std::printf("  HashFile          %8.1f MiB/s  %s\n", Rate(TOurs), Ours.constData());
  std::printf("  openssl dgst      %8.1f MiB/s  %s\n", Rate(TOpenssl), Openssl.constData());
  std::printf("  sha1sum           %8.1f MiB/s  %s\n", Rate(TSha1sum), Coreutils.constData());
  std::printf("ratio HashFile / openssl: %.3f (goal >= 0.95)\n", TOpenssl / TOurs);
  std::printf("ratio HashFile / sha1sum: %.3f\n", TSha1sum / TOurs);
  if (Ours != Openssl || Ours != Coreutils) {
    std::fprintf(stderr, "digests differ\n");
    return 1;
  }
  return 0;
}
