#include "minidumper.h"

#include "crash_note.h"
#include "dump_files.h"
#include "fatal_signal_handler.h"

#include "platform/duilib/UIlib.h"
#include "platform/os/text_conv.h"
#include "platform/os/unique_fd.h"

#include <wx/string.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

std::atomic<MiniDumper*> crashDumper{nullptr};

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

MiniDumper::MiniDumper(bool silentMode)
{
    MiniDumper* none = nullptr;
    silent = silentMode ? 1 : 0;
    if (crashDumper.load() == nullptr && crash::InstallFatalSignalHandler())
        crashDumper.compare_exchange_strong(none, this);
}

MiniDumper::MiniDumper(HandedOver crash) : silent(crash.silent ? 1 : 0) {}

MiniDumper::~MiniDumper()
{
    // A crash after this point finds no dumper and takes the default course.
    MiniDumper* self = this;
    crashDumper.compare_exchange_strong(self, nullptr);
}

void MiniDumper::PrepareDumpFilePath()
{
    dumpFilePath = programDir + crash::UnusedDumpFileName(programDir, programFileName, crashTime);
}

const MINIDUMP_USER_STREAM_INFORMATION* MiniDumper::UserStreams()
{
    note_ = crash::LauncherNote(programDir, programFileName);
    noteStream_ = MINIDUMP_USER_STREAM{crash::kLauncherNoteStream, static_cast<std::uint32_t>(note_.size()), note_.data()};
    userStreams_ = MINIDUMP_USER_STREAM_INFORMATION{1, &noteStream_};
    return &userStreams_;
}

std::wstring MiniDumper::ErrorDescription()
{
    return {};
}

int MiniDumper::ShowMessage(const std::wstring& text, unsigned type) const
{
    return DuiLib::MessageBox(nullptr, text.c_str(), L"Error", type);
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

    wxString error;
    if (!library) {
        error = wxS("DBGHELP.DLL not found");
    } else if (auto writeDump = reinterpret_cast<MiniDumpWriteDumpFunction>(dlsym(library.get(), "MiniDumpWriteDump"));
               !writeDump) {
        // A module without the export is an older one.
        error = wxS("DBGHELP.DLL too old");
    } else {
        PrepareDumpFilePath();
        // Unless silent, the player is asked first; only a yes writes a file.
        if (!silent) {
            const wxString question = wxString::Format(
                wxS("There was an unexpected error:\n\n%s\nWould you like to save a diagnostic file?\n\nFilename: %s"),
                wxString(ErrorDescription()), wxString(dumpFilePath));
            if (ShowMessage(question.ToStdWstring(), MB_YESNO) != IDYES) return;
        }
        // Dumps hold process memory: only the player may read them. Only
        // a new file will do, never one reached through a link planted under
        // the name (the writer may run as root); a name taken after it was
        // chosen gives way to the next one.
        os::UniqueFd file;
        for (int attempt = 0; attempt < kCreateAttempts && !file; ++attempt) {
            if (attempt > 0) PrepareDumpFilePath();
            file = os::UniqueFd(::open(os::NativePath(dumpFilePath).c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!file && errno != EEXIST) break;
        }
        const int openError = errno;
        const std::string path = os::NativePath(dumpFilePath);
        if (!file) {
            error = wxString::Format(wxS("Failed to create dump file '%s' (error %d)"), wxString(dumpFilePath), openError);
        } else {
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
            ::unlink(path.c_str());
            error = wxString::Format(wxS("Failed to save dump file to '%s' (error %d)"), wxString(dumpFilePath), code);
        }
    }
    // Silent mode shows nothing, failures included.
    if (!silent) ShowMessage(error.ToStdWstring(), MB_OK);
}
