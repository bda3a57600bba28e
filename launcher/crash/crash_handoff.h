// What the crashed process hands the dump-writer process it starts: the
// crash (signal information and the crashed thread's context, copied out of
// the signal frame), the crash time, the silent choice and the executable's
// path. It travels through a pipe the writer finds as kHandoffFd.
#pragma once

#include <limits.h>
#include <signal.h>
#include <sys/types.h>
#include <ucontext.h>

#include <cstdint>
#include <type_traits>

namespace crash {

// The dump-writer process: the launcher's own executable started with this
// one argument.
constexpr char kDumpWriterArgument[] = "--write-crash-dump";
constexpr int kHandoffFd = 3;
constexpr std::uint32_t kHandoffMagic = 0x4B4E5243;  // "CRNK"

struct CrashHandoff {
    std::uint32_t magic;
    std::uint32_t size;  // sizeof(CrashHandoff) of the sender
    pid_t process;
    pid_t thread;
    std::int64_t crashTime;
    std::int32_t silent;
    std::int32_t hasFloatingPoint;
    siginfo_t signal;
    // The general registers of the interrupted thread; its floating-point
    // state is in floatingPoint (the context's pointer is only valid in the
    // crashed process and is pointed at the copy on arrival).
    ucontext_t context;
    std::remove_pointer_t<fpregset_t> floatingPoint;
    char executablePath[PATH_MAX];
};

}  // namespace crash
