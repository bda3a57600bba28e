// Alternate signal stacks, so that the crash handler runs even when a
// thread's own stack is used up (a runaway recursion). The stack of the
// calling thread is released when the thread ends. Every thread started
// with pthread_create in a program that registers the crash handler gets one
// before its start routine runs (threads of wxThread, GLib, libcurl alike).
#pragma once

namespace crash {

// Gives the calling thread an alternate signal stack unless it has one.
void UseSignalStackOnThisThread();

}  // namespace crash
