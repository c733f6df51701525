#include "app/ZHandOff.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <stdexcept>
#include <vector>

#include "ui/ZGuiTestUtil.h"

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

// Posted and run entries, mixed: all on the user-interface thread in the order given,
// and a Run returns only once everything posted before it has run too.
TEST(ZHandOff, PostedAndRunEntriesKeepTheirOrder) {
  std::vector<int> Seen;
  bool AllOnUIThread = true;
  bool PostsDoneBeforeRun = true;
  QThread* UI = QThread::currentThread();
  RunInBackground([&] {
    for (int I = 0; I < 20000; ++I) {
      const auto Note = [&, I] {
        AllOnUIThread = AllOnUIThread && QThread::currentThread() == UI;
        Seen.push_back(I);
      };
      if (I % 97 == 0) {
        UIHandOff().Run(Note);
        PostsDoneBeforeRun = PostsDoneBeforeRun && Seen.size() == size_t(I + 1);
      } else {
        UIHandOff().Post(Note);
      }
    }
  });
  ASSERT_EQ(Seen.size(), 20000u);
  for (int I = 0; I < 20000; ++I) ASSERT_EQ(Seen[I], I);
  EXPECT_TRUE(AllOnUIThread);
  EXPECT_TRUE(PostsDoneBeforeRun);
}

// Post returns without waiting for the work: the first posted work holds the
// user-interface thread until the action has posted a hundred more.
TEST(ZHandOff, PostDoesNotWaitForTheWork) {
  std::atomic<int> Posted{0};
  bool SawThemPosted = false;
  int Served = 0;
  RunInBackground([&] {
    UIHandOff().Post([&] {
      // Bounded, so that a Post that waits fails the test instead of hanging it.
      for (int Turn = 0; Turn < 10000 && Posted.load() < 100; ++Turn) QThread::msleep(1);
      SawThemPosted = Posted.load() == 100;
      ++Served;
    });
    for (int I = 0; I < 100; ++I) {
      UIHandOff().Post([&] { ++Served; });
      Posted.fetch_add(1);
    }
  });
  EXPECT_TRUE(SawThemPosted);
  EXPECT_EQ(Served, 101);
}

// A user-interface thread that is held up makes Post wait once the queue is full,
// so that memory stays bounded; every entry still runs, in order.
TEST(ZHandOff, AQueueThatIsFullMakesPostWait) {
  constexpr int KLimit = int(TZHandOff::KMaxQueued);
  std::atomic<int> Posted{0};
  int PostedWhileHeld = 0;
  int Next = 0;
  bool InOrder = true;
  RunInBackground([&] {
    UIHandOff().Post([&] {
      for (int Turn = 0; Turn < 10000 && Posted.load() < KLimit; ++Turn) QThread::msleep(1);
      QThread::msleep(50);  // time for posts beyond the bound to show
      PostedWhileHeld = Posted.load();
    });
    for (int I = 0; I < 3 * KLimit; ++I) {
      UIHandOff().Post([&, I] {
        InOrder = InOrder && I == Next;
        ++Next;
      });
      Posted.fetch_add(1);
    }
  });
  EXPECT_GE(PostedWhileHeld, KLimit);
  // The queue, plus what the user-interface thread had taken before it was held up.
  EXPECT_LE(PostedWhileHeld, 2 * KLimit);
  EXPECT_EQ(Next, 3 * KLimit);
  EXPECT_TRUE(InOrder);
}

// An exception of a posted work reaches the action once, at a later Post or Run; the
// work given to that call is not lost.
TEST(ZHandOff, AnExceptionOfAPostedWorkReachesTheActionOnce) {
  struct TCase {
    const char* Name;
    bool NextIsRun;
  };
  for (const TCase& Case : {TCase{"Post", false}, TCase{"Run", true}}) {
    SCOPED_TRACE(Case.Name);
    QStringList Caught;
    RunInBackground([&] {
      const auto Call = [&](auto Work) {
        try {
          Case.NextIsRun ? UIHandOff().Run(Work) : UIHandOff().Post(Work);
        } catch (const std::runtime_error& E) {
          Caught << QString::fromUtf8(E.what());
        }
      };
      UIHandOff().Post([] { throw std::runtime_error("mémoire épuisée"); });
      std::atomic<bool> Ran{false};
      Call([&] { Ran.store(true); });
      for (int Turn = 0; Turn < 10000 && !Ran.load(); ++Turn) QThread::msleep(1);
      for (int I = 0; I < 3; ++I) Call([] {});
    });
    EXPECT_EQ(Caught, QStringList{QStringLiteral("mémoire épuisée")});
  }
}

TEST(ZHandOff, WindowMessagesKeepFlowingWhileTheActionIsQuiet) {
  int Ticks = 0;
  QTimer Timer;
  QObject::connect(&Timer, &QTimer::timeout, [&] { ++Ticks; });
  Timer.start(KPollInterval);
  RunInBackground([] { QThread::msleep(10 * KPollInterval); });
  EXPECT_GE(Ticks, 5);
}

TEST(ZHandOff, ServeUntilReturnsOnceTheActionHasEnded) {
  QElapsedTimer Clock;
  Clock.start();
  RunInBackground([] {});
  EXPECT_LT(Clock.elapsed(), 1000);
}

}  // namespace
