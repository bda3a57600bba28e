#include "minidumper.h"

#include "dump_files.h"
#include "platform/os/program_dir_system.h"

#include <windows.h>

#include <dbghelp.h>
#include <sddl.h>

#include <atomic>
#include <ctime>
#include <string>

namespace {

// A derived dumper may choose one path only: its attempts are bounded.
constexpr int kCreateAttempts = 100;
// The dump thread's stack: MiniDumpWriteDump, the message boxes and the
// naming of the file run on it.
constexpr SIZE_T kDumpThreadStack = 1024 * 1024;

using WriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                        PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

// Made at the first registration and kept for the life of the process, so
// that the filter of a crashed process loads, resolves and starts nothing.
struct Prepared {
    WriteDumpFunction writeDump = nullptr;
    const wchar_t* loadError = nullptr;  // why writeDump is null
    // Dump files hold process memory: only the player may read them.
    PSECURITY_DESCRIPTOR ownerOnly = nullptr;
    HANDLE crashRecorded = nullptr;  // manual-reset event
    HANDLE dumpThread = nullptr;
    DWORD dumpThreadId = 0;
    // Filled by the filter of the crashed thread before crashRecorded is set.
    MiniDumper* dumper = nullptr;
    DWORD crashedThread = 0;
};

Prepared* gPrepared = nullptr;
// The thread whose crash is being handled; 0 while none is.
std::atomic<DWORD> gHandlingThread{0};

// The system's copy: by its full path, never through a search that could
// find a planted one in the current directory.
HMODULE LoadSystemDbgHelp()
{
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    return LoadLibraryW((std::wstring(system, n) + L"\\DBGHELP.DLL").c_str());
}

DWORD WINAPI DumpThreadMain(void*);

// The unhandled-exception filter, on the crashed thread. It may run on the
// last page of an overflowed stack, with any lock of the process held: it
// only records the crash, wakes the dump thread and waits for it.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info)
{
    MiniDumper* dumper = crashDumper.load();
    if (!dumper || !gPrepared) return EXCEPTION_CONTINUE_SEARCH;
    const DWORD self = GetCurrentThreadId();
    DWORD handling = 0;
    if (!gHandlingThread.compare_exchange_strong(handling, self)) {
        // A fault of the handling thread itself, or of the dump thread while
        // it writes: the process ends now, dump or not.
        if (handling == self || self == gPrepared->dumpThreadId) TerminateProcess(GetCurrentProcess(), 0);
        // Another thread crashed meanwhile: the first crash ends the process.
        for (;;) Sleep(INFINITE);
    }
    dumper->RecordCrash(static_cast<std::int64_t>(std::time(nullptr)), info);
    gPrepared->dumper = dumper;
    gPrepared->crashedThread = self;
    SetEvent(gPrepared->crashRecorded);
    WaitForSingleObject(gPrepared->dumpThread, INFINITE);
    // The crash ends the process quietly, dump or not.
    TerminateProcess(GetCurrentProcess(), 0);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// The dump thread's work, with the dumper's own members at hand.
class CrashFilter {
public:
    static void WriteDump(MiniDumper& d, const Prepared& p)
    {
        if (!p.writeDump) {
            d.Tell(p.loadError);
            return;
        }
        if (!d.AskToSave()) return;
        // Only a new file will do, never one reached through a link planted
        // under the name; a name taken after it was chosen gives way to the
        // next one.
        SECURITY_ATTRIBUTES attributes{sizeof attributes, p.ownerOnly, FALSE};
        HANDLE file = INVALID_HANDLE_VALUE;
        DWORD openError = 0;
        for (int attempt = 0; attempt < kCreateAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
            if (attempt > 0) d.PrepareDumpFilePath();
            file = CreateFileW(d.dumpFilePath.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE,
                               p.ownerOnly ? &attributes : nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            openError = GetLastError();
            if (file == INVALID_HANDLE_VALUE && openError != ERROR_FILE_EXISTS && openError != ERROR_ALREADY_EXISTS)
                break;
        }
        if (file == INVALID_HANDLE_VALUE) {
            d.Tell(d.CreateFailure(static_cast<long>(openError)));
            return;
        }
        // The crashed thread and its exception, in this process's memory.
        MINIDUMP_EXCEPTION_INFORMATION exception{p.crashedThread, d.exceptionInfo, FALSE};
        bool written = p.writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                                   d.exceptionInfo ? &exception : nullptr,
                                   const_cast<MINIDUMP_USER_STREAM_INFORMATION*>(d.UserStreams()), nullptr) != FALSE;
        DWORD code = GetLastError();
        if (!CloseHandle(file) && written) {
            written = false;
            code = GetLastError();
        }
        if (written) {
            crash::KeepNewestDumps(d.programDir, d.programFileName, crash::kDumpsKept);
            return;
        }
        // What was written of a failed dump is of no use to anyone.
        DeleteFileW(d.dumpFilePath.c_str());
        d.Tell(d.SaveFailure(static_cast<long>(code)));
    }
};

namespace {

// Full access for the user the process runs as, nothing inherited; null
// when it cannot be made (the file then takes the directory's access).
PSECURITY_DESCRIPTOR UserOnlyDescriptor()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    const bool haveUser = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) != FALSE;
    CloseHandle(token);
    wchar_t* sid = nullptr;
    if (!haveUser || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) return nullptr;
    const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    return descriptor;
}

DWORD WINAPI DumpThreadMain(void*)
{
    WaitForSingleObject(gPrepared->crashRecorded, INFINITE);
    CrashFilter::WriteDump(*gPrepared->dumper, *gPrepared);
    return 0;
}

bool Prepare(Prepared& p, const std::wstring& programDir)
{
    // "DBGHELP.DLL" of the program directory first, else the system's.
    HMODULE library = programDir.empty() ? nullptr : LoadLibraryW((programDir + L"DBGHELP.DLL").c_str());
    if (!library) library = LoadSystemDbgHelp();
    if (!library) {
        p.loadError = L"DBGHELP.DLL not found";
    } else {
        p.writeDump = reinterpret_cast<WriteDumpFunction>(
            reinterpret_cast<void*>(GetProcAddress(library, "MiniDumpWriteDump")));
        // A module without the export is an older one.
        if (!p.writeDump) p.loadError = L"DBGHELP.DLL too old";
    }
    p.ownerOnly = UserOnlyDescriptor();
    p.crashRecorded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!p.crashRecorded) return false;
    // Started now, so that a crash needs no new thread; the dump is written
    // on its stack, which an overflow of the crashed thread leaves whole.
    p.dumpThread =
        CreateThread(nullptr, kDumpThreadStack, &DumpThreadMain, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                     &p.dumpThreadId);
    return p.dumpThread != nullptr;
}

}  // namespace

bool MiniDumper::InstallHandler()
{
    // The program directory (with its backslash) and file name from the
    // executable's path.
    programDir = os::ExecutablePathOfThisProcess();
    programFileName.clear();
    const std::size_t slash = programDir.rfind(L'\\');
    if (slash != std::wstring::npos) {
        programFileName = programDir.substr(slash + 1);
        programDir.resize(slash + 1);
    } else {
        programDir.clear();
    }
    // The note reads "version.ini": now, not in a crashed process.
    MakeNote();
    if (!gPrepared) {
        auto* prepared = new Prepared;
        if (!Prepare(*prepared, programDir)) {
            if (prepared->crashRecorded) CloseHandle(prepared->crashRecorded);
            delete prepared;
            return false;
        }
        gPrepared = prepared;
    }
    SetUnhandledExceptionFilter(&OnUnhandledException);
    return true;
}

bool MiniDumper::ShowMessage(const std::wstring& text, bool question) const
{
    // No owner and the system's default caption.
    return MessageBoxW(nullptr, text.c_str(), nullptr, question ? MB_YESNO : MB_OK) == IDYES;
}
