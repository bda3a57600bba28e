// The installation operations as members of the launcher record: records in
// run.log while it is open, progress on the update panel, the protection
// service through the record's program directory.
#include "install_fixture.h"
#include "launcher/config/version_record.h"
#include "launcher/launcher.h"
#include "launcher/mythread.h"
#include "launcher/service/protection_service.h"
#include "launcher/ui/update_wnd.h"
#include "platform/os/program_dir.h"
#include "platform/os/service_manager.h"

#include <memory>

using namespace installtest;

namespace {

// Records every command line; no service is installed, so nothing here
// ends processes on the machine.
class RecordingServiceManager : public os::ServiceManager {
public:
    // Queries give fixed zero or empty answers and only RunCommand keeps anything, so these tests
    // judge the installer by the command lines it issues.
    std::uint32_t QueryState(const std::wstring&) override { return 0; }
    std::uint32_t QueryStartType(const std::wstring&) override { return 0; }
    std::wstring QueryImagePath(const std::wstring&) override { return L""; }
    // Stored as UTF-8 so expectations can be std::string literals, including the non-ASCII
    // description command.
    void RunCommand(const std::wstring& commandLine) override
    {
        std::lock_guard lock(mutex);
        commands.push_back(wxString(commandLine).ToStdString(wxConvUTF8));
    }
    // Returns a copy taken under the same lock as RunCommand, so a reader never sees the vector
    // mid-append.
    std::vector<std::string> Commands()
    {
        std::lock_guard lock(mutex);
        return commands;
    }
    std::mutex mutex;
    std::vector<std::string> commands;
};

class LauncherInstall : public ::testing::Test {
protected:
    // Directs the program directory to the temp root and services to the recorder, gives
    // instanceDir the game path with a trailing slash, and points the global mainFrame at the
    // record under test.
    void SetUp() override
    {
        os::SetProgramDirectoryOverride(wxString::FromUTF8(dir.dir()).ToStdWstring());
        os::SetServiceManagerOverride(&services);
        record.instanceDir = Wx(game) + wxS("/");
        fs::create_directories(game);
        mainFrame = &record;
    }
    // Clears the global pointer before shutting the record down, then clears both overrides so no
    // later test inherits the temp directory or the recorder.
    void TearDown() override
    {
        mainFrame = nullptr;
        record.Shutdown();
        os::SetServiceManagerOverride(nullptr);
        os::SetProgramDirectoryOverride(L"");
    }
    // The log is read from the temp root, where the program-directory override points.
    std::string LogText() const { return ReadAll(dir / "run.log"); }

