// bench-log: 250,000 lines through WriteInfo and WriteError with the log window
// hidden, then shown, then saved. Prints the time per line of the first and of the
// last 50,000 lines and their ratio (a cost that grows with the log shows as a ratio
// above 1), the time to show and to save, the peak memory per line, and the save
// against dd writing the same bytes (the standard tool, run from here).
//
// Usage: bench-log [lines]   (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "log/ULog.h"
#include "ui/SZRichEdit.h"

namespace {

long PeakRssKiB() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_maxrss;  // KiB on Linux
}

long CurrentRssKiB() {
  QFile Status(QStringLiteral("/proc/self/statm"));
  if (!Status.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> Fields = Status.readAll().split(' ');
  return Fields.size() > 1 ? Fields[1].toLong() * 4 : 0;
}

// A line like the ones an installation writes for each 2 KiB copied.
QString Message(int I) {
  return QStringLiteral("Copie de \"materials\\models\\props\\caisse_%1.vtf\" : %2 Kio sur 51200")
      .arg(I % 997)
      .arg((I % 25600) * 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  const int Lines = argc > 1 ? std::atoi(argv[1]) : 250000;
  const int Slice = Lines / 5;

  QWidget Main;
  Main.resize(600, 400);
  Main.show();
  TFormLog Log(&Main);
  App.processEvents();
  const long BaseRss = CurrentRssKiB();

  // Writes come one by one from the background action, with the event loop turning in
  // between; here the loop turns every 64 lines.
  QElapsedTimer Clock;
  double FirstNs = 0, LastNs = 0;
  Clock.start();
  for (int I = 0; I < Lines; ++I) {
    if (I == Slice) FirstNs = double(Clock.nsecsElapsed());
    if (I == Lines - Slice) Clock.restart();
    if (I % 50 == 49)
      Log.WriteError(Message(I));
    else
      Log.WriteInfo(Message(I));
    if (I % 64 == 63) App.processEvents();
  }
  App.processEvents();
  LastNs = double(Clock.nsecsElapsed());

  Clock.restart();
  Log.show();
  App.processEvents();
  Log.MemoLog()->scrollToBottom();
  Log.MemoLog()->viewport()->repaint();
  const double ShowMs = Clock.nsecsElapsed() / 1e6;

  QTemporaryDir Dir;
  const QString Saved = Dir.filePath(QStringLiteral("bench.log"));
  Clock.restart();
  const bool Ok = Log.SaveLogToFile(Saved);
  const double SaveMs = Clock.nsecsElapsed() / 1e6;
  const long PeakRss = PeakRssKiB();

  // Copy-all (the text for the clipboard) after the peak of the figures above.
  Clock.restart();
  Log.MemoLog()->SelectAllLines();
  QString All = Log.MemoLog()->SelectedText();
  const double CopyMs = Clock.nsecsElapsed() / 1e6;

  Clock.restart();
  QProcess Dd;
  Dd.start(QStringLiteral("dd"),
           {QStringLiteral("if=") + Saved,
            QStringLiteral("of=") + Dir.filePath(QStringLiteral("dd.log")), QStringLiteral("bs=1M"),
            QStringLiteral("conv=fsync"), QStringLiteral("status=none")});
  Dd.waitForFinished(-1);
  const double DdMs = Clock.nsecsElapsed() / 1e6;

  const double FirstPer = FirstNs / Slice, LastPer = LastNs / Slice;
  std::printf("lines written            %d (%d in the view, counters %d/%d)\n", Lines,
              Log.MemoLog()->LineCount(), Log.InfosCount(), Log.ErrorsCount());
  std::printf("first %d lines      %.2f us/line\n", Slice, FirstPer / 1000);
  std::printf("last %d lines       %.2f us/line\n", Slice, LastPer / 1000);
  std::printf("ratio last/first         %.3f   (goal <= 1.2)\n", LastPer / FirstPer);
  std::printf("show (layout + paint)    %.1f ms\n", ShowMs);
  std::printf("copy all (text built)    %.1f ms, %lld characters\n", CopyMs, (long long)All.size());
  All.clear();
  std::printf("save                     %.1f ms, %lld bytes%s\n", SaveMs,
              (long long)QFile(Saved).size(), Ok ? "" : " (FAILED)");
  std::printf("dd of the same bytes     %.1f ms   ratio save/dd %.2f\n", DdMs, SaveMs / DdMs);
  std::printf(
      "peak memory per line     %.0f bytes   (goal <= 400; peak RSS %ld KiB over %ld KiB"
      " at start)\n",
      double(PeakRss - BaseRss) * 1024 / Lines, PeakRss, BaseRss);
  return Ok ? 0 : 1;
}
