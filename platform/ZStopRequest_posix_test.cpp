// The stop requests of the console on POSIX: SIGINT, SIGTERM and SIGHUP set the flag
// of the scope instead of ending the process, and the scope's end gives the signals
// back what they did before.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/ZStopRequest.h"

namespace {

void Previous(int) {}

TEST(StopRequest, SignalsSetTheFlagWhileTheScopeLives) {
  struct Case {
    int Signal, Status;
  } const Cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Signal);
    struct sigaction Mine {};
    Mine.sa_handler = Previous;
    sigemptyset(&Mine.sa_mask);
    ASSERT_EQ(sigaction(C.Signal, &Mine, nullptr), 0);
    std::atomic<bool> Flag{false};
    {
      TZStopRequestScope Scope(Flag);
      EXPECT_EQ(Scope.ExitStatus(), 0);
      ASSERT_EQ(raise(C.Signal), 0);  // the process lives on
      EXPECT_TRUE(Flag.load());
      EXPECT_EQ(Scope.ExitStatus(), C.Status);
      // A second signal keeps the first one's status.
      raise(C.Signal == SIGINT ? SIGTERM : SIGINT);
      EXPECT_EQ(Scope.ExitStatus(), C.Status);
    }
    struct sigaction After {};
    ASSERT_EQ(sigaction(C.Signal, nullptr, &After), 0);
    EXPECT_EQ(After.sa_handler, &Previous);
    // A new scope starts without a request.
    std::atomic<bool> Other{false};
    TZStopRequestScope Next(Other);
    EXPECT_EQ(Next.ExitStatus(), 0);
    EXPECT_FALSE(Other.load());
  }
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
}

}  // namespace
