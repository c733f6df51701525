// Ending the own process at once, without running exit handlers, destructors of
// statics or the rest of the event loop (the way a process is terminated from
// outside). One implementation per platform.
#pragma once

[[noreturn]] void EndOwnProcessNow(int ExitCode);

// Makes standard output and standard error pass bytes as they are: Windows' text
// mode turns each line feed into CR LF, so a CR LF written would come out CR CR LF.
// Nothing to do on POSIX. Call before anything is written.
void UseBinaryStdStreams();
