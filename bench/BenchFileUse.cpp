// bench/fileuse: what the in-use probe costs when the kernel grants no lease (a game
// file that the player does not own) and the process table answers instead, with
// many processes running. Each row starts PROCS idle processes of the player's, each
// holding FDS open descriptors, then times the probe (CanOpenFile with sharing
// refused) on a file of another user's, against `fuser` (psmisc, the standard tool
// that looks through the same table) asked about the same file in the same run, and
// against the lease probe on a file of the player's own.
//
//   fileuse [--procs N,N,...] [--fds K] [--runs R]
//
// Run as root: it becomes uid 7013 for the measure (root is granted every lease).
// As another user, the foreign file is one of the system's (/etc/passwd).
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/ZIOUtils.h"

namespace {

constexpr uid_t KPlayer = 7013;

// Idle processes of the player's, each with Fds descriptors open; killed at the end.
class TZCrowd {
 public:
  TZCrowd(int Count, int Fds) {
    for (int I = 0; I < Count; ++I) {
      const pid_t Pid = ::fork();
      if (Pid < 0) {
        std::perror("fork");
        break;
      }
      if (Pid == 0) {
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);  // inspectable, as a program started by the player
        for (int F = 0; F < Fds; ++F) ::open("/dev/null", O_RDONLY);
        for (;;) ::pause();
      }
      FPids.push_back(Pid);
    }
  }
  ~TZCrowd() {
    for (const pid_t Pid : FPids) ::kill(Pid, SIGKILL);
    for (const pid_t Pid : FPids) ::waitpid(Pid, nullptr, 0);
  }
  TZCrowd(const TZCrowd&) = delete;
  TZCrowd& operator=(const TZCrowd&) = delete;

 private:
  std::vector<pid_t> FPids;
};

double MicrosPer(int Runs, auto&& Op) {
  QElapsedTimer Clock;
  Clock.start();
  for (int I = 0; I < Runs; ++I) Op();
  return static_cast<double>(Clock.nsecsElapsed()) / 1000.0 / Runs;
}

// fuser -s FILE: exit 0 when a process holds it, 1 otherwise.
bool Fuser(const QByteArray& File) {
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    ::execlp("fuser", "fuser", "-s", File.constData(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int Status = 0;
  ::waitpid(Pid, &Status, 0);
  if (WIFEXITED(Status) && WEXITSTATUS(Status) == 127) {
    std::fprintf(stderr, "fuser introuvable (paquet psmisc)\n");
    std::exit(1);
  }
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

}  // namespace

int main(int Argc, char** Argv) {
  QList<int> Crowds = {0, 250, 1000, 4000};
  int Fds = 16;
  int Runs = 20;
  for (int I = 1; I + 1 < Argc; I += 2) {
    const QByteArray Option = Argv[I];
    if (Option == "--procs") {
      Crowds.clear();
      for (const QByteArray& N : QByteArray(Argv[I + 1]).split(',')) Crowds << N.toInt();
    } else if (Option == "--fds") {
      Fds = std::atoi(Argv[I + 1]);
    } else if (Option == "--runs") {
      Runs = std::max(1, std::atoi(Argv[I + 1]));
    }
  }

  QTemporaryDir Dir;
  const QString Own = Dir.filePath(QStringLiteral("own.txt"));
  QString Foreign = QStringLiteral("/etc/passwd");
  QFile(Own).open(QIODevice::WriteOnly);
  bool Measuring = false;  // the child that measures as the player
  if (::geteuid() == 0) {
    Foreign = Dir.filePath(QStringLiteral("foreign.txt"));
    QFile(Foreign).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(Dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(Foreign).constData(), 0644);
    if (::chown(QFile::encodeName(Own).constData(), KPlayer, KPlayer) != 0) {
      std::perror("chown");
      return 1;
    }
    // The measure runs as the player; root stays to remove the folder afterwards.
    if (const pid_t Measure = ::fork(); Measure != 0) {
      int Status = 1;
      if (Measure > 0) ::waitpid(Measure, &Status, 0);
      return WIFEXITED(Status) ? WEXITSTATUS(Status) : 1;
    }
    if (::setgid(KPlayer) != 0 || ::setuid(KPlayer) != 0) {
      std::perror("setuid 7013");
      ::_exit(1);
    }
    Measuring = true;
  }
  const QByteArray ForeignName = QFile::encodeName(Foreign);
  std::printf("in-use probe, %d runs per figure, %d descriptors per idle process\n", Runs, Fds);
  std::printf("%8s %14s %14s %14s %10s %10s\n", "procs", "probe us", "fuser us", "lease us",
              "/fuser", "/lease");
  for (const int Count : Crowds) {
    TZCrowd Crowd(Count, Fds);
    const double Probe = MicrosPer(Runs, [&] { CanOpenFile(Foreign, KOpenReadExclusive); });
    const double Tool = MicrosPer(Runs, [&] { Fuser(ForeignName); });
    const double Lease = MicrosPer(Runs, [&] { CanOpenFile(Own, KOpenReadExclusive); });
    if (!CanOpenFile(Foreign, KOpenReadExclusive) || Fuser(ForeignName))
      std::printf("(the foreign file is held by a process: the figures stop at the holder)\n");
    std::printf("%8d %14.1f %14.1f %14.1f %10.2f %10.1f\n", Count, Probe, Tool, Lease, Probe / Tool,
                Probe / Lease);
    std::fflush(stdout);
  }
  if (Measuring) ::_exit(0);  // the folder is root's to remove
  return 0;
}
