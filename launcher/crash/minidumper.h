// MiniDumper: the launcher's crash handler. An unhandled exception on any
// thread writes a minidump with "DBGHELP.DLL" into the program directory and
// ends the process with exit code 0.
//
// On Linux the unhandled exception is a fatal signal, and the work is split
// between two processes: the fatal-signal handler in the crashed process
// (fatal_signal_handler.h) falls back to the previous handler when no
// dumper is registered, else records the crash and hands it over to a
// dump-writer process, which loads the module, names the file, asks (unless
// silent), writes the dump and reports failures (WriteDump) on a MiniDumper
// of its own; the crashed process ends itself once the writer is done.
//
// On Windows the process's unhandled-exception filter hands the crash to a
// dump thread the dumper started at registration, which writes the dump of
// its own process with the `MiniDumpWriteDump` resolved at registration
// (minidumper_win.cpp).
#pragma once

#ifdef _WIN32
// The system's records (<windows.h>, <dbghelp.h>), named only.
typedef struct _EXCEPTION_POINTERS EXCEPTION_POINTERS;
typedef struct _MINIDUMP_USER_STREAM_INFORMATION MINIDUMP_USER_STREAM_INFORMATION;
#else
#include "modules/dbghelp/minidump_api.h"

#include <sys/types.h>
#endif

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class MiniDumper {
public:
    // Registers this dumper as the process's crash handler unless one is
    // registered already.
    explicit MiniDumper(bool silent);
    // A dumper that never registers: the dump-writer process's for the crash
    // another process handed over, or a test's.
    struct HandedOver {
        bool silent;
    };
    explicit MiniDumper(HandedOver crash);
    virtual ~MiniDumper();
    MiniDumper(const MiniDumper&) = delete;
    MiniDumper& operator=(const MiniDumper&) = delete;

    // From the crash handler: plain stores only, which are safe there.
    void RecordCrash(std::int64_t time, EXCEPTION_POINTERS* info) noexcept
    {
        exceptionInfo = info;
        crashTime = time;
    }
    bool Silent() const noexcept { return silent != 0; }

#ifndef _WIN32
    // Writes the dump of the recorded crash of thread `thread` in process
    // `process`, whose executable is executablePath (empty when unknown):
    // loads "DBGHELP.DLL", names the file, asks unless silent, writes, and
    // tells of a failure unless silent.
    void WriteDump(pid_t process, pid_t thread, const std::wstring& executablePath);
#endif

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
    struct NoteStreams;
    friend class CrashFilter;

    // Registers the system's crash handler for this dumper; false when it
    // cannot be set up.
    bool InstallHandler();
    // Steps shared by both systems around the writing itself. AskToSave
    // prepares the path and, unless silent, asks the player: true to write.
    bool AskToSave();
    // The texts of the two failures to write, with the system's error code.
    std::wstring CreateFailure(long code) const;
    std::wstring SaveFailure(long code) const;
    // Shows a failure unless silent.
    void Tell(const std::wstring& error) const;
    // A message box with no owner: a question with Yes and No (true for
    // Yes), or a message with OK.
    bool ShowMessage(const std::wstring& text, bool question) const;
    // The launcher's note, made on first use; the Windows handler makes it
    // at registration, so that a crash reads no file.
    void MakeNote();

    std::unique_ptr<NoteStreams> streams_;
};

// The registered dumper; null before registration and after it is destroyed.
extern std::atomic<MiniDumper*> crashDumper;
