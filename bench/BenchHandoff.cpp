// Blocking hand-offs per second from a background thread to the user-interface thread:
// the program's own TZHandOff (served by the same loop as a running action) against
// Qt::BlockingQueuedConnection (the user-interface thread in an event loop), in one run;
// then entries posted without waiting (TZHandOff::Post, what log lines use), counted
// until the user-interface thread has served the last one, against
// Qt::QueuedConnection.
//
// Usage: handoff [count]   (default 200000; the Qt run does a quarter of it)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/ZHandOff.h"

namespace {

double OwnHandOffs(int Count) {
  std::atomic<bool> End{false};
  quint64 Counter = 0;
  QThread* Action = QThread::create([&] {
    for (int I = 0; I < Count; ++I) UIHandOff().Run([&] { ++Counter; });
    End.store(true);
    UIHandOff().Wake();
  });
  QElapsedTimer Timer;
  Timer.start();
  Action->start(QThread::HighestPriority);
  UIHandOff().ServeUntil(End);
  const double Seconds = Timer.nsecsElapsed() / 1e9;
  Action->wait();
  delete Action;
  if (Counter != quint64(Count)) std::fprintf(stderr, "lost hand-offs: %llu\n", Counter);
  return Count / Seconds;
}

// Posted entries per second, until the last one has been served.
double OwnPosted(int Count) {
  std::atomic<bool> End{false};
  quint64 Counter = 0;
  QThread* Action = QThread::create([&] {
    for (int I = 0; I < Count; ++I) UIHandOff().Post([&Counter] { ++Counter; });
    End.store(true);
    UIHandOff().Wake();
  });
  QElapsedTimer Timer;
  Timer.start();
  Action->start(QThread::HighestPriority);
  UIHandOff().ServeUntil(End);
  const double Seconds = Timer.nsecsElapsed() / 1e9;
  Action->wait();
  delete Action;
  if (Counter != quint64(Count)) std::fprintf(stderr, "lost posted entries: %llu\n", Counter);
  return Count / Seconds;
}

double QtQueued(int Count) {
  QObject Receiver;
  QEventLoop Loop;
  quint64 Counter = 0;
  QThread* Action = QThread::create([&] {
    for (int I = 0; I < Count; ++I)
      QMetaObject::invokeMethod(
          &Receiver, [&Counter] { ++Counter; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&Loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  QElapsedTimer Timer;
  Timer.start();
  Action->start(QThread::HighestPriority);
  Loop.exec();
  const double Seconds = Timer.nsecsElapsed() / 1e9;
  Action->wait();
  delete Action;
  if (Counter != quint64(Count)) std::fprintf(stderr, "lost queued calls: %llu\n", Counter);
  return Count / Seconds;
}

double QtBlockingQueued(int Count) {
  QObject Receiver;
  QEventLoop Loop;
  quint64 Counter = 0;
  QThread* Action = QThread::create([&] {
    for (int I = 0; I < Count; ++I)
      QMetaObject::invokeMethod(
          &Receiver, [&] { ++Counter; }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(&Loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  QElapsedTimer Timer;
  Timer.start();
  Action->start(QThread::HighestPriority);
  Loop.exec();
  const double Seconds = Timer.nsecsElapsed() / 1e9;
  Action->wait();
  delete Action;
  return Count / Seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  const int Count = argc > 1 ? std::atoi(argv[1]) : 200000;
  const double Qt = QtBlockingQueued(std::max(1, Count / 4));
  const double Own = OwnHandOffs(Count);
  std::printf("TZHandOff:                    %10.0f hand-offs/s (%d)\n", Own, Count);
  std::printf("Qt::BlockingQueuedConnection: %10.0f hand-offs/s (%d)\n", Qt,
              std::max(1, Count / 4));
  std::printf("ratio: %.1fx faster than Qt::BlockingQueuedConnection (goal: >= 100000/s: %s)\n",
              Own / Qt, Own >= 100000 ? "met" : "NOT met");
  const double QtPost = QtQueued(Count);
  const double OwnPost = OwnPosted(Count);
  std::printf("TZHandOff::Post:              %10.0f entries/s served (%d)\n", OwnPost, Count);
  std::printf("Qt::QueuedConnection:         %10.0f calls/s served (%d)\n", QtPost, Count);
  std::printf("ratio: %.1fx faster than Qt::QueuedConnection\n", OwnPost / QtPost);
  return 0;
}
