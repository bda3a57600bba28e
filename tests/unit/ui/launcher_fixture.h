// The launcher's windows on the headless UI backend: a program directory of
// its own with the settings files, the built skin archive, and the main
// window created and prepared as program entry does it (panels, threads).
#pragma once

#include "support/environment_variable.h"
#include "support/temp_dir.h"
#include "support/text_file.h"

#include "launcher/launcher.h"
#include "launcher/ui/server_list_wnd.h"
#include "launcher/ui/update_wnd.h"
#include "platform/duilib/headless/headless_testing.h"
#include "platform/os/service_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace uitest {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Three areas; the first server of the first area has no name.
extern const char* const kThreeAreas;

// The protection service as the launcher wants it (running, started
// automatically, from the program directory), so its thread has nothing to
// do; commands are dropped.
class ServiceInPlace : public os::ServiceManager {
public:
    std::uint32_t QueryState(const std::wstring&) override { return os::kServiceRunning; }
    std::uint32_t QueryStartType(const std::wstring&) override { return os::kServiceAutoStart; }
    std::wstring QueryImagePath(const std::wstring&) override { return imagePath; }
    void RunCommand(const std::wstring&) override {}
    std::wstring imagePath;
};

class LauncherUi : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes (replaces) a file of the program directory.
    void WriteProgramFile(const std::string& name, const std::string& content) const;
    // A text file of the program directory in "\n" form (the settings files
    // are written with the system's line ends).
    std::string ReadProgramFile(const std::string& name) const { return testsupport::ReadTextFile(dir / name); }
    // "tn.ini" with the saved server keys (empty ones are left out).
    void WriteSavedServer(const std::string& sid, const std::string& address = {}, const std::string& port = {}) const;

    // Creates and prepares the main window for a display of that size, and
    // waits for the start-up server-list pass (these tests configure no list
    // address, so it fails at once and leaves the start button disabled, as
    // the update driver would find it).
    void StartLauncher(int width = 1024, int height = 768);
    DuiLib::HWND Main() const { return record->GetHWND(); }
    DuiLib::HWND Update() const { return record->updateWnd->GetHWND(); }
    DuiLib::HWND Popup() const { return record->serverListWnd->GetHWND(); }
    std::wstring ButtonText(DuiLib::HWND hwnd, const std::wstring& name) const;
    // Ends the programs running from the program directory (the client
    // stand-in of a Windows build stays like a running game), so that the
    // directory can go.
    void EndProgramsStartedHere() const;
    // LAUNCHER_DISPLAY_MODE for the window made next, until the test ends.
    void SetDisplayMode(const std::string& mode);

    testsupport::TempDir dir;
    std::optional<testsupport::EnvironmentVariable> displayMode;
    ServiceInPlace services;
    LauncherFrameWnd* record = nullptr;
};

// The value of key in an INI text ("" when missing).
std::string IniValue(const std::string& text, const std::string& key);

}  // namespace uitest
