// The installation operations as members of the launcher record: the run
// log as their record sink, the update panel as their progress display,
// "version.ini" as the version the installation journal refers to.
#include "launcher/config/version_record.h"
#include "launcher/launcher.h"
#include "launcher/runlog.h"
#include "launcher/ui/update_wnd.h"
#include "launcher/update/driver_actions.h"
#include "launcher/install/file_size.h"
#include "launcher/install/fs_path.h"
#include "launcher/install/install_recovery.h"
#include "launcher/install/install_state.h"
#include "launcher/install/pack_merge.h"
#include "launcher/install/package_walk.h"
#include "launcher/update/self_update_recovery.h"
#include "launcher/install/space_check.h"
#include "launcher/install/tree_bytes.h"
#include "launcher/update/update_status.h"
#include "launcher/install/zip_extract.h"
#include "platform/os/replace_file.h"

#include <filesystem>

namespace {

// Records reach run.log only while the launcher has it open.
class RunLogSink : public InstallLog {
public:
    // The frame pointer may be null; every record is then dropped, as it is while the frame has no
    // run log open. Only the pointer is kept, so the frame must outlive the sink.
    explicit RunLogSink(const LauncherFrameWnd* frame) : frame_(frame) {}
    void Error(const wxString& text) override
    {
        if (frame_ && frame_->runLog) RUNLOG_ERROR(text);
    }
    void Message(const wxString& text) override
    {
        if (frame_ && frame_->runLog) RUNLOG_MESSAGE(text);
    }
    void Warning(const wxString& text) override
    {
        if (frame_ && frame_->runLog) RUNLOG_WARNING(text);
    }

private:
    const LauncherFrameWnd* frame_;
};

// Yields the Version the version record holds now, in UTF-8, for the install code that takes the
// Version "version.ini" currently names.
std::string CurrentVersion() { return VersionRecord::Instance().GetVersion().utf8_string(); }

// Turns the self-update recovery state into one log record and a verdict. No interrupted
// self-update, or one just completed, lets the start go on (true). A self-update still running, or
// one that could not be recovered, yields false. kFailed breaks out so that it shares the final
// error with any value the switch does not name.
bool RecoverSelfUpdate(const os::TreeRoot& root, RunLogSink& log)
{
    switch (install::RecoverSelfUpdate(root)) {
    case install::SelfUpdateState::kNothing: return true;
    case install::SelfUpdateState::kCompleted:
        log.Warning(LOCATED_TEXT("%s(%d): the interrupted launcher update was completed"));
        return true;
    case install::SelfUpdateState::kBusy:
        log.Error(LOCATED_TEXT("%s(%d): launcherupdate.exe is still installing into %s", install::FromFsPath(root.Path())));
        return false;
    case install::SelfUpdateState::kFailed: break;
    }
    log.Error(LOCATED_TEXT("%s(%d): cannot recover the interrupted launcher update in %s", install::FromFsPath(root.Path())));
    return false;
}

// Recovers the package installation journal and logs the result. The damage flag, each skipped
// file and each undo failure are logged first, whatever the outcome, and then one record for the
// outcome itself. The result is true for every outcome except kBusy, kFailed and unnamed values,
// so true means the start may go on with whatever Version the recovery left recorded.
bool RecoverPackageInstall(const os::TreeRoot& root, RunLogSink& log)
{
    // A version save cut short leaves its temporary file behind.
    root.Dir().RemoveFile("version.ini" + os::ReplaceOptions().tempSuffix);
    // The callback writes the start Version back into the version record. Its Save result decides
    // whether the journal may be removed, so a failed save keeps the journal for the next start.
    const install::RecoveryReport report =
        install::RecoverInstall(root, CurrentVersion(), [](const std::string& version) {
            VersionRecord::Instance().SetVersion(wxString::FromUTF8(version));
            return VersionRecord::Instance().Save();
        });
    // The journal's full path, used only in the messages below.
    const wxString journal = install::FromFsPath(root.Path()) + install::kJournalName;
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
    case install::RecoveryOutcome::kRolledForward:
        log.Warning(LOCATED_TEXT("%s(%d): the installation of version %s was complete; its version was saved",
                                 wxString::FromUTF8(report.reachedVersion)));
        return true;
    case install::RecoveryOutcome::kRolledBack:
        log.Warning(LOCATED_TEXT("%s(%d): the interrupted installation of version %s was undone",
                                 wxString::FromUTF8(report.startVersion)));
        return true;
    case install::RecoveryOutcome::kIncomplete:
        log.Warning(LOCATED_TEXT("%s(%d): the interrupted installation over version %s is to be completed",
                                 wxString::FromUTF8(report.startVersion)));
        return true;
    case install::RecoveryOutcome::kDiscarded:
        log.Warning(LOCATED_TEXT("%s(%d): %s held no usable record; it was removed and nothing was changed", journal));
        return true;
    case install::RecoveryOutcome::kBusy:
        log.Error(LOCATED_TEXT("%s(%d): another process is installing into %s", install::FromFsPath(root.Path())));
        return false;
    case install::RecoveryOutcome::kFailed: break;
    }
    log.Error(LOCATED_TEXT("%s(%d): cannot recover the interrupted installation; %s stays for the next start", journal));
    return false;
}

