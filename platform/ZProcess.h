// Ending the own process at once, without running exit handlers, destructors of
// statics or the rest of the event loop (the way a process is terminated from
// outside). One implementation per platform.
#pragma once

[[noreturn]] void EndOwnProcessNow(int ExitCode);
