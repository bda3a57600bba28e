/*
 * Implements the UpdateDriver fixture. SetUp points the program directory, service manager, tick
 * clock and driver actions at test objects, builds the update window's controls, chooses a server,
 * and writes version.ini at 1.0.1/7 together with the two protection files. TearDown unloads the
 * modules and clears every override. InstallScriptedModule loads the module from the game
 * directory and resets its Script; the event builders and ScriptUpdate fill that Script; RunDriver
 * runs the update; and the readers then inspect version.ini, run.log and the controls.
 */
#include "update_fixture.h"

#include "support/text_file.h"

#include "launcher/config/version_record.h"
#include "launcher/serverlist/chosen_server.h"
#include "launcher/ui/update_wnd.h"
#include "launcher/update/live_update_holder.h"
#include "platform/duilib/window_system.h"
#include "platform/os/loadable_module.h"
#include "platform/os/program_dir.h"

#include <wx/fileconf.h>

#include <sstream>

namespace updatetest {

void RecordingServiceManager::RunCommand(const std::wstring& commandLine)
{
    // The lock lets commands be recorded and read from different threads.
    std::lock_guard lock(mutex_);
    commands_.push_back(wxString(commandLine).ToStdString(wxConvUTF8));
}

std::vector<std::string> RecordingServiceManager::Commands()
{
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the caller never shares the live list.
    return commands_;
}

void UpdateTest::SetUp()
{
    fs::create_directories(game);
    os::SetProgramDirectoryOverride(Wx(game).ToStdWstring() + L"/");
    os::SetServiceManagerOverride(&services);
    os::SetTickClockOverride(&clock);
    // The driver's ending of the game client and starting of programs are routed to these lambdas,
    // which count and record the calls and return the answers the test sets.
    actions.endGameClient = [this] {
        ++gameClientEnds;
        return endGameClientResult;
    };
    actions.startProgram = [this](const std::wstring& program, const std::wstring& parameters) {
        // Also records whether the service was already removed when the program was started.
        started.push_back({program, parameters, record.serviceRemoved.load()});
        return startProgramResult;
    };
    update::SetDriverActionsOverride(&actions);
    // Drops a quit request left by a previous test.
    DuiLib::win::ConsumeQuit();

    record.instanceDir = Wx(game) + wxS("/");
    // Preparation counts from now, so the first retry window starts with the test.
    record.prepareTick = clock.Now();
    // Already prepared, so the driver does not wait for the panels.
    record.prepared = true;
    record.updateVersionUrl1 = wxS("http://127.0.0.1:1/primary/update.xml");
    record.cdnUpdateVersionUrl = wxS("http://127.0.0.1:1/cdn/");
    record.SetLogFile();

    enterGame = std::make_unique<DuiLib::CControlUI>();
    curVersion = std::make_unique<DuiLib::CControlUI>();
    progressText = std::make_unique<DuiLib::CControlUI>();
    progressBar = std::make_unique<DuiLib::CProgressUI>();
    progressBar->SetMaxValue(100);
    record.enterGameBtn = enterGame.get();
    auto* panel = new UIUpdateWnd(&record);
    panel->curVersionTxt = curVersion.get();
    panel->progressTxt = progressText.get();
    panel->progressCtrl = progressBar.get();
    record.updateWnd = panel;
    mainFrame = &record;

    ChosenServer::Set({wxS("127.0.0.1"), wxS("7000"), wxS("127.0.0.1"), wxS("1")});
    WriteVersions("1.0.1", "7");
    WriteProtectionFiles();
}

void UpdateTest::TearDown()
{
    // The holder lets go of the module before the fixture's own handle is unloaded.
    LiveUpdateHolder::Instance().Unload();
    os::UnloadModule(module_);
    mainFrame = nullptr;
    record.Shutdown();
    update::SetDriverActionsOverride(nullptr);
    os::SetTickClockOverride(nullptr);
    os::SetServiceManagerOverride(nullptr);
    os::SetProgramDirectoryOverride(L"");
    DuiLib::win::ConsumeQuit();
}

void UpdateTest::InstallScriptedModule()
{
    // Copied over any earlier copy into the game directory, the program directory set in SetUp,
    // and loaded from there under the name LiveUpdate.dll.
    fs::copy_file(SCRIPTED_MODULE_PATH, game / "LiveUpdate.dll", fs::copy_options::overwrite_existing);
    std::string error;
    module_ = os::LoadModule(Wx(game).ToStdWstring() + L"/", L"LiveUpdate.dll", error);
    ASSERT_NE(module_, nullptr) << error;
    auto get = reinterpret_cast<ScriptedLiveUpdateFn>(os::FindModuleSymbol(module_, "ScriptedLiveUpdate"));
    ASSERT_NE(get, nullptr);
    // The Script lives in the module and keeps its contents across loads, so it is reset to clear
    // what an earlier test left.
    script = get();
    *script = scripted::Script{};
}

void UpdateTest::WriteVersions(const std::string& version, const std::string& lVersion)
{
    // Also loads the file into VersionRecord, so the launcher starts from the same versions the
    // file holds.
    testsupport::WriteFile(game / "version.ini", "[Version]\nVersion=" + version + "\nLVersion=" + lVersion + "\n");
    ASSERT_TRUE(VersionRecord::Instance().Load(Wx(game / "version.ini")));
}

std::string UpdateTest::StoredVersion(const std::string& key) const
{
    std::istringstream in(testsupport::ReadTextFile(game / "version.ini"));
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 is a prefix test. For the key Version, the line LVersion=7 does not
        // match, while Version=1.0.1 gives 1.0.1.
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    // An absent key reads as (none), which never equals a real version.
    return "(none)";
}

std::string UpdateTest::LogText() const { return testsupport::ReadFile(game / "run.log"); }

int UpdateTest::LogLinesWith(const std::string& text) const
{
    std::istringstream in(LogText());
    std::string line;
    // Counts lines, not occurrences: a line holding the text twice counts once.
    int count = 0;
    while (std::getline(in, line)) count += line.find(text) != std::string::npos;
    return count;
}

void UpdateTest::WriteProtectionFiles()
{
    testsupport::WriteFile(game / "reRare.dll", "protection library");
    testsupport::WriteFile(game / "reRare.exe", "protection program");
}

// The update runs through the frame with a null argument, and the tests check its results after
// the call returns.
void UpdateTest::RunDriver() { LauncherFrameWnd::LinkUpdate(nullptr); }

std::wstring UpdateTest::VersionText() const { return curVersion->GetText().c_str(); }

std::wstring UpdateTest::ProgressText() const { return progressText->GetText().c_str(); }

bool UpdateTest::EnterGameEnabled() const { return enterGame->IsEnabled(); }

scripted::Event UpdateTest::Ready(const fs::path& file, bool serviceFilesOnly)
{
    scripted::Event e;
    e.kind = scripted::Event::Ready;
    e.file = Wx(file).ToStdWstring();
    e.serviceFilesOnly = serviceFilesOnly;
    return e;
}

scripted::Event UpdateTest::ReadyZip(const fs::path& file, std::vector<ZipItem> items, bool serviceFilesOnly)
{
    scripted::Event e = Ready(file, serviceFilesOnly);
    // The zip is written only when the event is sent, so it appears as a download landing at that
    // moment; the path and items are captured by value.
    e.before = [file, items] { ASSERT_TRUE(WriteZip(file, items)); };
    return e;
}

scripted::Event UpdateTest::Progress(const fs::path& file, std::int32_t done, std::int32_t total)
{
    scripted::Event e;
    e.kind = scripted::Event::Progress;
    e.file = Wx(file).ToStdWstring();
    e.done = done;
    e.total = total;
    return e;
}

scripted::Event UpdateTest::VersionStep(const std::string& version)
{
    scripted::Event e;
    e.kind = scripted::Event::VersionStep;
    e.installedVersion = wxString::FromUTF8(version).ToStdWstring();
    return e;
}

scripted::Event UpdateTest::LVersionStep()
{
    scripted::Event e;
    e.kind = scripted::Event::LVersionStep;
    return e;
}

// A default Event has kind Complete.
scripted::Event UpdateTest::Complete() { return scripted::Event{}; }

void UpdateTest::ScriptUpdate(const std::string& serverVersion, const std::string& serverLVersion,
                              std::vector<scripted::Event> events, bool result)
{
    // One true Connect and one run; later calls repeat the last entry, as the module does.
    script->connectResults = {true};
    script->serverVersion = wxString::FromUTF8(serverVersion).ToStdWstring();
    script->serverLVersion = wxString::FromUTF8(serverLVersion).ToStdWstring();
    script->runs = {{std::move(events), result}};
}

}  // namespace updatetest
