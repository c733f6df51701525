#include <cstdlib>

#include "platform/ZProcess.h"

void EndOwnProcessNow(int ExitCode) { std::_Exit(ExitCode); }

void UseBinaryStdStreams() {}