    TempDir dir;
    fs::path pkg = dir / "pkg";
    fs::path game = dir / "game";
    RecordingServiceManager services;
    LauncherFrameWnd record;
};

TEST_F(LauncherInstall, WalkReportsProgressOnTheUpdatePanelAndRemovesTheService)
{
    auto* panel = new UIUpdateWnd(&record);
    record.updateWnd = panel;
    auto progressText = std::make_unique<DuiLib::CControlUI>();
    panel->progressTxt = progressText.get();
    // The 20-byte LOGIN.DAT is counted by the walk: 20 / 80 gives the "25%" checked below.
    record.totalInstallBytes = 80;
    WriteAll(pkg / "LOGIN.DAT", Bytes(20, 'x'));
    WriteAll(pkg / "reRare.exe", "protection");

    ASSERT_TRUE(record.FileTranvers(Wx(pkg), Wx(pkg), false));
    EXPECT_EQ(record.installedBytes, 20u);
    EXPECT_EQ(std::wstring(panel->progressTxt->GetText().c_str()), L"25%");
    EXPECT_TRUE(record.serviceRemoved);
    // Removal is recorded as done, yet the recorder must hold no command line.
    EXPECT_TRUE(services.Commands().empty()) << "no service was installed";
    EXPECT_EQ(ReadAll(game / "reRare.exe"), "protection");
    // Cleared because the control it points to is freed with progressText at the end of the test.
    panel->progressTxt = nullptr;
}

TEST_F(LauncherInstall, RecordsReachRunLogOnlyWhileItIsOpen)
{
    WriteAll(pkg / "new/file.txt", "x");
    // No log is open yet, so neither this walk nor the missing-file size below may create run.log.
    ASSERT_TRUE(record.FileTranvers(Wx(pkg), Wx(pkg), false));
    // A missing file measures 1, not 0.
    EXPECT_EQ(LauncherFrameWnd::GetFileSize(Wx(dir / "missing")), 1u);
    EXPECT_FALSE(fs::exists(dir / "run.log"));

    record.SetLogFile();
    ASSERT_NE(record.runLog, nullptr);
    // The first walk already copied game/new. Removing it makes this walk copy the directory again
    // while run.log is open, which lets the check below show a new directory is not recorded as
    // missing.
    fs::remove_all(game / "new");
    ASSERT_TRUE(record.FileTranvers(Wx(pkg), Wx(pkg), false));
    EXPECT_EQ(LauncherFrameWnd::GetFileSize(Wx(dir / "missing")), 1u);
    WriteAll(game / "login.dat", "data");
    // One byte short of the 136-byte index header, so the merge cannot load it and writes the
    // load-error record checked below.
    WriteAll(game / "login.dat.i", Bytes(135, 'i'));
    WriteAll(pkg / "login.dat.i", PatchBytes({}));
    EXPECT_FALSE(record.MergeDataFiles(Wx(pkg / "login.dat.i"), Wx(game / "login.dat.i")));

    const std::string log = LogText();
    EXPECT_NE(log.find("Error: "), std::string::npos) << log;
    EXPECT_EQ(log.find("): pathList.xml " + Utf8(pkg / "new")), std::string::npos)
        << "a new directory is no missing file: " << log;
    EXPECT_NE(log.find("): pathList.xml " + Utf8(dir / "missing") + " error in update server\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("): " + Utf8(game / "login.dat.i") + " file or " + Utf8(pkg / "login.dat.i") +
                       " file load error ,may be the file format wrong! \n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("process file is"), std::string::npos) << "message records stay out of run.log";
}

TEST_F(LauncherInstall, BeginPackageInstallMeasuresTheTreeToFitTheCounters)
{
    // 6 GiB plus the 5-byte hidden file overflows 32 bits; one shift gives (6 GiB + 5) >> 1 = 3
    // GiB + 2, which fits. The hidden file is counted, and installedBytes goes from 77 back to 0.
    const std::uint64_t gib = std::uint64_t{1} << 30;
    WriteAll(pkg / "big.dat", "");
    fs::resize_file(pkg / "big.dat", 6 * gib);
    WriteAll(pkg / "sub/.hidden", "12345");
    record.installedBytes = 77;
    ASSERT_TRUE(record.BeginPackageInstall({Wx(pkg)}));
    EXPECT_EQ(record.installProgressShift, 1u);
    EXPECT_EQ(record.totalInstallBytes, static_cast<std::uint32_t>((6 * gib + 5) >> 1));
    EXPECT_EQ(record.installedBytes, 0u);

    // Only the 5-byte hidden file is left, so no shift is needed and the total is 5.
    fs::remove(pkg / "big.dat");
    ASSERT_TRUE(record.BeginPackageInstall({Wx(pkg)}));
    EXPECT_EQ(record.installProgressShift, 0u);
    EXPECT_EQ(record.totalInstallBytes, 5u);
    EXPECT_FALSE(record.BeginPackageInstall({Wx(dir / "no such package")}));
}

// "version.ini" names the LVersion of the launcher files that are there: a
// hand-over cut short before launcherupdate.exe installed anything leaves
// the package unpacked below "temp" and the old LVersion, which the version
// check then finds different from the server's.
TEST_F(LauncherInstall, SelfUpdatePackageLeftUninstalledChangesNoVersion)
{
    WriteAll(game / "version.ini", "[Version]\nVersion=1.0.2\nLVersion=7\n");
    ASSERT_TRUE(VersionRecord::Instance().Load(Wx(game / "version.ini")));
    const fs::path package = game / "temp/launcher 8";
    WriteAll(package / "launcherupdate.exe", "updater");
    WriteAll(package / "version.ini", "[Version]\nVersion=1.0.2\nLVersion=8\n");
    WriteAll(game / "launcherupdate.exe", "old updater");
    // Recovery reports success, yet LVersion stays 7 in memory and in version.ini, although the
    // package under temp carries 8.
    ASSERT_TRUE(record.RecoverInterruptedInstall());
    EXPECT_EQ(VersionRecord::Instance().GetLVersion(), wxS("7"));
    EXPECT_EQ(ReadAll(game / "version.ini"), "[Version]\nVersion=1.0.2\nLVersion=7\n");
}

TEST_F(LauncherInstall, ProtectionServiceThreadUsesTheProgramDirectory)
{
    const MyThread::Function body = &InstallAndStartProtectionService;
    // The thread body runs directly on the test thread with a null argument, so every command is
    // recorded before the checks.
    body(nullptr);
    // binPath is expected to be the game directory with a trailing slash, the instanceDir set in
    // SetUp.
    const std::string dirText = Wx(game).ToStdString(wxConvUTF8) + "/";
    EXPECT_EQ(services.Commands(),
              (std::vector<std::string>{
                  "sc create TarinSafe binPath= \"" + dirText + "reRare.exe\" displayname= TarinSafe start= auto",
                  "sc description TarinSafe \"Tarin传奇安全服务，为Tarin传奇游戏软件的正常运行提供基础保障服务，保证"
                  "Tarin传奇软件正常的运行，不受恶意外挂和木马的破坏。\"",
                  "sc start TarinSafe"}));

    record.RemoveProtectionService();
    EXPECT_TRUE(record.serviceRemoved);
    // Removal sets the flag but adds no command; the count stays at the three install commands.
    EXPECT_EQ(services.Commands().size(), 3u);
}

}  // namespace
