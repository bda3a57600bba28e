/*
 * Holds the dumper logic both systems share: registration through the global crashDumper, naming
 * the dump file, asking the player, the failure texts and the launcher's note stream. The note
 * string is built once, and the user-stream records point into it, so UserStreams' result stays
 * valid while the dumper lives. The system-specific files supply InstallHandler, ShowMessage and
 * the writing itself, which call into these steps.
 */
#include "minidumper.h"

#include "crash_note.h"
#include "dump_files.h"

#ifdef _WIN32
#include <windows.h>

#include <dbghelp.h>
#endif


std::atomic<MiniDumper*> crashDumper{nullptr};

// The note and the records that point at it, made once per dumper.
struct MiniDumper::NoteStreams {
    std::string note;
    bool made = false;
    MINIDUMP_USER_STREAM stream{};
    MINIDUMP_USER_STREAM_INFORMATION information{};
};

MiniDumper::MiniDumper(bool silentMode) : silent(silentMode ? 1 : 0), streams_(std::make_unique<NoteStreams>())
{
    MiniDumper* none = nullptr;
    // Registers only when no dumper is registered yet and the handler installs; the
    // compare-exchange keeps a racing second dumper from replacing the first.
    if (crashDumper.load() == nullptr && InstallHandler()) crashDumper.compare_exchange_strong(none, this);
}

MiniDumper::MiniDumper(HandedOver crash) : silent(crash.silent ? 1 : 0), streams_(std::make_unique<NoteStreams>()) {}

MiniDumper::~MiniDumper()
{
    // A crash after this point finds no dumper and takes the default course.
    MiniDumper* self = this;
    // Clears the registration only if this dumper holds it, so destroying an unregistered dumper
    // leaves another's registration in place.
    crashDumper.compare_exchange_strong(self, nullptr);
}

void MiniDumper::PrepareDumpFilePath()
{
    // Recomputed on each call, so a retry after the chosen name was taken moves on to the next
    // unused sequence number for the same crash second.
    dumpFilePath = programDir + crash::UnusedDumpFileName(programDir, programFileName, crashTime);
}

void MiniDumper::MakeNote()
{
    if (streams_->made) return;
    streams_->made = true;
    streams_->note = crash::LauncherNote(programDir, programFileName);
}

const MINIDUMP_USER_STREAM_INFORMATION* MiniDumper::UserStreams()
{
    MakeNote();
    NoteStreams& s = *streams_;
    s.stream.Type = crash::kLauncherNoteStream;
    s.stream.BufferSize = static_cast<std::uint32_t>(s.note.size());
    s.stream.Buffer = s.note.data();
    s.information.UserStreamCount = 1;
    s.information.UserStreamArray = &s.stream;
    return &s.information;
}

std::wstring MiniDumper::ErrorDescription()
{
    return {};
}

bool MiniDumper::AskToSave()
{
    PrepareDumpFilePath();
    // Unless silent, the player is asked first; only a yes writes a file.
    if (silent) return true;
    return ShowMessage(L"There was an unexpected error:\n\n" + ErrorDescription() +
                           L"\nWould you like to save a diagnostic file?\n\nFilename: " + dumpFilePath,
                       true);
}

std::wstring MiniDumper::CreateFailure(long code) const
{
    return L"Failed to create dump file '" + dumpFilePath + L"' (error " + std::to_wstring(code) + L")";
}

std::wstring MiniDumper::SaveFailure(long code) const
{
    return L"Failed to save dump file to '" + dumpFilePath + L"' (error " + std::to_wstring(code) + L")";
}

void MiniDumper::Tell(const std::wstring& error) const
{
    // Silent mode shows nothing, failures included.
    if (!silent) ShowMessage(error, false);
}
