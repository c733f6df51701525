// bench/build: zelt-pack build end to end (comparison, data folder, trial installation
// and removal) on a synthetic game of 2,000 files and 1 GiB, against the same reading
// done by standard tools in the same run: `sha1sum` of every file of both trees, then
// `diff -r` of the two trees. Both run on page-cached trees, best of a few runs. Then
// the size of the record that an installation of the data leaves in the game folder.
// Usage: build [--dir FOLDER] [--mib TOTAL] [--runs N]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>

#include "patcher/game/ZWalkRecord.h"
#include "patcher/text/ZTextPatcher.h"
#include "tools/ZDataBuilder.h"
#include "util/ZCodePage.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// The tools and this process on one CPU: migrations make the figures swing otherwise.
void PinToOneCpu() {
#ifdef __linux__
  const int Cpu = sched_getcpu();
  // A negative number means the current CPU could not be told; the benchmark then runs unpinned.
  if (Cpu < 0) return;
  cpu_set_t Set;
  CPU_ZERO(&Set);
  CPU_SET(Cpu, &Set);
  // Pid 0 is the calling thread. Processes and threads started from it later inherit the mask, so
  // sh, sha1sum and diff share this CPU with the builder.
  sched_setaffinity(0, sizeof Set, &Set);
#endif
}

constexpr int KFiles = 2000;
constexpr int KTexts = 300;
constexpr int KTranslatedEvery = 10;  // a tenth of the text files
constexpr int KAddedBinaries = 20;
// 2 << 20 is 2 MiB, so the 20 added binaries put 40 MiB into the translated tree alone.
constexpr qint64 KAddedBinarySize = 2 << 20;
constexpr int KAddedTexts = 10;

enum class TZEnc { Ansi, Utf8, Utf16 };

// The byte order marks are put in by hand: toUtf8 writes none, and neither does QStringEncoder
// unless given the WriteBom flag. Ansi text gets no mark.
QByteArray Encoded(const QString& Text, TZEnc Encoding) {
  switch (Encoding) {
    case TZEnc::Ansi: return ToAnsi(Text);
    case TZEnc::Utf8: return "\xEF\xBB\xBF" + Text.toUtf8();
    case TZEnc::Utf16: break;
  }
  return QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(Text);
}

bool Write(const QString& Path, const QByteArray& Bytes) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QFile File(Path);
  return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size();
}

QByteArray Random(qint64 Size, std::mt19937_64& Rng) {
  QByteArray Bytes(Size, Qt::Uninitialized);
  for (qsizetype I = 0; I + 8 <= Bytes.size(); I += 8) {
    const quint64 V = Rng();
    std::memcpy(Bytes.data() + I, &V, 8);
  }
  return Bytes;
}

// Text file number N of the game: its lines, English; Translated: every fifth in French.
QString TextFile(int N, int Lines, bool Translated) {
  QString Text;
  for (int L = 0; L < Lines; ++L) {
    if (Translated && L % 5 == 2)
      Text += QStringLiteral("\"DRX_%1_%2\"\t\"Texte français numéro %2, où l'été s'achève\"\r\n")
                  .arg(N)
                  .arg(L);
    else
      Text += QStringLiteral("\"DRX_%1_%2\"\t\"English text number %2 of the chapter\"\r\n")
                  .arg(N)
                  .arg(L);
  }
  return Text;
}

// Bytes and Files describe the original tree. Files rewritten in French are counted again in
// Translated, and added files only in Added.
struct TZGame {
  qint64 Bytes = 0;
  int Files = 0;
  int Translated = 0;
  int Added = 0;
};

