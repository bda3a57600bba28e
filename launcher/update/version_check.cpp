// The version check: loads the live-update module afresh, asks the primary
// and then the fallback version address, and decides whether an update (or
// a repair of the protection files) is due.
#include "launcher/config/version_record.h"
#include "launcher/launcher.h"
#include "launcher/runlog.h"
#include "launcher/install/delete_directory.h"
#include "launcher/update/download_progress.h"
#include "launcher/install/fs_path.h"
#include "launcher/update/live_update_holder.h"

#include <filesystem>
#include <system_error>

namespace {

bool IsDirectory(const wxString& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(install::FsPath(path), ec);
}

bool IsFile(const wxString& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(install::FsPath(path), ec);
}

// Loads the module and makes its patch object; false when either is not to
// be had (the caller then proceeds without updates).
bool LoadLiveUpdate(LauncherFrameWnd& frame, LiveUpdateHolder& holder)
{
    std::string error;
    holder.module = os::LoadModule(frame.instanceDir.ToStdWstring(), L"LiveUpdate.dll", error);
    if (!holder.module) {
        if (!error.empty() && frame.runLog)
            RUNLOG_WARNING(LOCATED_TEXT("%s(%d): LiveUpdate.dll cannot be loaded: %s", wxString::FromUTF8(error)));
        return false;
    }
    auto getLivePatch = reinterpret_cast<GetLivePatchFn>(os::FindModuleSymbol(holder.module, "GetLivePatch"));
    if (getLivePatch) holder.patch = getLivePatch();
    return holder.patch != nullptr;
}

}  // namespace

std::wstring LauncherFrameWnd::VersionForUpdate() const
{
    return installIncomplete ? std::wstring(L"0.0") : VersionRecord::Instance().GetVersion().ToStdWstring();
}

bool LauncherFrameWnd::CheckVersion()
{
    if (IsDirectory(instanceDir + wxS("temp"))) DeleteDirectory(instanceDir + wxS("temp"));

    LiveUpdateHolder& holder = LiveUpdateHolder::Instance();
    liveUpdate = &holder;
    holder.Unload();

    VersionRecord& versions = VersionRecord::Instance();
    const std::wstring localVersion = VersionForUpdate();

    if (LoadLiveUpdate(*this, holder)) {
        const std::wstring cdn = cdnUpdateVersionUrl.ToStdWstring();
        const std::wstring primary = updateVersionUrl1.ToStdWstring();
        bool connected = holder.patch->Connect(primary.c_str(), localVersion.c_str(), cdn);
        if (connected) {
            holder.SetConnected(primary.c_str(), localVersion);
        } else if (!updateVersionUrl2.empty()) {
            const std::wstring fallback = updateVersionUrl2.ToStdWstring();
            connected = holder.patch->Connect(fallback.c_str(), localVersion.c_str(), cdn);
            if (connected) holder.SetConnected(fallback.c_str(), localVersion);
        }
        if (!connected) {
            if (runLog)
                RUNLOG_ERROR(LOCATED_TEXT("%s(%d): can not connect update server! may be update server not open! "));
            return false;
        }
        // Versions are texts: any difference, a lower server version too,
        // calls for an update.
        needUpdate = installIncomplete || localVersion != holder.patch->GetServerVersion() ||
                     versions.GetLVersion().ToStdWstring() != holder.patch->GetServerLVersion() ||
                     !IsFile(instanceDir + wxS("reRare.dll")) || !IsFile(instanceDir + wxS("reRare.exe"));
    } else {
        holder.Unload();
    }

    // A fresh installation: the Version saved, not the one an incomplete
    // installation asks the update for (its "data" goes with the journal
    // of the full package, which can put it back).
    if (versions.GetVersion() == wxS("0.0") && IsDirectory(instanceDir + wxS("data")))
        DeleteDirectory(instanceDir + wxS("data"));

    if (holder.patch) {
        holder.patch->holder = &holder;
        holder.patch->owner = this;
        holder.patch->onEvent = &LauncherFrameWnd::liveUpdateProcess;
        holder.patch->onProgress = &OnDownloadProgress;
    }
    return true;
}
