// The minidump of a stopped process: system information, the exception
// with the crashed thread's context, every thread with its registers and
// stack, the loaded modules, the memory map and the caller's own streams.
#pragma once

#include "dump_buffer.h"
#include "minidump_api.h"
#include "traced_process.h"

namespace minidump {

// The crash to record: the crashed thread and copies of its signal
// information and context in this process's memory.
struct CrashInfo {
    pid_t threadId = 0;
    const siginfo_t* signal = nullptr;
    const ucontext_t* context = nullptr;
};

// Stack bytes kept per thread, from the stack pointer up.
constexpr std::size_t kMaxStackBytes = 1024 * 1024;

DumpBuffer ComposeDump(const TracedProcess& process, const CrashInfo* crash,
                       const MINIDUMP_USER_STREAM_INFORMATION* userStreams);

}  // namespace minidump
