// The stop requests of the console on Windows: Ctrl+C and Ctrl+Break set the flag of
// the scope instead of ending the process.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "platform/ZStopRequest.h"

namespace {

TEST(StopRequest, CtrlCAndCtrlBreakSetTheFlagWhileTheScopeLives) {
  for (const DWORD Event : {DWORD(CTRL_C_EVENT), DWORD(CTRL_BREAK_EVENT)}) {
    SCOPED_TRACE(Event);
    std::atomic<bool> Flag{false};
    TZStopRequestScope Scope(Flag);
    EXPECT_EQ(Scope.ExitStatus(), 0);
    // Ctrl+C reaches a process only when it has not turned it off for itself.
    SetConsoleCtrlHandler(nullptr, FALSE);
    ASSERT_TRUE(GenerateConsoleCtrlEvent(Event, 0)) << GetLastError();
    // The console calls its handlers on a thread of its own.
    for (int Waited = 0; !Flag.load() && Waited < 5000; Waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(Flag.load());
    EXPECT_EQ(Scope.ExitStatus(), 130);
  }
}

}  // namespace