// An installation left incomplete whose package is kept is completed from
// it: extracted afresh (each entry's checksum is checked again) and
// installed over what the undo left, which gives exactly the package's
// result; then its Version is saved. A lack of space leaves everything for
// the next start; a kept package that cannot be extracted leaves only a
// full package to complete the installation.
void CompleteFromKeptPackage(LauncherFrameWnd& frame, const os::TreeRoot& root, RunLogSink& log)
{
    install::PackageRecord mark;
    // Without an incomplete mark there is nothing to complete and nothing is logged.
    if (!install::ReadIncompleteMark(root, mark)) return;
    // An empty Version in the mark, which the extraction failure below writes, or a missing kept
    // package leaves the full package from the update as the only way to finish.
    if (mark.version.empty() || !install::HasKeptPackage(root)) {
        log.Error(LOCATED_TEXT("%s(%d): the installation in %s is incomplete; the update brings the full package",
                               frame.instanceDir));
        return;
    }
    frame.ShowUpdateStatus(update::CompletingText());
    const wxString archive = frame.instanceDir + install::kKeptPackageName;
    const wxString unpackDir = frame.instanceDir + wxS("temp/") + install::kKeptPackageName;
    install::SpaceNeed need;
    // HasRoom passes when the space could not be measured. Only a measured shortage stops here,
    // and it leaves the mark and the kept package for the next start.
    if (!frame.HasRoom(install::SpaceToUnpack(archive, need), need, frame.instanceDir)) return;
    // Removes what an earlier extraction left in temp so that stale files cannot mix into this
    // one. If temp cannot be opened, nothing is removed.
    if (const os::Directory temp = root.OpenDirectory("temp")) os::RemoveTree(temp, install::kKeptPackageName);
    const unpack::ExtractResult extracted =
        unpack::ExtractArchive(install::FsPath(archive).native(), install::FsPath(unpackDir).native(), {});
    // A refused entry counts as a failure even when the extraction as a whole succeeded. The kept
    // package is dropped and the mark emptied, so the next start takes the full-package branch
    // above.
    if (!extracted.Succeeded() || !extracted.refused.empty()) {
        log.Error(LOCATED_TEXT("%s(%d): %s cannot be extracted (%s); the update brings the full package", archive,
                               wxString::FromUTF8(extracted.failure)));
        install::RemoveKeptPackage(root);
        install::MarkIncomplete(root, install::PackageRecord{});
        return;
    }
    // The second check measures installing the unpacked tree, using the flags the mark recorded.
    if (!frame.HasRoom(install::SpaceToInstall(unpackDir, frame.instanceDir, mark.fullPackage, mark.plainIndexCopy, need),
                 need, frame.instanceDir)) {
        return;
    }
    // BeginPackageInstall stores this description, and FileTranvers takes it up because its
    // unpackDir equals the rootDir passed to it. That is how the Version and completesIncomplete
    // reach InstallPackage.
    install::PackageToInstall package;
    package.unpackDir = unpackDir;
    package.plainIndexCopy = mark.plainIndexCopy;
    package.fullPackage = mark.fullPackage;
    package.version = mark.version;
    package.completesIncomplete = true;
    // A game client running from the installation keeps its files.
    if (!update::CurrentDriverActions().endGameClient() || !frame.BeginPackageInstall(package) ||
        !frame.FileTranvers(unpackDir, unpackDir, mark.plainIndexCopy)) {
        log.Error(LOCATED_TEXT("%s(%d): cannot complete the interrupted installation of version %s; it is tried "
                               "again at the next start",
                               wxString::FromUTF8(mark.version)));
        frame.ShowUpdateStatus(update::InstallFailedText());
        return;
    }
    // The Version is saved only after the files are installed. KeepInstalledPackages then commits
    // the journal and recomputes installIncomplete. If either step fails, the status line is left
    // as it was.
    VersionRecord::Instance().SetVersion(wxString::FromUTF8(mark.version));
    if (!VersionRecord::Instance().Save() || !frame.KeepInstalledPackages()) {
        log.Error(LOCATED_TEXT("%s(%d): cannot save %s", VersionRecord::Instance().GetFilePath()));
        return;
    }
    // An empty text clears the status line.
    frame.ShowUpdateStatus(wxString());
    log.Warning(LOCATED_TEXT("%s(%d): the interrupted installation of version %s was completed",
                             wxString::FromUTF8(mark.version)));
}

