#include "platform/ZProcess.h"

#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>

void EndOwnProcessNow(int ExitCode) {
  TerminateProcess(GetCurrentProcess(), UINT(ExitCode));
  std::_Exit(ExitCode);  // not reached: TerminateProcess on the own process does not return
}
