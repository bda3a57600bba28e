// MiniDumper: the launcher's crash handler. A fatal signal on any thread
// (the process's unhandled exception) starts a dump-writer process, which
// loads "DBGHELP.DLL" and writes a minidump of the crashed process into the
// program directory; then the crashed process ends with exit code 0.
//
// The work is split between the two processes: the fatal-signal handler in
// the crashed process (fatal_signal_handler.*) falls back to the previous
// handler when no dumper is registered, else records the crash and hands it
// over; the writer loads the module, names the file, asks (unless silent),
// writes the dump and reports failures (WriteDump) on a MiniDumper of its
// own; the crashed process ends itself once the writer is done.
#pragma once

#include "modules/dbghelp/minidump_api.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>

class MiniDumper {
public:
    // Registers this dumper as the process's crash handler unless one is
    // registered already.
    explicit MiniDumper(bool silent);
    // A dumper in the dump-writer process for the crash another process
    // handed over; it never registers.
    struct HandedOver {
        bool silent;
    };
    explicit MiniDumper(HandedOver crash);
    virtual ~MiniDumper();
    MiniDumper(const MiniDumper&) = delete;
    MiniDumper& operator=(const MiniDumper&) = delete;

    // From the fatal-signal handler: plain stores only, which are safe there.
    void RecordCrash(std::int64_t time, EXCEPTION_POINTERS* info) noexcept
    {
        exceptionInfo = info;
        crashTime = time;
    }
    bool Silent() const noexcept { return silent != 0; }

    // Writes the dump of the recorded crash of thread `thread` in process
    // `process`, whose executable is executablePath (empty when unknown):
    // loads "DBGHELP.DLL", names the file, asks unless silent, writes, and
    // tells of a failure unless silent.
    void WriteDump(pid_t process, pid_t thread, const std::wstring& executablePath);

protected:
    // Sets dumpFilePath: a new "<program>_YYYYMMDD-HHMMSS.dmp" in the
    // program directory for the crash time.
    virtual void PrepareDumpFilePath();
    // The streams added to the dump: the launcher's note (the program and
    // the installed versions from "version.ini" when it can be read).
    virtual const MINIDUMP_USER_STREAM_INFORMATION* UserStreams();
    // The description of the error in the question: empty.
    virtual std::wstring ErrorDescription();

    EXCEPTION_POINTERS* exceptionInfo = nullptr;
    std::int64_t crashTime = 0;  // seconds since 1970-01-01 UTC
    std::wstring dumpFilePath;
    std::wstring programDir;       // with the trailing separator
    std::wstring programFileName;  // the executable's name without directory
    std::int32_t silent = 0;

private:
    int ShowMessage(const std::wstring& text, unsigned type) const;

    std::string note_;
    MINIDUMP_USER_STREAM noteStream_{};
    MINIDUMP_USER_STREAM_INFORMATION userStreams_{};
};

// The registered dumper; null before registration and after it is destroyed.
extern std::atomic<MiniDumper*> crashDumper;
