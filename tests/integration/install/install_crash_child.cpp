// The launcher's part of an update, as the crash tests run it in a process
// of its own (so that it can be killed at any instant):
//   install_crash_child start GAME PACKAGE VERSION [tre]
//       one start: the recovery, then, unless "version.ini" names VERSION
//       already, the package file PACKAGE (the update server still offers
//       it) downloaded into GAME's "temp", unpacked and installed, and the
//       version step that saves VERSION;
//   install_crash_child finish GAME PACKAGE VERSION [tre]
//       a start, then the next one, which keeps what was installed;
//   install_crash_child recover GAME
//       the recovery alone;
//   install_crash_child merge PACKAGE_INDEX INSTALLED_INDEX
//       the pack merge alone.
// Exit code: 0 done, 1 the installation failed, 2 the recovery failed,
// 3 bad arguments, 4 the recovery left the installation incomplete.
#include "launcher/config/version_record.h"
#include "launcher/launcher.h"
#include "launcher/install/fs_path.h"
#include "launcher/install/pack_merge.h"
#include "launcher/install/unpack_package.h"
#include "platform/os/command_line.h"
#include "platform/os/service_manager.h"

#include <filesystem>
#include <string>

namespace {

// No service is ever installed by these runs.
class NoServices : public os::ServiceManager {
public:
    std::uint32_t QueryState(const std::wstring&) override { return 0; }
    std::uint32_t QueryStartType(const std::wstring&) override { return 0; }
    std::wstring QueryImagePath(const std::wstring&) override { return L""; }
    void RunCommand(const std::wstring&) override {}
};

enum Result { kDone = 0, kInstallFailed = 1, kRecoveryFailed = 2, kUsage = 3, kIncomplete = 4 };

Result Recover(LauncherFrameWnd& record)
{
    if (!record.RecoverInterruptedInstall()) return kRecoveryFailed;
    return record.installIncomplete ? kIncomplete : kDone;
}

Result Start(LauncherFrameWnd& record, const std::filesystem::path& package, const wxString& version, bool tre)
{
    if (const Result recovered = Recover(record); recovered != kDone) return recovered;
    if (VersionRecord::Instance().GetVersion() == version) return kDone;
    // As the module downloads it, and as the update driver installs it.
    const std::filesystem::path download = install::FsPath(record.instanceDir) / "temp" / package.filename();
    // The version check removes "temp" at every start.
    std::error_code error;
    std::filesystem::remove_all(download.parent_path(), error);
    std::filesystem::create_directories(download.parent_path(), error);
    std::filesystem::copy_file(package, download, std::filesystem::copy_options::overwrite_existing, error);
    const wxString unpackDir = install::FromFsPath(download.parent_path() / download.stem());
    install::PackageToInstall toInstall;
    toInstall.unpackDir = unpackDir;
    toInstall.plainIndexCopy = tre;
    toInstall.packageFile = install::FromFsPath(download);
    toInstall.version = version.utf8_string();
    if (error || !UnpackPackage(unpackDir, tre) || !record.BeginPackageInstall(toInstall) ||
        !record.FileTranvers(unpackDir, unpackDir, tre)) {
        return kInstallFailed;
    }
    VersionRecord::Instance().SetVersion(version);
    return VersionRecord::Instance().Save() && record.KeepInstalledPackages() ? kDone : kInstallFailed;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::wstring> args = os::CommandLineArguments(argc, argv);
    if (args.size() < 2) return kUsage;
    const std::wstring& mode = args[0];
    if (mode == L"merge") {
        return args.size() == 3 && pack::MergeDataFiles(args[1], args[2], nullptr) ? kDone : kInstallFailed;
    }
    NoServices services;
    os::SetServiceManagerOverride(&services);
    LauncherFrameWnd record;
    record.instanceDir = wxString(args[1]) + wxS("/");
    mainFrame = &record;
    VersionRecord::Instance().Load(record.instanceDir + wxS("version.ini"));

    Result result = kUsage;
    if (mode == L"recover") {
        result = Recover(record);
    } else if ((mode == L"start" || mode == L"finish") && args.size() >= 4) {
        const std::filesystem::path package = install::FsPath(args[2]);
        const wxString version = args[3];
        const bool tre = args.size() > 4 && args[4] == L"tre";
        result = Start(record, package, version, tre);
        if (mode == L"finish" && result == kDone) {
            result = Start(record, package, version, tre);
        }
    }
    mainFrame = nullptr;
    record.Shutdown();
    os::SetServiceManagerOverride(nullptr);
    return result;
}
