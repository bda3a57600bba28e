// The installation operations as members of the launcher record: the run
// log as their record sink, the update panel as their progress display,
// "version.ini" as the version the installation journal refers to.
#include "launcher/config/version_record.h"
#include "launcher/launcher.h"
#include "launcher/runlog.h"
#include "launcher/ui/update_wnd.h"
#include "launcher/update/file_size.h"
#include "launcher/update/fs_path.h"
#include "launcher/update/install_recovery.h"
#include "launcher/update/pack_merge.h"
#include "launcher/update/package_walk.h"
#include "launcher/update/self_update_recovery.h"
#include "launcher/update/tree_bytes.h"
#include "platform/os/replace_file.h"

#include <filesystem>
#include <unistd.h>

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
    void Warning(const wxString& text)
    {
        if (frame_ && frame_->runLog) RUNLOG_WARNING(text);
    }

private:
    const LauncherFrameWnd* frame_;
};

std::string CurrentVersion() { return VersionRecord::Instance().GetVersion().utf8_string(); }

bool RecoverSelfUpdate(const os::TreeRoot& root, RunLogSink& log)
{
    switch (install::RecoverSelfUpdate(root)) {
    case install::SelfUpdateState::kNothing: return true;
    case install::SelfUpdateState::kCompleted:
        log.Warning(LOCATED_TEXT("%s(%d): the interrupted launcher update was completed"));
        return true;
    case install::SelfUpdateState::kBusy:
        log.Error(LOCATED_TEXT("%s(%d): launcherupdate.exe is still installing into %s", wxString::FromUTF8(root.Path())));
        return false;
    case install::SelfUpdateState::kFailed: break;
    }
    log.Error(LOCATED_TEXT("%s(%d): cannot recover the interrupted launcher update in %s", wxString::FromUTF8(root.Path())));
    return false;
}

bool RecoverPackageInstall(const os::TreeRoot& root, RunLogSink& log)
{
    // A version save cut short leaves its temporary file behind.
    ::unlinkat(root.Fd(), ("version.ini" + os::ReplaceOptions().tempSuffix).c_str(), 0);
    const install::RecoveryReport report =
        install::RecoverInstall(root, CurrentVersion(), [](const std::string& version) {
            VersionRecord::Instance().SetVersion(wxString::FromUTF8(version));
            return VersionRecord::Instance().Save();
        });
    const wxString journal = wxString::FromUTF8(root.Path() + install::kJournalName);
    if (report.damaged) {
        log.Warning(LOCATED_TEXT("%s(%d): %s ends in a damaged record; the records before it were used", journal));
    }
    for (const std::string& name : report.leftAlone) {
        log.Warning(LOCATED_TEXT("%s(%d): %s changed after the interrupted installation; it was left as it is",
                                 wxString::FromUTF8(name)));
    }
    for (const std::string& failure : report.failures) {
        log.Error(LOCATED_TEXT("%s(%d): cannot undo the interrupted installation: %s", wxString::FromUTF8(failure)));
    }
    switch (report.outcome) {
    case install::RecoveryOutcome::kNothing:
    case install::RecoveryOutcome::kCommitted: return true;
    case install::RecoveryOutcome::kRolledBack:
        log.Warning(LOCATED_TEXT("%s(%d): the interrupted installation of version %s was undone",
                                 wxString::FromUTF8(report.startVersion)));
        return true;
    case install::RecoveryOutcome::kDiscarded:
        log.Warning(LOCATED_TEXT("%s(%d): %s held no usable record; it was removed and nothing was changed", journal));
        return true;
    case install::RecoveryOutcome::kBusy:
        log.Error(LOCATED_TEXT("%s(%d): another process is installing into %s", wxString::FromUTF8(root.Path())));
        return false;
    case install::RecoveryOutcome::kFailed: break;
    }
    log.Error(LOCATED_TEXT("%s(%d): cannot recover the interrupted installation; %s stays for the next start", journal));
    return false;
}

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
        installProgressShift,
    };
    return install::InstallPackage(target, srcDir, rootDir, plainIndexCopy, CurrentVersion());
}

bool LauncherFrameWnd::RecoverInterruptedInstall()
{
    RunLogSink log(this);
    os::TreeRoot root;
    if (!root.Open(install::FsPath(instanceDir).native())) {
        log.Error(LOCATED_TEXT("%s(%d): cannot open the program directory %s", instanceDir));
        return false;
    }
    const bool package = RecoverPackageInstall(root, log);
    return RecoverSelfUpdate(root, log) && package;
}

bool LauncherFrameWnd::BeginPackageInstall(const wxString& unpackDir)
{
    std::uint64_t total = 0;
    if (!install::TreeBytes(unpackDir, total)) return false;
    installProgressShift = install::ProgressShiftFor(total);
    totalInstallBytes = static_cast<std::uint32_t>(total >> installProgressShift);
    installedBytes = 0;
    return true;
}