// ORIGINAL and TRANSLATED under Root; TRANSLATED is a real copy, not links.
bool MakeGames(const QString& Root, qint64 TotalMiB, TZGame& Game) {
  // The fixed seed gives the same sequence each time, so the same --mib yields the same trees. A
  // draw added or moved shifts those after it.
  std::mt19937_64 Rng(20240611);
  const QString O = Root + QStringLiteral("/original/");
  const QString T = Root + QStringLiteral("/translated/");
  const auto Both = [&](const QString& Path, const QByteArray& Bytes) {
    Game.Bytes += Bytes.size();
    ++Game.Files;
    return Write(O + Path, Bytes) && Write(T + Path, Bytes);
  };
  bool Ok = Both("base.fgd", "@BaseClass = Base []\r\n") &&
            Both("drx.fgd", "@include \"base.fgd\"\r\n") &&
            Both("gameinfo.txt", "\"GameInfo\"\r\n{\r\n\tgame \"Duskreach\"\r\n}\r\n") &&
            Both("maplist.txt", "drx_01\r\n") &&
            Both("maps/credits.bsp", "VBSP" + Random(8 << 20, Rng));
  for (int N = 0; Ok && N < KTexts; ++N) {
    // The order of TZEnc matters: N % 3 picks Ansi, Utf8 and Utf16 in turn. As 10 and 3 share no
    // factor, the translated files 0, 10, 20 and so on cover all three as well.
    const TZEnc Encoding = static_cast<TZEnc>(N % 3);
    const int Lines = 2000 + int(Rng() % 4000);
    const QString Path = QStringLiteral("scripts/%1/text_%2.txt").arg(N % 5).arg(N);
    Ok = Both(Path, Encoded(TextFile(N, Lines, false), Encoding));
    if (Ok && N % KTranslatedEvery == 0) {
      Ok = Write(T + Path, Encoded(TextFile(N, Lines, true), Encoding));
      ++Game.Translated;
    }
  }
  // Taken once before the loop, because Both raises Game.Files as it goes: 2000 - 5 - 300 = 1695.
  const int Binaries = KFiles - Game.Files;
  for (int N = 0; Ok && N < Binaries; ++N) {
    // Sizes around what is left to reach the total, spread from a fifth to 1.8 times.
    const qint64 Mean = (TotalMiB * (1 << 20) - Game.Bytes) / (Binaries - N);
    // Mean is worked out afresh from what is left, so a large file makes later ones smaller and
    // the sum stays near the total. With a mean of 600,000 bytes, a draw of 0 gives about 120,000
    // and 999 about 1,079,000. The floor of 1024 holds when the texts have already used up a small
    // --mib and Mean is zero or negative.
    const qint64 Size =
        std::max<qint64>(1024, qint64(Mean * (0.2 + 1.6 * (Rng() % 1000) / 1000.0)));
    const QString Path = N % 3 == 0   ? QStringLiteral("sound/%1/s_%2.wav").arg(N % 10).arg(N)
                         : N % 3 == 1 ? QStringLiteral("materials/%1/m_%2.vtf").arg(N % 20).arg(N)
                                      : QStringLiteral("models/%1/x_%2.mdl").arg(N % 10).arg(N);
    Ok = Both(Path, Random(Size, Rng));
  }
  // Written to the translated tree only, past Both, so they show in neither Game.Bytes nor
  // Game.Files.
  for (int N = 0; Ok && N < KAddedBinaries; ++N, ++Game.Added)
    Ok = Write(T + QStringLiteral("sound/%1/fr_%2.wav").arg(N % 10).arg(N),
               Random(KAddedBinarySize, Rng));
  for (int N = 0; Ok && N < KAddedTexts; ++N, ++Game.Added)
    Ok = Write(T + QStringLiteral("scripts/%1/french_%2.txt").arg(N % 5).arg(N),
               Encoded(TextFile(N, 500, true), TZEnc::Utf16));
  return Ok;
}

// Reads every file once, so that every run finds the trees in the page cache.
void Warm(const QString& Root) {
  QProcess::execute(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("cd '%1' && find original translated "
                                                          "-type f -exec cat {} + >/dev/null")
                                               .arg(Root)});
}

// Seconds the command took, the shell's own start included, or -1 when it did not exit with 0.
double Shell(const QString& Root, const QString& Command) {
  QElapsedTimer Timer;
  Timer.start();
  const int Code =
      QProcess::execute(QStringLiteral("/bin/sh"),
                        {QStringLiteral("-c"), QStringLiteral("cd '%1' && %2").arg(Root, Command)});
  return Code == 0 ? Timer.nsecsElapsed() / 1e9 : -1;
}

}  // namespace

