// The interface of "DBGHELP.DLL" as the launcher calls it: the export
// MiniDumpWriteDump with the parameter records of the minidump API, carried
// over to this platform. The exception of a crash is a fatal signal: its
// record is the signal's siginfo_t and its context the crashed thread's
// ucontext_t. Files are descriptors; the process is named by its id.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include <cstdint>

extern "C" {

struct EXCEPTION_POINTERS {
    siginfo_t* ExceptionRecord;
    ucontext_t* ContextRecord;
};

struct MINIDUMP_EXCEPTION_INFORMATION {
    std::uint32_t ThreadId;
    EXCEPTION_POINTERS* ExceptionPointers;
    // Nonzero: the pointers are addresses in the dumped process. Only 0 (they
    // point into the caller's memory) is supported.
    std::int32_t ClientPointers;
};

struct MINIDUMP_USER_STREAM {
    std::uint32_t Type;  // above 0xFFFF: the lower types are the format's own
    std::uint32_t BufferSize;
    const void* Buffer;
};

struct MINIDUMP_USER_STREAM_INFORMATION {
    std::uint32_t UserStreamCount;
    const MINIDUMP_USER_STREAM* UserStreamArray;
};

// No callbacks are supported; the parameter must be null.
struct MINIDUMP_CALLBACK_INFORMATION;

enum MINIDUMP_TYPE : std::uint32_t {
    MiniDumpNormal = 0,
};

// Writes a minidump of process processId into file (a descriptor open for
// writing, written from its current offset). process is not used: pass -1,
// the current-process handle of the API. The threads of the process are
// stopped (traced) while the dump is taken, so the caller must be allowed to
// trace it. Nonzero on success; 0 with errno set on failure.
std::int32_t MiniDumpWriteDump(std::intptr_t process, std::uint32_t processId, int file, MINIDUMP_TYPE dumpType,
                               const MINIDUMP_EXCEPTION_INFORMATION* exceptionParam,
                               const MINIDUMP_USER_STREAM_INFORMATION* userStreamParam,
                               const MINIDUMP_CALLBACK_INFORMATION* callbackParam);

using MiniDumpWriteDumpFunction = decltype(&MiniDumpWriteDump);

}  // extern "C"
