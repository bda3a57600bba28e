/*
 * Implements the launcher's side of the harness. The constructor fills the installation directory,
 * sends wxWidgets logging into a CaptureLog, loads the module and hooks OnEvent and OnProgress
 * into the LivePatch it returns. OnEvent gets the holder back as its context and appends one
 * RecordedEvent per call. OnProgress gets no context, so RunUpdate points the thread-local
 * gRunning at the holder for the length of the call. Summary and ClearRecords then read and reset
 * what was recorded between calls.
 */
#include "module_harness.h"

#include "modules/liveupdate/sha256.h"
#include "platform/os/loadable_module.h"
#include "platform/os/text_conv.h"

#include <wx/init.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace testutil {
namespace {

// The progress function gets no context of its own; the harness that is
// running an update sets this.
thread_local LiveUpdateHolder* gRunning = nullptr;

std::string NameOf(const wchar_t* file)
{
    std::string path = os::ToUtf8(file);
    // Keeps the part after the last '/'. With no '/', rfind gives npos, and npos + 1 wraps to 0,
    // so the whole path is kept.
    return path.substr(path.rfind('/') + 1);
}

// A ".upd" package other than the launcher's ("launcher-*.upd" in the
// tests' repositories).
bool IsGameUpd(const std::string& name)
{
    // The length check keeps the compare offset in range. For example "step-1.0.3.upd" matches,
    // while "launcher-2.upd" (prefix found at 0) and "full-1.0.3.tre" do not.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".upd") == 0 && name.rfind("launcher", 0) != 0;
}

// A file with finished set is Ready and a file without it is Progress. No file with finished is
// Complete. No file without finished is a version step, whose version is read back from the patch
// at that moment.
void OnEvent(const wchar_t* file, std::int32_t done, std::int32_t total, bool finished, LiveUpdateHolder* context,
             bool forLVersion, bool serviceFilesOnly)
{
    if (!context) return;
    RecordedEvent e{};
    e.done = done;
    e.total = total;
    e.serviceFilesOnly = serviceFilesOnly;
    // Compares against the thread that RunUpdate stores in the holder before it calls the module.
    e.onCallingThread = std::this_thread::get_id() == context->callingThread;
    if (file) {
        e.file = NameOf(file);
        e.kind = finished ? EventKind::Ready : EventKind::Progress;
        if (finished) {
            const std::string path = os::ToUtf8(file);
            unsigned long long size = 0;
            // Hashes the file while it still exists, since for a game ".upd" package its directory
            // is removed just below.
            liveupdate::Sha256FileHex(path, e.fileSha256, size);
            e.fileSize = size;
            // Like the launcher after installing a game package: its
            // download directory goes.
            if (IsGameUpd(e.file)) std::filesystem::remove_all(path.substr(0, path.rfind('/')));
        }
    } else if (finished) {
        e.kind = EventKind::Complete;
    } else {
        e.kind = forLVersion ? EventKind::LVersionStep : EventKind::VersionStep;
        e.version = os::ToUtf8(forLVersion ? context->patch->GetServerLVersion() : context->patch->GetInstalledVersion());
    }
    context->events.push_back(e);
}

int OnProgress(void*, double dlTotal, double dlNow, double ulTotal, double ulNow)
{
    // Outside RunUpdate, or on another thread, gRunning is null and the call is neither recorded
    // nor stopped.
    if (!gRunning) return 0;
    gRunning->progress.push_back({dlTotal, dlNow, ulTotal, ulNow});
    const int stopFrom = gRunning->stopFromProgressCall;
    // The check follows push_back. With stopFromProgressCall at 2, calls 0 and 1 answer 0, and the
    // third call (size 3) answers 1. With -1 the answer is always 0.
    return stopFrom >= 0 && gRunning->progress.size() > static_cast<std::size_t>(stopFrom) ? 1 : 0;
}

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override { wxInitialize(); }
    void TearDown() override { wxUninitialize(); }
};
// Registering during static initialisation makes gtest call wxInitialize before the first test and
// wxUninitialize after the last.
const auto* const kWxEnvironment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace

#ifdef _WIN32
// What the launcher exports on Windows for the module's log records (the
// module carries its own wxWidgets there): they join this process's log.
extern "C" __declspec(dllexport) void LauncherLog(bool error, const char* text)
{
    if (error) {
        wxLogError(wxS("%s"), wxString::FromUTF8(text));
    } else {
        wxLogWarning(wxS("%s"), wxString::FromUTF8(text));
    }
}
#endif

