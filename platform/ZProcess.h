// Ending the own process at once, without running exit handlers, destructors of
// statics or the rest of the event loop (the way a process is terminated from
// outside). One implementation per platform.
#pragma once

[[noreturn]] void EndOwnProcessNow(int ExitCode);

// The end of a program that has closed everything it opened (its windows, files and
// threads): flushes the standard streams and ends with ExitCode. POSIX: a normal
// exit. Windows: the process is terminated, without the libraries' detach code, in
// which MinGW's thread library (libstdc++ deleting its thread keys) can wait forever
// for a lock that a thread stopped by the exit still held; under Wine the program
// then never ended.
[[noreturn]] void EndProcess(int ExitCode);

// Makes standard output and standard error pass bytes as they are: Windows' text
// mode turns each line feed into CR LF, so a CR LF written would come out CR CR LF.
// Nothing to do on POSIX. Call before anything is written.
void UseBinaryStdStreams();
