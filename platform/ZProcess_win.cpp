#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ZProcess.h"

void EndOwnProcessNow(int ExitCode) {
  TerminateProcess(GetCurrentProcess(), UINT(ExitCode));
  std::_Exit(ExitCode);  // not reached: TerminateProcess on the own process does not return
}

void EndProcess(int ExitCode) {
  std::fflush(nullptr);
  EndOwnProcessNow(ExitCode);
}

void UseBinaryStdStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}
