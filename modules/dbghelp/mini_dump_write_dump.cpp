// The module's one export.
#include "minidump_api.h"
#include "process_dump.h"
#include "traced_process.h"

#include <cerrno>
#include <set>

namespace {

// User streams must lie above the format's own types, differ from the Linux
// streams written here and from each other: a reader refuses a dump that
// names a stream type twice.
bool UserStreamsFit(const MINIDUMP_USER_STREAM_INFORMATION* info)
{
    if (!info) return true;
    if (info->UserStreamCount && !info->UserStreamArray) return false;
    std::set<std::uint32_t> types = {minidump::kLinuxProcStatusStream, minidump::kLinuxMapsStream};
    for (std::uint32_t i = 0; i < info->UserStreamCount; ++i) {
        const MINIDUMP_USER_STREAM& s = info->UserStreamArray[i];
        if (s.Type <= 0xFFFF || !types.insert(s.Type).second || (s.BufferSize && !s.Buffer)) return false;
    }
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t MiniDumpWriteDump(
    std::intptr_t, std::uint32_t processId, int file, MINIDUMP_TYPE,
    const MINIDUMP_EXCEPTION_INFORMATION* exceptionParam, const MINIDUMP_USER_STREAM_INFORMATION* userStreamParam,
    const MINIDUMP_CALLBACK_INFORMATION* callbackParam)
{
    const bool exceptionUsable =
        !exceptionParam || (exceptionParam->ClientPointers == 0 && exceptionParam->ExceptionPointers);
    if (processId == 0 || file < 0 || callbackParam || !exceptionUsable || !UserStreamsFit(userStreamParam)) {
        errno = EINVAL;
        return 0;
    }
    minidump::CrashInfo crash;
    if (exceptionParam) {
        crash.threadId = static_cast<pid_t>(exceptionParam->ThreadId);
        crash.signal = exceptionParam->ExceptionPointers->ExceptionRecord;
        crash.context = exceptionParam->ExceptionPointers->ContextRecord;
    }
    minidump::DumpBuffer dump;
    {
        minidump::TracedProcess process(static_cast<pid_t>(processId));
        if (!process.Attach()) return 0;
        dump = minidump::ComposeDump(process, exceptionParam ? &crash : nullptr, userStreamParam);
    }  // the process runs on while the file is written
    return dump.WriteTo(file) ? 1 : 0;
}
