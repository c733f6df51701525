// The stop requests of the console on Windows, as the console delivers them to the
// program's handler: Ctrl+C and Ctrl+Break set the flag of the scope instead of
// ending the process; the closing of the console sets it too and holds the end of the
// process until the scope has ended (the walk undone); without a scope, the default
// handling (the end of the process) is left to the system.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/ZStopRequest.h"

namespace {

TEST(StopRequest, ConsoleEventsSetTheFlagWhileTheScopeLives) {
  for (const DWORD Event : {DWORD(CTRL_C_EVENT), DWORD(CTRL_BREAK_EVENT)}) {
    SCOPED_TRACE(Event);
    std::atomic<bool> Flag{false};
    TZStopRequestScope Scope(Flag);
    EXPECT_EQ(Scope.ExitStatus(), 0);
    EXPECT_NE(TZStopRequestScope::ConsoleEvent(Event), 0);
    EXPECT_TRUE(Flag.load());
    EXPECT_EQ(Scope.ExitStatus(), 130);
  }
  EXPECT_EQ(TZStopRequestScope::ConsoleEvent(CTRL_C_EVENT), 0);
}

TEST(StopRequest, AClosedConsoleWaitsForTheScopeToEnd) {
  std::atomic<bool> Flag{false};
  auto Scope = std::make_unique<TZStopRequestScope>(Flag);
  const auto Start = std::chrono::steady_clock::now();
  std::future<int> Handled = std::async(
      std::launch::async, [] { return TZStopRequestScope::ConsoleEvent(CTRL_CLOSE_EVENT); });
  for (int Waited = 0; !Flag.load() && Waited < 5000; Waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(Flag.load());
  // The handler holds the process while the walk undoes itself.
  EXPECT_EQ(Handled.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  Scope.reset();
  EXPECT_NE(Handled.get(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - Start,
            std::chrono::milliseconds(TZStopRequestScope::KStopGraceMs));
}

}  // namespace
