// The live-update module's event callback: unpacks and installs each
// downloaded package, records version steps, shows progress, hands a new
// launcher to the self-update program and finishes the update.
#include "launcher/config/settings_file.h"
#include "launcher/config/version_record.h"
#include "launcher/launcher.h"
#include "launcher/runlog.h"
#include "launcher/serverlist/chosen_server.h"
#include "launcher/service/protection_service.h"
#include "launcher/ui/update_wnd.h"
#include "launcher/install/delete_directory.h"
#include "launcher/update/driver_actions.h"
#include "launcher/install/file_copy.h"
#include "launcher/install/fs_path.h"
#include "launcher/update/live_update_holder.h"
#include "launcher/install/space_check.h"
#include "launcher/install/unpack_package.h"
#include "launcher/update/update_status.h"
#include "programs/launcherupdate/self_update_journal.h"
#include "programs/launcherupdate/self_update_params.h"

#include <filesystem>
#include <system_error>

namespace {

bool IsFile(const wxString& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(install::FsPath(path), ec);
}

void ShowVersion(LauncherFrameWnd& frame, const wxString& text)
{
    if (frame.updateWnd && frame.updateWnd->curVersionTxt) frame.updateWnd->curVersionTxt->SetText(text.wc_str());
}

void PostQuit(LauncherFrameWnd& frame)
{
    frame.PostMessage(WM_QUIT);
}

// A package was not installed: the update ends here for this run, and the
// player may start the game they have, unless the installation was left
// unfinished (the next start completes it).
void FailUpdate(LauncherFrameWnd& frame)
{
    frame.packageFailed = true;
    frame.needUpdate = false;
    if (frame.installIncomplete) frame.ShowUpdateStatus(update::InstallFailedText());
    frame.SetEnterGameEnabled(true);
}

// What the module says of the package being reported ready.
install::PackageToInstall DescribePackage(LiveUpdateHolder& holder, const wxString& file, const wxString& unpackDir,
                                          bool isTre)
{
    install::PackageToInstall package;
    package.unpackDir = unpackDir;
    package.plainIndexCopy = isTre;
    package.packageFile = file;
    std::wstring from, to;
    if (holder.patch && holder.patch->DescribeReadyPackage(from, to)) {
        package.fullPackage = from == L"*";
        package.version = wxString(to).utf8_string();
    }
    return package;
}

// Takes only the two protection files from a launcher package.
void InstallServiceFiles(LauncherFrameWnd& frame, const wxString& unpackDir)
{
    frame.RemoveProtectionService();
    install::InstallDir programDir;
    if (!programDir.Open(frame.instanceDir)) return;
    for (const char* name : {"reRare.dll", "reRare.exe"}) {
        const wxString source = unpackDir + wxS("/") + name;
        // A failed copy is left for the next start's check of the files.
        if (IsFile(source)) install::ReplaceWithCopy(programDir, source, name, install::Replace::kAtomically);
    }
}

void OnPackageReady(LauncherFrameWnd& frame, LiveUpdateHolder& holder, const wxString& file, bool serviceFilesOnly)
{
    frame.totalInstallBytes = 0;
    frame.installedBytes = 0;
    const bool isUpd = file.EndsWith(wxS(".upd"));
    const bool isTre = file.EndsWith(wxS(".tre"));
    const bool isPackage = isUpd || isTre;
    if (isPackage) {
        // After a failure, or once the launcher is closing, no package is
        // installed: each depends on the ones before it.
        if (frame.packageFailed || frame.shuttingDown) {
            frame.packageFailed = true;
            return;
        }
        const wxString unpackDir = file.BeforeLast(wxS('.'));
        install::SpaceNeed need;
        if (!frame.HasRoom(install::SpaceToUnpack(file, need), need, install::ParentOf(file))) {
            FailUpdate(frame);
            return;
        }
        if (!UnpackPackage(unpackDir, isTre)) {
            if (frame.runLog) RUNLOG_ERROR(LOCATED_TEXT("%s(%d): unzip files failure!"));
            FailUpdate(frame);
            return;
        }

        if (IsFile(unpackDir + wxS("/launcherupdate.exe"))) {
            if (serviceFilesOnly) {
                InstallServiceFiles(frame, unpackDir);
                return;
            }
            if (!update::CurrentDriverActions().endGameClient()) PostQuit(frame);
            frame.selfUpdatePending = true;
            frame.selfUpdateProgram = unpackDir + wxS("/launcherupdate.exe");
            frame.selfUpdateParameters = unpackDir + wxS("/");
            return;
        }

        const install::PackageToInstall package = DescribePackage(holder, file, unpackDir, isTre);
        if (!frame.HasRoom(install::SpaceToInstall(unpackDir, frame.instanceDir, package.fullPackage, isTre, need), need,
                           frame.instanceDir)) {
            FailUpdate(frame);
            return;
        }
        bool installed = false;
        if (frame.BeginPackageInstall(package)) {
            frame.RemoveProtectionService();
            if (!update::CurrentDriverActions().endGameClient()) {
                PostQuit(frame);
            } else if (!frame.shuttingDown) {
                if (!frame.FileTranvers(unpackDir, unpackDir, isTre)) {
                    if (frame.runLog) RUNLOG_ERROR(LOCATED_TEXT("%s(%d): install update files failure!"));
                    FailUpdate(frame);
                    return;
                }
                installed = true;
            }
        }
        // The version step that follows must not claim this package.
        if (!installed) frame.packageFailed = true;
    }

    if (frame.selfUpdatePending) return;
    if (isUpd) {
        std::error_code error;
        if (!DeleteDirectory(install::ParentOf(file), &error) && frame.runLog)
            RUNLOG_ERROR(LOCATED_TEXT("%s(%d):delete temp directory failure because %d !",
                                      static_cast<unsigned>(error.value())));
    }
}

void OnDownloadProgressEvent(LauncherFrameWnd& frame, LiveUpdateHolder& holder, std::int32_t done,
                             std::int32_t total)
{
    if (holder.patch) holder.patch->QueryStep();
    if (total > 0 && frame.updateWnd)
        frame.updateWnd->SetProgress(static_cast<float>(static_cast<double>(done) / total * 100.0));
}

// Whether launcherupdate.exe failed to install a launcher package of this
// LVersion before: a failure that lasts must not start the download, the
// hand-over and the launcher again at every start.
bool HandOverFailedBefore(const LauncherFrameWnd& frame, const wxString& lVersion)
{
    const wxString record = frame.instanceDir + selfupdate::kFailureRecord;
    if (!IsFile(record)) return false;
    const auto failed = LoadSettingsFile(record);
    wxString failedLVersion;
    return failed && failed->Read(wxS("Version/LVersion"), &failedLVersion) && failedLVersion == lVersion;
}

// Hands the launcher package to the self-update program, which waits for
// this launcher to end. The new LVersion goes with the package, as its
// "version.ini", which launcherupdate.exe installs in the same one change
// as the launcher files: it is recorded only once they are installed.
// False when the package is not handed over; the launcher stays as it is.
bool StartSelfUpdate(LauncherFrameWnd& frame, const wxString& lVersion)
{
    if (HandOverFailedBefore(frame, lVersion)) {
        if (frame.runLog)
            RUNLOG_ERROR(LOCATED_TEXT("%s(%d): the launcher package of LVersion %s could not be installed before "
                                      "(see launcherupdate.log); it is not handed over again",
                                      lVersion));
        return false;
    }
    const wxString handedVersions = frame.selfUpdateParameters + selfupdate::kHandedVersions;
    if (!VersionRecord::Instance().SaveCopy(handedVersions, lVersion)) {
        if (frame.runLog) RUNLOG_ERROR(LOCATED_TEXT("%s(%d): can not write %s!", handedVersions));
        return false;
    }
    const std::wstring parameters = selfupdate::FormatParameters(frame.selfUpdateParameters.ToStdWstring(),
                                                                 frame.instanceDir.ToStdWstring());
    frame.RemoveProtectionService();
    if (update::CurrentDriverActions().startProgram(frame.selfUpdateProgram.ToStdWstring(), parameters)) return true;
    if (frame.runLog)
        RUNLOG_ERROR(LOCATED_TEXT("%s(%d): can not start the self-update program %s!", frame.selfUpdateProgram));
    return false;
}

void OnVersionStep(LauncherFrameWnd& frame, LiveUpdateHolder& holder, bool forLVersion)
{
    // Nothing after a package that was not installed is recorded.
    if (frame.packageFailed) return;
    if (frame.selfUpdatePending && !frame.selfUpdateProgram.empty()) {
        // launcherupdate.exe records the new LVersion with the launcher
        // files; a launcher closing now leaves the package to the next start.
        const wxString lVersion = holder.patch ? holder.patch->GetServerLVersion() : wxString(wxS("0"));
        if (frame.shuttingDown || !StartSelfUpdate(frame, lVersion)) {
            frame.selfUpdatePending = false;
            frame.packageFailed = true;
            return;
        }
        // Handed over: selfUpdatePending stays set while the launcher ends.
        frame.selfUpdateProgram.clear();
        PostQuit(frame);
        return;
    }

    VersionRecord& versions = VersionRecord::Instance();
    wxString text = wxS("0");
    if (forLVersion) {
        if (holder.patch) text = holder.patch->GetServerLVersion();
        versions.SetLVersion(text);
    } else {
        if (holder.patch) text = holder.patch->GetInstalledVersion();
        versions.SetVersion(text);
    }
    ShowVersion(frame, text);
    // The installation is kept once the version it brought is saved.
    if (versions.Save() && !forLVersion) frame.KeepInstalledPackages();
}

void OnUpdateComplete(LauncherFrameWnd& frame)
{
    frame.needUpdate = false;
    if (frame.updateWnd) frame.updateWnd->SetProgress(100.0f);
    ShowVersion(frame, VersionRecord::Instance().GetVersion());
    frame.SetEnterGameEnabled(ChosenServer::Get().IsComplete());
    // After a hand-over the self-update program replaces the protection
    // files and the new launcher sets the service up when it starts.
    if (frame.serviceRemoved && !frame.selfUpdatePending) InstallAndStartProtectionService(nullptr);
}

}  // namespace

void LauncherFrameWnd::liveUpdateProcess(const wchar_t* file, std::int32_t done, std::int32_t total, bool finished,
                                         LiveUpdateHolder* context, bool forLVersion, bool serviceFilesOnly)
{
    if (!context) return;
    // Every event acts on the launcher record: without it nothing is
    // installed, so nothing may be recorded either.
    LauncherFrameWnd* frame = mainFrame.load();
    if (!frame) return;
    if (file && finished) {
        OnPackageReady(*frame, *context, wxString(file), serviceFilesOnly);
    } else if (file) {
        OnDownloadProgressEvent(*frame, *context, done, total);
    } else if (!finished) {
        OnVersionStep(*frame, *context, forLVersion);
    } else {
        OnUpdateComplete(*frame);
    }
}
