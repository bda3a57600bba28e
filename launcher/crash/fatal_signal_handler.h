// The process's handler of fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP) on every thread, on an alternate stack.
//
// A crashed process may hold any lock, the heap's among them, so the
// handler only makes async-signal-safe calls, with everything it needs
// prepared at installation: it copies the crash into static storage, starts
// the dump writer (this executable, kDumpWriterArgument) with a raw clone
// and execve, lets it trace this process, passes the crash through a pipe,
// waits for it and ends the process with exit code 0.
#pragma once

namespace crash {

// Installs the handler (once; later calls only report success). False when
// the executable's path or a signal disposition cannot be set up.
bool InstallFatalSignalHandler();

}  // namespace crash
