/*
 * Ends the process through the C library, with or without exit handlers.
 */
#include <cstdio>
#include <cstdlib>

#include "platform/ZProcess.h"

void EndOwnProcessNow(int ExitCode) { std::_Exit(ExitCode); }

void EndProcess(int ExitCode) {
  std::fflush(nullptr);
  std::exit(ExitCode);
}

void UseBinaryStdStreams() {}
