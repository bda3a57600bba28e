// The installation operations as members of the launcher record: the run
// log as their record sink, the update panel as their progress display.
#include "launcher/launcher.h"
#include "launcher/runlog.h"
#include "launcher/ui/update_wnd.h"
#include "launcher/update/file_size.h"
#include "launcher/update/pack_merge.h"
#include "launcher/update/package_walk.h"
#include "launcher/update/fs_path.h"

#include <filesystem>

namespace {

// Records reach run.log only while the launcher has it open.
class RunLogSink : public InstallLog {
public:
    explicit RunLogSink(const LauncherFrameWnd* frame) : frame_(frame) {}
    void Error(const wxString& text) override
    {
        if (frame_ && frame_->runLog) RUNLOG_ERROR(text);
    }
    void Message(const wxString& text) override
    {
        if (frame_ && frame_->runLog) RUNLOG_MESSAGE(text);
    }

private:
    const LauncherFrameWnd* frame_;
};

}  // namespace

std::uint32_t LauncherFrameWnd::GetFileSize(const wxString& path)
{
    RunLogSink log(mainFrame.load());
    return pack::FileSize(path, &log);
}

bool LauncherFrameWnd::MergeDataFiles(const wxString& packageIndexPath, const wxString& installedIndexPath)
{
    RunLogSink log(this);
    return pack::MergeDataFiles(packageIndexPath, installedIndexPath, &log);
}

bool LauncherFrameWnd::FileTranvers(wxString srcDir, wxString rootDir, bool plainIndexCopy)
{
    RunLogSink log(this);
    const install::InstallTarget target{
        instanceDir,
        installedBytes,
        totalInstallBytes,
        [this](float percentage) {
            if (updateWnd) updateWnd->SetProgress(percentage);
        },
        [this] { RemoveProtectionService(); },
        &log,
    };
    return install::WalkPackage(target, srcDir, rootDir, plainIndexCopy);
}

bool LauncherFrameWnd::RecoverInterruptedInstall()
{
    return true;
}

bool LauncherFrameWnd::BeginPackageInstall(const wxString& unpackDir)
{
    std::error_code ec;
    std::uint64_t total = 0;
    for (std::filesystem::recursive_directory_iterator it(install::FsPath(unpackDir), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file(ec)) total += it->file_size(ec);
    }
    if (ec) return false;
    totalInstallBytes = static_cast<std::uint32_t>(total);
    installedBytes = 0;
    return true;
}