// The bytes of the record that an installation of Data leaves in the game folder's hidden
// folder: the record itself (its removal list, the digests as installed are as long as
// the list's) and one copy of each reverse patch. -1 when the list does not load.
qint64 RecordBytes(const QString& Data) {
  TZTextPatcher Lists;
  Lists.Load(Data + QStringLiteral("/zelt_uninstall"));
  if (Lists.LastError() != 0) return -1;
  TZWalkRecord Record;
  Record.Identity.ListDigest = QString(40, u'0');
  QStringList Patches;
  qint64 Bytes = 0;
  for (const TZTPFileHeader& Entry : Lists.FileHeaders()) {
    Record.Entries.push_back(Entry);
    const QString Digest = FromAnsi(Entry.PatchFileSHA1.Bytes());
    if (Entry.Tag.Bytes() != "$P" || Patches.contains(Digest)) continue;
    Patches << Digest;
    Bytes += QFileInfo(Data + u'/' + FromAnsi(Entry.PatchFile.Bytes()).replace(u'\\', u'/')).size();
  }
  return Bytes + Record.Format().size();
}

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  QString Folder;
  qint64 MiB = 1024;
  int Runs = 3;
  const QStringList Args = App.arguments().mid(1);
  for (qsizetype I = 0; I + 1 < Args.size(); I += 2) {
    if (Args[I] == u"--dir") Folder = Args[I + 1];
    if (Args[I] == u"--mib") MiB = Args[I + 1].toLongLong();
    if (Args[I] == u"--runs") Runs = std::max(1, Args[I + 1].toInt());
  }
  PinToOneCpu();
  QTemporaryDir Temp(Folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench-build-XXXXXX")
                                      : Folder + QStringLiteral("/bench-build-XXXXXX"));
  const QString Root = Temp.path();
  TZGame Game;
  if (!Temp.isValid() || !MakeGames(Root, MiB, Game)) {
    std::fprintf(stderr, "bench/build: cannot write the games under %s\n", qPrintable(Root));
    return 1;
  }
  std::printf(
      "bench/build: %d files, %.0f MiB per tree; %d of %d text files translated, %d "
      "files added (%.0f MiB)\n",
      Game.Files, Game.Bytes / 1048576.0, Game.Translated, KTexts, Game.Added,
      (KAddedBinaries * KAddedBinarySize) / 1048576.0);
  Warm(Root);

  double Sha1sum = 1e9, Diff = 1e9, Build = 1e9;
  std::map<TZBuildPhase, double> Phases;
  for (int Run = 0; Run < Runs; ++Run) {
    Sha1sum =
        std::min(Sha1sum, Shell(Root, QStringLiteral("find original translated -type f "
                                                     "-print0 | xargs -0 sha1sum >/dev/null")));
    // diff exits 1 when the trees differ, as they do.
    Diff = std::min(Diff, Shell(Root, QStringLiteral("diff -r original translated >/dev/null; "
                                                     "[ $? -eq 1 ]")));
    QDir(Root + QStringLiteral("/out")).removeRecursively();
    TZDataBuilder Builder(Root + QStringLiteral("/original"), Root + QStringLiteral("/translated"),
                          Root + QStringLiteral("/out"));
    QElapsedTimer Timer;
    std::map<TZBuildPhase, qint64> Start;
    Builder.OnProgress() = [&](const TZBuildProgress& P) {
      if (!Start.count(P.Phase)) Start[P.Phase] = Timer.nsecsElapsed();
    };
    Timer.start();
    Start[TZBuildPhase::Compare] = 0;
    if (!Builder.Build()) {
      for (const TZRefusal& R : Builder.Refusals())
        std::fprintf(stderr, "%s\n", qPrintable(R.Text()));
      return 1;
    }
    const double Seconds = Timer.nsecsElapsed() / 1e9;
    if (Seconds < Build) {
      Build = Seconds;
      const TZBuildPhase Order[] = {TZBuildPhase::Compare, TZBuildPhase::Write,
                                    TZBuildPhase::Install, TZBuildPhase::Uninstall};
      for (int P = 0; P < 4; ++P)
        Phases[Order[P]] =
            ((P < 3 ? Start[Order[P + 1]] : qint64(Seconds * 1e9)) - Start[Order[P]]) / 1e9;
    }
  }
  if (Sha1sum < 0 || Diff < 0) {
    std::fprintf(stderr, "bench/build: sha1sum or diff failed\n");
    return 1;
  }
  const double Tools = Sha1sum + Diff;
  std::printf("  sha1sum of both trees      %7.2f s\n", Sha1sum);
  std::printf("  diff -r of both trees      %7.2f s\n", Diff);
  std::printf("  standard tools together    %7.2f s\n", Tools);
  std::printf(
      "  zelt-pack build            %7.2f s   (compare %.2f, data and scratch game %.2f, "
      "trial install %.2f, trial removal %.2f)\n",
      Build, Phases[TZBuildPhase::Compare], Phases[TZBuildPhase::Write],
      Phases[TZBuildPhase::Install], Phases[TZBuildPhase::Uninstall]);
  std::printf("  ratio build / (sha1sum + diff -r): %.2f (goal: at most 2)\n", Build / Tools);
  std::printf("  record an installation leaves in the game folder: %.1f KiB (no added file)\n",
              RecordBytes(Root + QStringLiteral("/out")) / 1024.0);
  return 0;
}
