#include "app/ZHandOff.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <stdexcept>
#include <vector>

namespace {

// Runs Body on a background thread while this (user-interface) thread serves it.
template <typename TBody>
void RunInBackground(TBody Body) {
  std::atomic<bool> End{false};
  QThread* Action = QThread::create([&] {
    Body();
    End.store(true);
    UIHandOff().Wake();
  });
  Action->start();
  UIHandOff().ServeUntil(End);
  Action->wait();
  delete Action;
}

TEST(ZHandOff, RunsEveryEntryOnTheUIThreadInOrderBeforeTheNextStep) {
  std::vector<int> Seen;
  bool AllOnUIThread = true;
  bool DoneBeforeNext = true;
  QThread* UI = QThread::currentThread();
  RunInBackground([&] {
    for (int I = 0; I < 5000; ++I) {
      UIHandOff().Run([&, I] {
        AllOnUIThread = AllOnUIThread && QThread::currentThread() == UI;
        Seen.push_back(I);
      });
      // Blocking: the entry's effect is visible as soon as Run returns.
      DoneBeforeNext = DoneBeforeNext && Seen.size() == size_t(I + 1);
    }
  });
  ASSERT_EQ(Seen.size(), 5000u);
  for (int I = 0; I < 5000; ++I) ASSERT_EQ(Seen[I], I);
  EXPECT_TRUE(AllOnUIThread);
  EXPECT_TRUE(DoneBeforeNext);
}

TEST(ZHandOff, AnExceptionOfTheWorkReachesTheActionThread) {
  QString Caught;
  RunInBackground([&] {
    try {
      UIHandOff().Run([] { throw std::runtime_error("disque plein"); });
    } catch (const std::runtime_error& E) {
      Caught = QString::fromUtf8(E.what());
    }
    UIHandOff().Run([] {});  // the hand-off still works afterwards
  });
  EXPECT_EQ(Caught, "disque plein");
}

TEST(ZHandOff, WindowMessagesKeepFlowingWhileTheActionIsQuiet) {
  int Ticks = 0;
  QTimer Timer;
  QObject::connect(&Timer, &QTimer::timeout, [&] { ++Ticks; });
  Timer.start(10);
  RunInBackground([] { QThread::msleep(200); });
  EXPECT_GE(Ticks, 5);
}

TEST(ZHandOff, ServeUntilReturnsOnceTheActionHasEnded) {
  QElapsedTimer Clock;
  Clock.start();
  RunInBackground([] {});
  EXPECT_LT(Clock.elapsed(), 1000);
}

}  // namespace
