// Stand-ins of "DBGHELP.DLL" for the tests, one behaviour per build:
//   FAKE_DBGHELP_RECORDS    writes what it was called with as text and succeeds
//   FAKE_DBGHELP_FAILS      writes a few bytes and fails with ENOSPC
//   FAKE_DBGHELP_NO_EXPORT  has no MiniDumpWriteDump at all
#include "modules/dbghelp/minidump_api.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#if defined(FAKE_DBGHELP_NO_EXPORT)

extern "C" __attribute__((visibility("default"))) int DumpNothing()
{
    return 0;
}

#else

namespace {

bool WriteText(int fd, const std::string& text)
{
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t MiniDumpWriteDump(
    std::intptr_t process, std::uint32_t processId, int file, MINIDUMP_TYPE dumpType,
    const MINIDUMP_EXCEPTION_INFORMATION* exception, const MINIDUMP_USER_STREAM_INFORMATION* userStreams,
    const MINIDUMP_CALLBACK_INFORMATION* callback)
{
#if defined(FAKE_DBGHELP_FAILS)
    WriteText(file, "partial");
    errno = ENOSPC;
    return 0;
#else
    std::string text = "fake DBGHELP.DLL\n";
    text += "process=" + std::to_string(process) + " " + std::to_string(processId) + "\n";
    text += "type=" + std::to_string(dumpType) + " callback=" + (callback ? "set" : "null") + "\n";
    if (exception) {
        text += "thread=" + std::to_string(exception->ThreadId) + "\n";
        text += "client pointers=" + std::to_string(exception->ClientPointers) + "\n";
        text += "signal=" + std::to_string(exception->ExceptionPointers->ExceptionRecord->si_signo) + "\n";
    }
    for (std::uint32_t i = 0; userStreams && i < userStreams->UserStreamCount; ++i) {
        const MINIDUMP_USER_STREAM& s = userStreams->UserStreamArray[i];
        text += "stream " + std::to_string(s.Type) + ":\n" +
                std::string(static_cast<const char*>(s.Buffer), s.BufferSize);
    }
    return WriteText(file, text) ? 1 : 0;
#endif
}

#endif
