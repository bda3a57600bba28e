// A launcher record on a program directory of the test's own, with the
// scripted live-update module beside it, an update panel of headless
// controls, a clock the test drives, recording service manager and driver
// actions, and helpers for packages and events.
#pragma once

#include "launcher/launcher.h"
#include "launcher/update/driver_actions.h"
#include "platform/os/service_manager.h"
#include "platform/os/ticks.h"
#include "scripted_module.h"
#include "launcher/install/fs_path.h"
#include "support/temp_dir.h"
#include "zip_writer.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace updatetest {

namespace fs = std::filesystem;

// Time passes only when the code under test sleeps. It starts shortly
// before the 32-bit tick count wraps, so every window crosses the wrap.
class FakeClock : public os::TickClock {
public:
    std::uint32_t Now() override { return now.load(); }
    void Sleep(std::uint32_t milliseconds) override
    {
        now += milliseconds;
        if (onSleep) onSleep();
    }
    std::atomic<std::uint32_t> now{0xFFFF0000u};
    std::function<void()> onSleep;
};

// Answers "not installed" to every query and keeps the command lines.
class RecordingServiceManager : public os::ServiceManager {
public:
    std::uint32_t QueryState(const std::wstring&) override { return 0; }
    std::uint32_t QueryStartType(const std::wstring&) override { return 0; }
    std::wstring QueryImagePath(const std::wstring&) override { return L""; }
    void RunCommand(const std::wstring& commandLine) override;
    std::vector<std::string> Commands();

private:
    std::mutex mutex_;
    std::vector<std::string> commands_;
};

struct StartedProgram {
    std::wstring program;
    std::wstring parameters;
    bool serviceRemovedBefore = false;
};

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the scripted module into the program directory and keeps it
    // loaded; the script starts empty.
    void InstallScriptedModule();
    void WriteVersions(const std::string& version, const std::string& lVersion);
    // "Version" or "LVersion" as stored in version.ini now.
    std::string StoredVersion(const std::string& key) const;
    std::string LogText() const;
    // The lines of run.log that hold text.
    int LogLinesWith(const std::string& text) const;
    void WriteProtectionFiles();
    // Runs the update thread's body on this thread (prepared already set).
    void RunDriver();

    std::wstring VersionText() const;
    std::wstring ProgressText() const;
    bool EnterGameEnabled() const;

    // Events of the scripted module.
    static scripted::Event Ready(const fs::path& file, bool serviceFilesOnly = false);
    // A package written as a zip of items just before it is reported ready,
    // as the module downloads each one after the previous was installed.
    static scripted::Event ReadyZip(const fs::path& file, std::vector<ZipItem> items, bool serviceFilesOnly = false);
    static scripted::Event Progress(const fs::path& file, std::int32_t done, std::int32_t total);
    static scripted::Event VersionStep(const std::string& version);
    static scripted::Event LVersionStep();
    static scripted::Event Complete();

    // A server that answers with these versions and runs the update once.
    void ScriptUpdate(const std::string& serverVersion, const std::string& serverLVersion,
                      std::vector<scripted::Event> events, bool result = true);

    testsupport::TempDir dir;
    fs::path game = dir / "game";
    fs::path temp = game / "temp";
    FakeClock clock;
    RecordingServiceManager services;
    update::DriverActions actions;
    bool endGameClientResult = true;
    bool startProgramResult = true;
    int gameClientEnds = 0;
    std::vector<StartedProgram> started;
    LauncherFrameWnd record;
    std::unique_ptr<DuiLib::CControlUI> enterGame;
    std::unique_ptr<DuiLib::CControlUI> curVersion;
    std::unique_ptr<DuiLib::CControlUI> progressText;
    std::unique_ptr<DuiLib::CProgressUI> progressBar;
    scripted::Script* script = nullptr;

private:
    void* module_ = nullptr;
};

// With the scripted module installed and loaded.
class UpdateDriver : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        InstallScriptedModule();
    }
};

inline wxString Wx(const fs::path& path) { return install::FromFsPath(path); }

}  // namespace updatetest
