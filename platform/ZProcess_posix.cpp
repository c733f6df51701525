#include "platform/ZProcess.h"

#include <cstdlib>

void EndOwnProcessNow(int ExitCode) { std::_Exit(ExitCode); }