// After a package failed half-way: undone at once, so that a failure that
// wrote nothing the undo cannot revert leaves the old version to play; true
// when the installation is not whole (the next start completes it from the
// kept package).
bool UndoFailedInstall(const wxString& programDir, RunLogSink& log)
{
    os::TreeRoot root;
    // When the directory cannot be opened, the installation is treated as not whole.
    if (!root.Open(install::FsPath(programDir).native())) return true;
    // Only the undo failures are logged here. The outcome itself is read back from the tree
    // through InstallationUnfinished.
    const install::RecoveryReport report = install::RecoverInstall(root, CurrentVersion(), [](const std::string& version) {
        VersionRecord::Instance().SetVersion(wxString::FromUTF8(version));
        return VersionRecord::Instance().Save();
    });
    for (const std::string& failure : report.failures) {
        log.Error(LOCATED_TEXT("%s(%d): cannot undo the failed installation: %s", wxString::FromUTF8(failure)));
    }
    return install::InstallationUnfinished(root);
}

}  // namespace

std::uint32_t LauncherFrameWnd::GetFileSize(const wxString& path)
{
    // Records go to whichever frame mainFrame holds; when it holds none, they are dropped.
    RunLogSink log(mainFrame.load());
    return pack::FileSize(path, &log);
}

bool LauncherFrameWnd::MergeDataFiles(const wxString& packageIndexPath, const wxString& installedIndexPath)
{
    RunLogSink log(this);
    return pack::MergeDataFiles(packageIndexPath, installedIndexPath, &log);
}

// The target hands InstallPackage the frame's progress counters, which BeginPackageInstall
// prepared. Progress goes to the update panel only while that panel exists, and the second
// callback calls RemoveProtectionService.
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
    // What BeginPackageInstall kept of this package; any other tree is
    // installed as it is.
    install::PackageToInstall package = installing_.unpackDir == rootDir ? installing_ : install::PackageToInstall{};
    installing_ = install::PackageToInstall{};
    package.unpackDir = rootDir;
    package.plainIndexCopy = plainIndexCopy;
    const bool installed = install::InstallPackage(target, package, CurrentVersion());
    // A failed install is undone at once. installIncomplete is set only when the undo leaves the
    // installation unfinished, and it is never cleared here.
    if (!installed && UndoFailedInstall(instanceDir, log)) installIncomplete = true;
    return installed;
}

bool LauncherFrameWnd::RecoverInterruptedInstall()
{
    RunLogSink log(this);
    os::TreeRoot root;
    if (!root.Open(install::FsPath(instanceDir).native())) {
        log.Error(LOCATED_TEXT("%s(%d): cannot open the program directory %s", instanceDir));
        return false;
    }
    // Completion from the kept package is tried only when the package recovery succeeded. The
    // flags below are then read from the tree as both steps left it.
    const bool package = RecoverPackageInstall(root, log);
    if (package) CompleteFromKeptPackage(*this, root, log);
    installIncomplete = install::InstallationUnfinished(root);
    // This is true only while the installation is unfinished and its kept package still exists.
    // LinkUpdate then stops without offering the update.
    waitsForKeptPackage_ = installIncomplete && install::HasKeptPackage(root);
    // RecoverSelfUpdate is evaluated first, so it runs even when the package recovery failed. The
    // result is true only if both succeeded.
    return RecoverSelfUpdate(root, log) && package;
}

bool LauncherFrameWnd::BeginPackageInstall(const install::PackageToInstall& package)
{
    std::uint64_t total = 0;
    // When the tree cannot be measured, nothing about the frame changes.
    if (!install::TreeBytes(package.unpackDir, total)) return false;
    installProgressShift = install::ProgressShiftFor(total);
    // Shifting keeps the total within 32 bits. For example, with a shift of 2, a total of
    // 10,000,000,000 bytes is held as 2,500,000,000.
    totalInstallBytes = static_cast<std::uint32_t>(total >> installProgressShift);
    installedBytes = 0;
    installing_ = package;
    return true;
}

bool LauncherFrameWnd::HasRoom(bool measured, const install::SpaceNeed& need, const wxString& directory)
{
    // An unmeasured need counts as room. For example, 5,000,000 bytes needed with 3,000,000
    // available logs both figures, shows them on the status line and returns false.
    if (!measured || need.Enough()) return true;
    RunLogSink log(this);
    log.Error(LOCATED_TEXT("%s(%d): not enough disk space in %s: %llu bytes needed, %llu available", directory,
                           static_cast<unsigned long long>(need.needed), static_cast<unsigned long long>(need.available)));
    ShowUpdateStatus(update::NotEnoughSpaceText(directory, need.needed, need.available));
    return false;
}

bool LauncherFrameWnd::KeepInstalledPackages()
{
    os::TreeRoot root;
    // If the directory cannot be opened, this returns false and installIncomplete stays as it was.
    if (!root.Open(install::FsPath(instanceDir).native())) return false;
    const bool kept = install::CommitInstalledPackages(root);
    // installIncomplete is recomputed after the commit whether or not the commit succeeded.
    installIncomplete = install::InstallationUnfinished(root);
    return kept;
}
