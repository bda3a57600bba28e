/*
 * Sets up and tears down the LauncherUi fixture around each test. SetUp redirects the program
 * directory to a temporary directory and the service manager to a stub, selects the built skin
 * archive, resets the process-wide records and writes fresh settings files. StartLauncher then
 * creates the main window under a display mode and waits out the start-up server-list pass.
 * TearDown stops the worker threads, frees the window, ends programs started from the temporary
 * directory and clears the overrides. Small helpers write settings files and read INI values.
 */
#include "launcher_fixture.h"

#include <chrono>
#include <thread>

#include "launcher/config/display_settings.h"
#include "launcher/config/settings_record.h"
#include "launcher/config/version_record.h"
#include "launcher/serverlist/chosen_server.h"
#include "launcher/mythread.h"
#include "platform/os/process_list.h"
#include "platform/os/program_dir.h"

#include <sstream>

namespace uitest {

const char* const kThreeAreas = R"(<?xml version="1.0" encoding="UTF-8"?>
<tarin>
  <area pid="1" name="推荐">
    <server sid="100" name="" address="127.0.0.1" port="7100" chargeIp="127.0.0.1"/>
    <server sid="101" name="风暴要塞" address="127.0.0.1" port="7101" chargeIp="127.0.0.1"/>
    <server sid="102" name="月影山谷" address="127.0.0.1" port="7102" chargeIp="127.0.0.1"/>
  </area>
  <area pid="2" name="电信">
    <server sid="201" name="烈焰平原" address="127.0.0.2" port="7201" chargeIp="127.0.0.2"/>
  </area>
  <area pid="3" name="网通">
    <server sid="301" name="霜雪高地" address="127.0.0.3" port="7301" chargeIp="127.0.0.3"/>
    <server sid="302" name="幽暗森林" address="127.0.0.3" port="7302" chargeIp="127.0.0.3"/>
  </area>
</tarin>
)";

void LauncherUi::SetUp()
{
    os::SetProgramDirectoryOverride(wxString::FromUTF8(dir.dir()).ToStdWstring());
    // The stub reports the service's image inside the temporary directory, so the launcher finds
    // the service where it wants it.
    services.imagePath = wxString::FromUTF8(dir.dir() + "reRare.exe").ToStdWstring();
    os::SetServiceManagerOverride(&services);
    DuiLib::CPaintManagerUI::SetResourcePath(wxString::FromUTF8(LAUNCHER_PROGRAM_DIR).wc_str());
    DuiLib::CPaintManagerUI::SetResourceZip(L"bt.dat");
    // The process-wide records keep what an earlier test left in them.
    SettingsRecord::Instance() = SettingsRecord();
    DisplaySettings::Instance() = DisplaySettings();
    VersionRecord::Instance().SetVersion(wxString());
    VersionRecord::Instance().SetLVersion(wxString());
    ChosenServer::Set(ServerChoice());
    // ServerListUrl is empty, so the start-up server-list pass has no address to fetch.
    WriteProgramFile("tn.ini", "[Setup]\nServerListUrl=\n");
    WriteProgramFile("version.ini", "[Version]\nVersion=1.0.0\nLVersion=1.0.0\n");
    WriteProgramFile("resolution.ini", "[Setting]\nFullScreen=0\nResolution=1\nVoice=1\n");
    DuiLib::Headless::ClearMessageBoxes();
    // Called only for its side effect, which drops any quit request left over from earlier.
    DuiLib::Headless::TakeQuitRequest();
}

void LauncherUi::TearDown()
{
    if (record) {
        // Worker threads get up to 5000 to stop before the window is shut down and deleted; a
        // timeout fails the test.
        EXPECT_TRUE(record->StopWorkers(5000));
        record->Shutdown();
        // mainFrame is cleared before the delete, so nothing reaches the freed window through it.
        mainFrame = nullptr;
        delete record;
        record = nullptr;
    }
    DuiLib::Headless::PumpUntilIdle();
    DuiLib::Headless::TakeQuitRequest();
    // This runs while dir still exists; dir is a member and is destroyed only after TearDown.
    EndProgramsStartedHere();
    displayMode.reset();
    os::SetServiceManagerOverride(nullptr);
    // An empty string clears the program directory override.
    os::SetProgramDirectoryOverride(L"");
}

void LauncherUi::EndProgramsStartedHere() const
{
    std::vector<os::ProcessInfo> processes;
    ASSERT_TRUE(os::ListProcesses(processes));
    for (const os::ProcessInfo& p : processes) {
        // Processes whose path is unknown are skipped. fs::equivalent reports problems through
        // error instead of throwing, so a path that has gone away simply does not match.
        if (p.exePath.empty()) continue;
        std::error_code error;
        if (fs::equivalent(fs::path(std::u8string(p.exePath.begin(), p.exePath.end())).parent_path(), dir.path(), error))
            os::TerminateProcess(p.pid);
    }
}

void LauncherUi::SetDisplayMode(const std::string& mode)
{
    // The EnvironmentVariable guard keeps the variable set until displayMode is reset in TearDown
    // or replaced by a later call.
    displayMode.emplace("LAUNCHER_DISPLAY_MODE", mode);
    ASSERT_TRUE(displayMode->applied());
}

void LauncherUi::WriteProgramFile(const std::string& name, const std::string& content) const
{
    WriteFile(dir / name, content);
}

void LauncherUi::WriteSavedServer(const std::string& sid, const std::string& address, const std::string& port) const
{
    std::string text = "[Setup]\n";
    // For example, WriteSavedServer("999") writes only "[Setup]\nServerSid=999\n". The port is
    // written only together with an address.
    if (!sid.empty()) text += "ServerSid=" + sid + "\n";
    if (!address.empty()) text += "ServerAddr=" + address + "\nServerPort=" + port + "\n";
    WriteProgramFile("tn.ini", text);
}

void LauncherUi::StartLauncher(int width, int height)
{
    SetDisplayMode(std::to_string(width) + "x" + std::to_string(height));
    record = new LauncherFrameWnd();
    mainFrame = record;
    // Creates the window at 800x572 at the origin and then centres it. Creation must succeed, or
    // the test stops.
    ASSERT_NE(record->Create(nullptr, L"Tarin", 0x10CF0000, 0, 0, 0, 800, 572), nullptr);
    record->CenterWindow();
    DuiLib::Headless::PumpUntilIdle();
    ASSERT_NE(record->updateWnd, nullptr) << "the window was not prepared";
    // A pass whose thread could not start never clears the request.
    for (int i = 0; i < 500 && record->serverListRequested && MyThread::Alive() > 0; ++i) {
        DuiLib::Headless::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    DuiLib::Headless::PumpUntilIdle();
}

std::wstring LauncherUi::ButtonText(DuiLib::HWND hwnd, const std::wstring& name) const
{
    return DuiLib::Headless::ReadControl(hwnd, name).text;
}

std::string IniValue(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind at position 0 matches only at the start of a line, so "ServerAddr=" never matches
        // "XServerAddr=". The first matching line wins.
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

}  // namespace uitest
