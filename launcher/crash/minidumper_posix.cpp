#include "minidumper.h"

#include "dump_files.h"
#include "fatal_signal_handler.h"

#include "platform/duilib/UIlib.h"
#include "platform/os/text_conv.h"
#include "platform/os/unique_fd.h"


#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

// A derived dumper may choose one path only: its attempts are bounded.
constexpr int kCreateAttempts = 100;

struct LibraryCloser {
    void operator()(void* library) const { dlclose(library); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

Library OpenLibrary(const std::string& name)
{
    return Library(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL));
}

}  // namespace

bool MiniDumper::InstallHandler()
{
    return crash::InstallFatalSignalHandler();
}

bool MiniDumper::ShowMessage(const std::wstring& text, bool question) const
{
    const int answer =
        DuiLib::MessageBox(nullptr, text.c_str(), L"Error", question ? MB_YESNO : MB_OK);
    return answer == IDYES;
}

void MiniDumper::WriteDump(pid_t process, pid_t thread, const std::wstring& executablePath)
{
    // The program directory and file name from the executable's path;
    // "DBGHELP.DLL" from that directory, else through the library search.
    Library library;
    programDir = executablePath;
    programFileName.clear();
    if (!executablePath.empty()) {
        const std::size_t slash = programDir.rfind(L'/');
        if (slash != std::wstring::npos) {
            programFileName = programDir.substr(slash + 1);
            programDir.resize(slash + 1);
        }
        library = OpenLibrary(os::NativePath(programDir + L"DBGHELP.DLL"));
    }
    if (!library) library = OpenLibrary("DBGHELP.DLL");

    if (!library) {
        Tell(L"DBGHELP.DLL not found");
        return;
    }
    auto writeDump = reinterpret_cast<MiniDumpWriteDumpFunction>(dlsym(library.get(), "MiniDumpWriteDump"));
    if (!writeDump) {
        // A module without the export is an older one.
        Tell(L"DBGHELP.DLL too old");
        return;
    }
    if (!AskToSave()) return;
    // Dumps hold process memory: only the player may read them. Only a new
    // file will do, never one reached through a link planted under the name
    // (the writer may run as root); a name taken after it was chosen gives
    // way to the next one.
    os::UniqueFd file;
    for (int attempt = 0; attempt < kCreateAttempts && !file; ++attempt) {
        if (attempt > 0) PrepareDumpFilePath();
        file = os::UniqueFd(
            ::open(os::NativePath(dumpFilePath).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file && errno != EEXIST) break;
    }
    const int openError = errno;
    if (!file) {
        Tell(CreateFailure(openError));
        return;
    }
    // The crashed thread's signal and registers go in as the exception.
    MINIDUMP_EXCEPTION_INFORMATION exception{static_cast<std::uint32_t>(thread), exceptionInfo, 0};
    bool written = writeDump(-1, static_cast<std::uint32_t>(process), file.Get(), MiniDumpNormal,
                             exceptionInfo ? &exception : nullptr, UserStreams(), nullptr) != 0;
    int code = errno;
    if (!file.Close() && written) {
        written = false;
        code = errno;
    }
    if (written) {
        crash::KeepNewestDumps(programDir, programFileName, crash::kDumpsKept);
        return;
    }
    // What was written of a failed dump is of no use to anyone.
    ::unlink(os::NativePath(dumpFilePath).c_str());
    Tell(SaveFailure(code));
}