void CaptureLog::DoLogTextAtLevel(wxLogLevel level, const wxString& msg)
{
    // Every level other than error gets the "warning: " prefix, and each record ends in a newline.
    text += (level == wxLOG_Error ? "error: " : "warning: ") + std::string(msg.utf8_str()) + "\n";
}

ModuleUnderTest::ModuleUnderTest(const std::string& gameDir, const InstallationOptions& options) : gameDir_(gameDir)
{
    namespace fs = std::filesystem;
    fs::copy_file(LAUNCHER_PROGRAM_DIR "LiveUpdate.dll", gameDir_ + "LiveUpdate.dll",
                  fs::copy_options::overwrite_existing);
    // An empty key leaves no "liveupdate.pub" at all, while "liveupdate.ini" is always written,
    // even when empty.
    if (!options.publicKey.empty()) std::ofstream(gameDir_ + "liveupdate.pub") << options.publicKey;
    std::ofstream(gameDir_ + "liveupdate.ini") << options.transferSettings;
    if (options.protectionFiles) {
        std::ofstream(gameDir_ + "reRare.dll") << "dll";
        std::ofstream(gameDir_ + "reRare.exe") << "exe";
    }
    // The log is redirected before the module loads, so records written while it loads are
    // captured. The destructor restores the previous target.
    previousLog_ = wxLog::SetActiveTarget(&log_);
    std::string error;
    library_ = os::LoadModule(os::FromUtf8(gameDir_), L"LiveUpdate.dll", error);
    if (!library_) {
        ADD_FAILURE() << "cannot load " << gameDir_ << "LiveUpdate.dll: " << error;
        return;
    }
    // A missing export or a null result leaves patch_ null, so loaded() reports false.
    auto get = reinterpret_cast<GetLivePatchFn>(os::FindModuleSymbol(library_, "GetLivePatch"));
    patch_ = get ? get() : nullptr;
    if (!patch_) return;
    // The holder and the patch point at each other, and OnEvent reads versions through
    // context->patch.
    holder_.patch = patch_;
    patch_->holder = &holder_;
    patch_->owner = this;
    patch_->onEvent = OnEvent;
    patch_->onProgress = OnProgress;
}

ModuleUnderTest::~ModuleUnderTest()
{
    // Releases the patch before unloading the library that holds its code.
    if (patch_) patch_->Release();
    os::UnloadModule(library_);
    wxLog::SetActiveTarget(previousLog_);
}

bool ModuleUnderTest::Connect(const std::string& url, const std::string& localVersion, const std::string& cdnUrl)
{
    return patch_->Connect(os::FromUtf8(url).c_str(), os::FromUtf8(localVersion).c_str(), os::FromUtf8(cdnUrl));
}

bool ModuleUnderTest::RunUpdate(const std::string& version, const std::string& lVersion)
{
    std::wstring v = os::FromUtf8(version), l = os::FromUtf8(lVersion);
    // Because gRunning is thread_local, progress calls are recorded only on this thread and only
    // until the call returns.
    holder_.callingThread = std::this_thread::get_id();
    gRunning = &holder_;
    bool ok = patch_->RunUpdate(v, l);
    gRunning = nullptr;
    return ok;
}

std::vector<std::string> ModuleUnderTest::Summary() const
{
    std::vector<std::string> out;
    for (const RecordedEvent& e : holder_.events) {
        std::string line;
        switch (e.kind) {
        case EventKind::Progress: line = "progress " + e.file; break;
        case EventKind::Ready: line = (e.serviceFilesOnly ? "ready-service " : "ready ") + e.file; break;
        case EventKind::VersionStep: line = "version " + e.version; break;
        case EventKind::LVersionStep: line = "lversion " + e.version; break;
        case EventKind::Complete: line = "complete"; break;
        }
        // Only repeated progress lines collapse. For example progress a, progress a, ready a,
        // progress b gives "progress a", "ready a", "progress b".
        if (out.empty() || out.back() != line || e.kind != EventKind::Progress) out.push_back(line);
    }
    return out;
}

void ModuleUnderTest::ClearRecords()
{
    // Keeps stopFromProgressCall, so a stop set earlier still applies to the next RunUpdate.
    holder_.events.clear();
    holder_.progress.clear();
    log_.text.clear();
}

}  // namespace testutil
