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
#include "launcher/install/pack_merge.h"
#include "launcher/install/unpack_package.h"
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
    const std::filesystem::path download = std::filesystem::path(record.instanceDir.utf8_string()) / "temp" /
                                           package.filename();
    // The version check removes "temp" at every start.
    std::error_code error;
    std::filesystem::remove_all(download.parent_path(), error);
    std::filesystem::create_directories(download.parent_path(), error);
    std::filesystem::copy_file(package, download, std::filesystem::copy_options::overwrite_existing, error);
    const wxString unpackDir = wxString::FromUTF8(download.parent_path() / download.stem());
    install::PackageToInstall toInstall;
    toInstall.unpackDir = unpackDir;
    toInstall.plainIndexCopy = tre;
    toInstall.packageFile = wxString::FromUTF8(download.native());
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
    if (argc < 3) return kUsage;
    const std::string mode = argv[1];
    if (mode == "merge") {
        return argc == 4 && pack::MergeDataFiles(wxString::FromUTF8(argv[2]), wxString::FromUTF8(argv[3]), nullptr)
                   ? kDone
                   : kInstallFailed;
    }
    NoServices services;
    os::SetServiceManagerOverride(&services);
    LauncherFrameWnd record;
    record.instanceDir = wxString::FromUTF8(argv[2]) + wxS("/");
    mainFrame = &record;
    VersionRecord::Instance().Load(record.instanceDir + wxS("version.ini"));

    Result result = kUsage;
    if (mode == "recover") {
        result = Recover(record);
    } else if ((mode == "start" || mode == "finish") && argc >= 5) {
        const std::filesystem::path package = argv[3];
        const wxString version = wxString::FromUTF8(argv[4]);
        const bool tre = argc > 5 && std::string(argv[5]) == "tre";
        result = Start(record, package, version, tre);
        if (mode == "finish" && result == kDone) {
            result = Start(record, package, version, tre);
        }
    }
    mainFrame = nullptr;
    record.Shutdown();
    os::SetServiceManagerOverride(nullptr);
    return result;
}
