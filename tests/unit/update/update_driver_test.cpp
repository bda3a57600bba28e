// The update thread and the event callback against the scripted module:
// how each update ends, what is installed and recorded, the retry windows
// on a clock the test drives, the self-update hand-over and the start
// button.
#include "launcher/config/version_record.h"
#include "launcher/serverlist/chosen_server.h"
#include "launcher/update/live_update_holder.h"
#include "platform/duilib/window_system.h"
#include "support/permission_bits.h"
#include "support/text_file.h"
#include "update_fixture.h"

#include "launcher/ui/update_wnd.h"
#include "launcher/install/install_state.h"
#include "launcher/update/update_status.h"

using namespace updatetest;

namespace {

// Failure texts looked for in run.log through LogLinesWith; each failed update is expected to log
// its text exactly once.
const char* const kBusy = "): The network is busy,please update again later!";
const char* const kUnzipFailure = "): unzip files failure!";
const char* const kInstallFailure = "): install update files failure!";

// SetUp, TearDown and the per-case loops consume any pending request, so this sees only the quit
// the current run asked for.
bool QuitPosted() { return DuiLib::win::QuitRequested(); }

TEST_F(UpdateDriver, CurrentInstallationEnablesTheStartButtonAndRunsNoUpdate)
{
    script->connectResults = {true};
    script->serverVersion = L"1.0.1";
    script->serverLVersion = L"7";
    // The driver waits for the main window's panels first.
    record.prepared = false;
    // record.prepared turns true on the third pause, so the driver must wait through two pauses
    // before it checks the version.
    int sleeps = 0;
    clock.onSleep = [&] {
        if (++sleeps == 3) record.prepared = true;
    };
    // Disabled beforehand, so an enabled button at the end shows that the driver enabled it.
    enterGame->SetEnabled(false);

    RunDriver();

    EXPECT_TRUE(EnterGameEnabled());
    EXPECT_FALSE(record.needUpdate);
    // The server's 1.0.1 equals the 1.0.1 written by SetUp, so RunUpdate is never called.
    EXPECT_TRUE(script->runVersions.empty());
    EXPECT_EQ(progressBar->GetValue(), 100);
    EXPECT_EQ(ProgressText(), L"") << "the check sets the bar only";
    EXPECT_EQ(LogText(), "");
}

TEST_F(UpdateDriver, PackagesAreInstalledInOrderAndEachVersionStepIsSaved)
{
    const fs::path first = temp / "1.0.2.upd";
    const fs::path second = temp / "1.0.3.upd";
    testsupport::WriteFile(game / "readme.txt", "zero");
    fs::create_directories(game / "maps");
    ScriptUpdate("1.0.3", "7",
                 {Progress(first, 1500, 3000),
                  ReadyZip(first, {{"readme.txt", "one"}, {"tool.sh", "#!/bin/sh\n", 0755}}),
                  VersionStep("1.0.2"),
                  ReadyZip(second, {{"readme.txt", "two"}, {"maps/new.map", "map"}}),
                  VersionStep("1.0.3"),
                  Complete()});
    bool disabledWhileUpdating = false;
    // onConnect enables the button, so a disabled button at RunUpdate proves that the driver
    // disabled it between connecting and updating.
    script->onConnect = [&] { enterGame->SetEnabled(true); };
    script->onRunUpdate = [&] { disabledWhileUpdating = !EnterGameEnabled(); };

    RunDriver();

    EXPECT_TRUE(disabledWhileUpdating);
    EXPECT_EQ(testsupport::ReadFile(game / "readme.txt"), "two");
    EXPECT_EQ(testsupport::ReadFile(game / "maps/new.map"), "map");
    // Checked only where the filesystem keeps permission bits.
    if (testsupport::kPermissionBits) {
        EXPECT_EQ(fs::status(game / "tool.sh").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    }
    EXPECT_EQ(StoredVersion("Version"), "1.0.3");
    EXPECT_EQ(StoredVersion("LVersion"), "7");
    EXPECT_EQ(VersionText(), L"1.0.3");
    EXPECT_EQ(ProgressText(), L"100%");
    EXPECT_FALSE(fs::exists(temp)) << "the download directory goes after each .upd package";
    EXPECT_FALSE(record.needUpdate);
    EXPECT_TRUE(EnterGameEnabled());
    // Two packages were installed, and the game client was ended twice.
    EXPECT_EQ(gameClientEnds, 2);
    // One RunUpdate, carrying the version from before the update, even though two packages and two
    // version steps follow.
    EXPECT_EQ(script->runVersions, std::vector<std::wstring>{L"1.0.1"});
    EXPECT_EQ(script->runLVersions, std::vector<std::wstring>{L"7"});
    EXPECT_EQ(script->queryStepCalls, 1);
    // The service was taken down for the installation and set up again.
    EXPECT_TRUE(record.serviceRemoved);
    EXPECT_FALSE(services.Commands().empty());
    // Done: the module is released and unloaded.
    EXPECT_EQ(script->objectsReleased, script->objectsMade);
    EXPECT_EQ(record.liveUpdate, nullptr);
    EXPECT_EQ(LiveUpdateHolder::Instance().module, nullptr);
    EXPECT_EQ(LogText(), "");
}

// A package that is not installed ends the update for this run: later
// packages are not installed and no later version is recorded, whatever
// the module reports, so the next start retries from the last good version.
TEST_F(UpdateDriver, FailedPackageStopsLaterPackagesAndVersions)
{
    // breakPackage runs as the Ready event's before hook and writes the download in the module's
    // place. record names the log line expected (null for none), and quit says whether the
    // launcher must ask to quit.
    struct Case {
        const char* name;
        std::function<void(const fs::path& package)> breakPackage;
        const char* record;
        bool quit;
    };
    const std::vector<Case> cases = {
        {"unpack",
         [](const fs::path& p) {
             fs::create_directories(p.parent_path());
             testsupport::WriteFile(p, "not a zip archive");
         },
         kUnzipFailure, false},
        // A pack index that is not one cannot be merged into the installation;
        // nothing else was written, so undoing it leaves the old version.
        {"install", [](const fs::path& p) { ASSERT_TRUE(WriteZip(p, {{"login.dat.i", "not an index"}})); },
         kInstallFailure, false},
        {"game client not ended", [this](const fs::path& p) {
             endGameClientResult = false;
             ASSERT_TRUE(WriteZip(p, {{"a.txt", "x"}}));
         },
         nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts again from 1.0.1, no b.txt, a 135-byte index file and cleared flags,
        // whatever the previous case left.
        WriteVersions("1.0.1", "7");
        fs::remove(game / "b.txt");
        record.packageFailed = false;
        record.versionChecked = false;
        endGameClientResult = true;
        DuiLib::win::ConsumeQuit();
        testsupport::WriteFile(game / "login.dat.i", std::string(135, 'i'));

        const fs::path broken = temp / "1.0.2.upd";
        const fs::path later = temp / "1.0.3.upd";
        *script = scripted::Script{};
        scripted::Event brokenReady = Ready(broken);
        brokenReady.before = [&] { c.breakPackage(broken); };
        // The run's result is false, so the module also reports the update as failed.
        ScriptUpdate("1.0.3", "7",
                     {brokenReady, VersionStep("1.0.2"), ReadyZip(later, {{"b.txt", "later"}}), VersionStep("1.0.3"),
                      Complete()},
                     false);

        RunDriver();

        // 1.0.1 stays, although the module goes on to report 1.0.2 and then 1.0.3.
        EXPECT_EQ(StoredVersion("Version"), "1.0.1");
        EXPECT_EQ(VersionText(), L"1.0.1");
        EXPECT_FALSE(fs::exists(game / "b.txt"));
        EXPECT_FALSE(record.needUpdate);
        EXPECT_TRUE(EnterGameEnabled());
        EXPECT_EQ(script->runVersions.size(), 1u) << "a failed update is not retried";
        if (c.record) {
            EXPECT_EQ(LogLinesWith(c.record), 1) << LogText();
        }
        // Only the case whose game client could not be ended posts a quit.
        EXPECT_EQ(QuitPosted(), c.quit);
    }
}

// A ".tre" package copies index files as they are and keeps its download
// directory; a ".upd" package merges them (a broken index then fails).
TEST_F(UpdateDriver, TrePackageCopiesIndexesPlainly)
{
    const fs::path package = temp / "full-1.0.3.tre";
    testsupport::WriteFile(game / "login.dat.i", std::string(135, 'i'));
    ScriptUpdate("1.0.3", "7",
                 {ReadyZip(package, {{"login.dat.i", "plain copy"}, {"a.txt", "a"}}), VersionStep("1.0.3"),
                  Complete()});

    RunDriver();

    // A .upd package would try to merge this content into the index and fail; a .tre package
    // copies it over.
    EXPECT_EQ(testsupport::ReadFile(game / "login.dat.i"), "plain copy");
    EXPECT_EQ(StoredVersion("Version"), "1.0.3");
    // The kept directory is named after the package without its extension.
    EXPECT_TRUE(fs::exists(temp / "full-1.0.3")) << "only .upd packages remove their download directory";
    EXPECT_EQ(LogText(), "");
}

TEST_F(UpdateDriver, OtherDownloadedFilesAreNotInstalled)
{
    const fs::path notes = temp / "notes.zip";
    ScriptUpdate("1.0.2", "7", {ReadyZip(notes, {{"a.txt", "a"}}), VersionStep("1.0.2"), Complete()});

    RunDriver();

    // A .zip download is neither unpacked into the game directory nor removed, yet its version
    // step is still recorded.
    EXPECT_FALSE(fs::exists(game / "a.txt"));
    EXPECT_EQ(StoredVersion("Version"), "1.0.2");
    EXPECT_TRUE(fs::exists(notes));
}

TEST_F(UpdateDriver, DownloadProgressNeedsAKnownTotal)
{
    const fs::path package = temp / "1.0.2.upd";
    progressText->SetText(L"7%");
    // A total of 0 and then -1 gives no percentage, so the 7% set beforehand stays; the second
    // run's 1500 of 3000 then shows 50%.
    ScriptUpdate("1.0.2", "7", {Progress(package, 10, 0), Progress(package, 5, -1)}, false);
    script->runs.push_back({{Progress(package, 1500, 3000)}, false});
    int runs = 0;
    std::wstring afterFirstRun;
    // Read as the second RunUpdate starts, after all of the first run's progress events.
    script->onRunUpdate = [&] {
        if (++runs == 2) afterFirstRun = ProgressText();
    };
    clock.onSleep = [&] {
        // Shutting down during the pause that follows the second run, so no third RunUpdate is
        // made.
        if (runs == 2) record.shuttingDown = true;
    };

    RunDriver();

    EXPECT_EQ(afterFirstRun, L"7%");
    EXPECT_EQ(ProgressText(), L"50%");
    EXPECT_EQ(script->queryStepCalls, 3);
}

// Both windows last six minutes on the tick count, with pauses between
// failed attempts that start at one second and double up to thirty.
TEST_F(UpdateDriver, EachWindowEndsBusyAfterSixMinutesOfPausedRetries)
{
    struct Case {
        const char* name;
        bool serverAnswers;
    };
    // Pauses double from 1000 ms (1000, 2000, 4000, 8000, 16000), and the next one, 32000, is
    // capped at 30000.
    const std::vector<std::uint32_t> expectedGaps = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (const Case c : {Case{"version server down", false}, Case{"update never finishes", true}}) {
        SCOPED_TRACE(c.name);
        *script = scripted::Script{};
        record.versionChecked = false;
        record.needUpdate = false;
        record.prepareTick = clock.Now();
        enterGame->SetEnabled(false);
        script->connectResults = {c.serverAnswers};
        script->serverVersion = L"1.0.2";
        std::vector<std::uint32_t> attempts;
        const auto attempt = [&] { attempts.push_back(clock.Now()); };
        (c.serverAnswers ? script->onRunUpdate : script->onConnect) = attempt;
        std::uint32_t windowStart = 0;
        const int busyBefore = LogLinesWith(kBusy);
        if (c.serverAnswers) {
            // When the server answers, the update's window is counted from the Connect, apart from
            // the version check's window.
            script->onConnect = [&] { windowStart = clock.Now(); };
        } else {
            windowStart = clock.Now();
        }

        RunDriver();

        ASSERT_GE(attempts.size(), expectedGaps.size() + 1);
        for (std::size_t i = 0; i < expectedGaps.size(); ++i)
            EXPECT_EQ(attempts[i + 1] - attempts[i], expectedGaps[i]) << "gap " << i;
        // The five doubled pauses sum to 31 s, and 30 s pauses cover the rest; no attempt starts
        // after the 360000 ms mark.
        EXPECT_LE(attempts.back() - windowStart, 360000u);
        // The clock stops 1 ms past six minutes, because the last pause is cut to end with the
        // window.
        EXPECT_EQ(clock.Now() - windowStart, 360001u) << "the last pause ends with the window";
        EXPECT_LT(attempts.size(), 25u);
        // A single busy line for each window that runs out, counted from the lines already logged.
        EXPECT_EQ(LogLinesWith(kBusy) - busyBefore, 1) << LogText();
        EXPECT_FALSE(record.needUpdate);
        EXPECT_TRUE(EnterGameEnabled());
    }
}

TEST_F(UpdateDriver, FirstWindowCountsFromPreparation)
{
    script->connectResults = {false};
    // Preparation lies 359500 ms back, which leaves 500 ms of the first window, less than the
    // first 1000 ms pause.
    const std::uint32_t prepared = clock.Now() - 359500;
    record.prepareTick = prepared;

    RunDriver();

    EXPECT_EQ(script->connectUrls.size(), 1u);
    // One Connect; its pause is cut to the 500 ms left, plus the 1 ms that closes the window, and
    // then the busy line follows.
    EXPECT_EQ(clock.Now() - prepared, 360001u) << "the pause is cut to what is left of the window";
    EXPECT_EQ(LogLinesWith(kBusy), 1);
}

TEST_F(UpdateDriver, ClosingTheLauncherEndsTheWaitsWithoutARecord)
{
    script->connectResults = {false};
    int sleeps = 0;
    // Shutdown is flagged on the 30th sleep. Pauses are slept in steps, and the next check ends
    // the wait.
    clock.onSleep = [&] {
        if (++sleeps == 30) record.shuttingDown = true;
    };

    RunDriver();

    EXPECT_EQ(sleeps, 30) << "the pause ends at its next step";
    EXPECT_EQ(script->connectUrls.size(), 2u);
    // Closing the launcher is not a busy network, so nothing is logged.
    EXPECT_EQ(LogLinesWith(kBusy), 0);
}

TEST_F(UpdateDriver, NoPackageIsInstalledOnceTheLauncherIsClosing)
{
    const fs::path package = temp / "1.0.2.upd";
    ScriptUpdate("1.0.2", "7", {ReadyZip(package, {{"a.txt", "a"}}), VersionStep("1.0.2"), Complete()});
    // Flagged as the update starts, so the Ready package that follows is not installed and 1.0.1
    // stays recorded.
    script->onRunUpdate = [&] { record.shuttingDown = true; };

    RunDriver();

    EXPECT_FALSE(fs::exists(game / "a.txt"));
    EXPECT_EQ(StoredVersion("Version"), "1.0.1");
}

// A package that fails half-way after rewriting a file is undone as far as
// it can be; the installation is then incomplete: the game is not started
// (the status line says why) until the next start completes it from the
// package kept beside the journal, without the update server.
TEST_F(UpdateDriver, PackageFailedHalfWayIsCompletedAtTheNextStart)
{
    testsupport::WriteFile(game / "a.txt", "old a");
    // A directory where the package has a file: its copy fails.
    fs::create_directories(game / "blocked/inside");
    const fs::path package = temp / "1.0.2.upd";
    // While this package is installed, DescribeReadyPackage answers 1.0.1 to 1.0.2.
    scripted::Event ready = ReadyZip(package, {{"a.txt", "new a"}, {"blocked", "a file"}});
    ready.packageFrom = L"1.0.1";
    ready.packageTo = L"1.0.2";
    ScriptUpdate("1.0.2", "7", {ready, VersionStep("1.0.2"), Complete()});
    auto statusText = std::make_unique<DuiLib::CControlUI>();
    // The status control belongs to the test; the window only holds a pointer to it.
    record.updateWnd->statusTxt = statusText.get();

    RunDriver();

    EXPECT_EQ(LogLinesWith(kInstallFailure), 1) << LogText();
    EXPECT_EQ(StoredVersion("Version"), "1.0.1");
    EXPECT_TRUE(record.installIncomplete);
    EXPECT_FALSE(EnterGameEnabled());
    EXPECT_EQ(std::wstring(statusText->GetText().c_str()), update::InstallFailedText().ToStdWstring());
    EXPECT_TRUE(fs::exists(game / install::kIncompleteName));
    EXPECT_TRUE(fs::exists(game / install::kKeptPackageName));
    // EnterGame while the installation is incomplete posts no quit.
    record.EnterGame();
    EXPECT_FALSE(QuitPosted()) << "the game is not started";

    // The player clears the way; the next start has no update server.
    fs::remove_all(game / "blocked");
    // The downloads are gone, so the second run can complete only from the package kept in the
    // game directory.
    fs::remove_all(temp);
    record.versionChecked = false;
    record.packageFailed = false;
    record.needUpdate = false;
    // The server is down and there are no runs, so the completion cannot come from the update
    // module.
    script->connectResults = {false};
    script->runs.clear();
    // Shutdown is flagged once more than a second has passed since preparation, which ends the
    // retry window early.
    clock.onSleep = [&] { record.shuttingDown = clock.Now() - record.prepareTick > 1000; };

    RunDriver();

    EXPECT_EQ(testsupport::ReadFile(game / "a.txt"), "new a");
    EXPECT_EQ(testsupport::ReadFile(game / "blocked"), "a file");
    EXPECT_EQ(StoredVersion("Version"), "1.0.2");
    EXPECT_FALSE(record.installIncomplete);
    // The incomplete marker, the kept package and the journal are all removed once completion
    // succeeds.
    for (const char* ours : {install::kIncompleteName, install::kKeptPackageName, install::kJournalName})
        EXPECT_FALSE(fs::exists(game / ours)) << ours;
    EXPECT_EQ(LogLinesWith("the interrupted installation of version 1.0.2 was completed"), 1) << LogText();
}

// Marked incomplete with nothing kept to complete it: the update asks the
// module for the installation from "0.0" (the full package) and installs it
// over a reset installation; until then the game stays closed.
TEST_F(UpdateDriver, IncompleteInstallationWithoutItsPackageTakesTheFullPackage)
{
    struct Case {
        const char* name;
        bool serverAnswers;
        bool whole;
    };
    for (const Case& c : {Case{"server answers", true, true}, Case{"server down", false, false}}) {
        SCOPED_TRACE(c.name);
        {
            // Marks the installation incomplete with an empty package record, so nothing kept can
            // complete it.
            os::TreeRoot root;
            ASSERT_TRUE(root.Open(game.native()));
            ASSERT_TRUE(install::MarkIncomplete(root, install::PackageRecord{}));
        }
        // A file inside data/ that a whole directory from the full package must replace.
        testsupport::WriteFile(game / "data/stale.map", "from a half-installed package");
        WriteVersions("1.0.1", "7");
        record.versionChecked = false;
        record.packageFailed = false;
        record.shuttingDown = false;
        *script = scripted::Script{};
        scripted::Event full = ReadyZip(temp / "full-1.0.3.upd", {{"data/", ""}, {"data/map.map", "map"}});
        full.packageFrom = L"*";
        full.packageTo = L"1.0.3";
        ScriptUpdate("1.0.3", "7", {full, VersionStep("1.0.3"), Complete()});
        script->connectResults = {c.serverAnswers};
        // Shutdown is flagged after a second, so the server-down case ends without waiting out the
        // window.
        clock.onSleep = [&] { record.shuttingDown = clock.Now() - record.prepareTick > 1000; };
        record.prepareTick = clock.Now();

        RunDriver();

        EXPECT_EQ(EnterGameEnabled(), c.whole);
        EXPECT_EQ(record.installIncomplete.load(), !c.whole);
        EXPECT_EQ(fs::exists(game / install::kIncompleteName), !c.whole);
        ASSERT_FALSE(script->connectVersions.empty());
        // Both cases connect with 0.0, asking for the full package, whether or not the server
        // answers.
        EXPECT_EQ(script->connectVersions.back(), L"0.0");
        // With the server down, nothing is installed; the incomplete marker and the closed game
        // were already checked.
        if (!c.whole) continue;
        EXPECT_EQ(script->runVersions, std::vector<std::wstring>{L"0.0"});
        EXPECT_EQ(StoredVersion("Version"), "1.0.3");
        EXPECT_EQ(testsupport::ReadFile(game / "data/map.map"), "map");
        EXPECT_FALSE(fs::exists(game / "data/stale.map")) << "the full package's directory arrives whole";
    }
}

// serverChosen false clears the server SetUp chose; enabled is the button state expected at the
// end.
struct ButtonCase {
    const char* name;
    bool serverAnswers;
    const char* serverVersion;
    bool serverChosen;
    bool enabled;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class StartButton : public UpdateDriver, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(StartButton, EndStateFollowsTheOutcomeAndTheServerChoice)
{
    const ButtonCase& c = GetParam();
    if (!c.serverChosen) ChosenServer::Set({});
    script->connectResults = {c.serverAnswers};
    script->serverVersion = wxString(c.serverVersion).ToStdWstring();
    script->serverLVersion = L"7";
    script->runs = {{{VersionStep(c.serverVersion), Complete()}, true}};
    // Starts from the opposite state, so the check shows that the driver set it.
    enterGame->SetEnabled(!c.enabled);

    RunDriver();

    EXPECT_EQ(EnterGameEnabled(), c.enabled);
}

// Only an update that installed a version with no server chosen leaves the button disabled. A
// current installation, or a busy network, enables it whether or not a server was chosen.
INSTANTIATE_TEST_SUITE_P(Cases, StartButton,
                         ::testing::Values(ButtonCase{"CurrentWithServer", true, "1.0.1", true, true},
                                           ButtonCase{"CurrentNoServerChosen", true, "1.0.1", false, true},
                                           ButtonCase{"UpdatedWithServer", true, "1.0.2", true, true},
                                           ButtonCase{"UpdatedNoServerChosen", true, "1.0.2", false, false},
                                           ButtonCase{"BusyNoServerChosen", false, "1.0.2", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A launcher package holds launcherupdate.exe: it is handed to that program
// rather than installed.
class SelfUpdate : public UpdateDriver {
protected:
    // The package is unpacked into a directory of the same name without .upd.
    const fs::path package = temp / "launcher-8.upd";
    const fs::path unpacked = temp / "launcher-8";

    // With serviceFilesOnly, only the two reRare files are taken from this package.
    scripted::Event LauncherPackageReady(bool serviceFilesOnly = false) const
    {
        return ReadyZip(package,
                        {{"launcherupdate.exe", "#!/bin/sh\n", 0755},
                         {"launcher", "new launcher", 0755},
                         {"reRare.dll", "new library"},
                         {"reRare.exe", "new program", 0755}},
                        serviceFilesOnly);
    }
};

TEST_F(SelfUpdate, HandsTheUnpackedLauncherToTheSelfUpdateProgramAndQuits)
{
    // Version 1.0.1 equals the stored one, and LVersion goes from the stored 7 to 8.
    ScriptUpdate("1.0.1", "8", {LauncherPackageReady(), LVersionStep(), Complete()});

    RunDriver();

    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, Wx(unpacked).ToStdWstring() + L"/launcherupdate.exe");
    EXPECT_EQ(started[0].parameters,
              L"\"" + Wx(unpacked).ToStdWstring() + L"/*" + Wx(game).ToStdWstring() + L"/");
    EXPECT_TRUE(started[0].serviceRemovedBefore) << "the protection service goes before the hand-over";
    EXPECT_TRUE(QuitPosted());
    // Recorded by the program with the launcher files, in one change.
    EXPECT_EQ(StoredVersion("LVersion"), "7");
    // The copy of version.ini beside the unpacked files carries LVersion 8, while the game's own
    // file keeps 7.
    EXPECT_EQ(testsupport::ReadTextFile(unpacked / "version.ini"), "[Version]\nVersion=1.0.1\nLVersion=8\n");
    EXPECT_EQ(gameClientEnds, 1);
    EXPECT_TRUE(services.Commands().empty()) << "the new launcher sets the service up on its start";
    EXPECT_FALSE(fs::exists(game / "launcher")) << "the launcher installs nothing of it itself";
    // The protection program keeps its old content; only the self-update program installs it.
    EXPECT_EQ(testsupport::ReadFile(game / "reRare.exe"), "protection program");
    EXPECT_TRUE(fs::exists(unpacked / "launcherupdate.exe")) << "the unpacked package stays for the program";
    EXPECT_EQ(LogText(), "");
}

TEST_F(SelfUpdate, ProgramThatCannotStartLeavesLVersionForTheNextStart)
{
    // The start fails, so there is no quit, and the launcher goes on with the service set up
    // again.
    startProgramResult = false;
    ScriptUpdate("1.0.1", "8", {LauncherPackageReady(), LVersionStep(), Complete()});

    RunDriver();

    EXPECT_EQ(started.size(), 1u);
    EXPECT_FALSE(QuitPosted());
    EXPECT_EQ(StoredVersion("LVersion"), "7");
    EXPECT_EQ(LogLinesWith("): can not start the self-update program "), 1) << LogText();
    EXPECT_FALSE(services.Commands().empty()) << "the protection service is set up again";
    EXPECT_TRUE(EnterGameEnabled());
}

struct FailedBeforeCase {
    const char* name;
    const char* failedLVersion;
    bool handedOver;
};

void PrintTo(const FailedBeforeCase& c, std::ostream* os) { *os << c.name; }

class FailedBefore : public SelfUpdate, public ::testing::WithParamInterface<FailedBeforeCase> {};

// launcherupdate.exe keeps the versions of a package it could not install:
// a package of that LVersion is not handed over again (the player would
// see the launcher download it and restart at every start), another one is.
TEST_P(FailedBefore, PackageOfAFailedLVersionIsNotHandedOverAgain)
{
    // The file has the version.ini layout and names the LVersion whose installation failed.
    testsupport::WriteFile(game / "launcherupdate.failed",
                           std::string("[Version]\nVersion=1.0.1\nLVersion=") + GetParam().failedLVersion + "\n");
    ScriptUpdate("1.0.1", "8", {LauncherPackageReady(), LVersionStep(), Complete()});

    RunDriver();

    EXPECT_EQ(started.size(), GetParam().handedOver ? 1u : 0u);
    EXPECT_EQ(QuitPosted(), GetParam().handedOver);
    EXPECT_EQ(StoredVersion("LVersion"), "7");
    EXPECT_EQ(LogLinesWith("): the launcher package of LVersion 8 could not be installed before"),
              GetParam().handedOver ? 0 : 1)
        << LogText();
    if (!GetParam().handedOver) {
        EXPECT_TRUE(EnterGameEnabled());
    }
}

// 7.9 differs from 8, so that package is handed over; 8 matches, so the package is skipped and
// logged.
INSTANTIATE_TEST_SUITE_P(Cases, FailedBefore,
                         ::testing::Values(FailedBeforeCase{"SameLVersion", "8", false},
                                           FailedBeforeCase{"EarlierLVersion", "7.9", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelfUpdate, ServiceFilesOnlyTakesTheTwoProtectionFiles)
{
    // Removed first, so a library present afterwards can only have come from the package.
    fs::remove(game / "reRare.dll");
    // LVersion 7 equals the stored one and there is no LVersionStep, so only the service files are
    // taken.
    ScriptUpdate("1.0.1", "7", {LauncherPackageReady(true), Complete()});

    RunDriver();

    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(QuitPosted());
    EXPECT_EQ(testsupport::ReadFile(game / "reRare.dll"), "new library");
    EXPECT_EQ(testsupport::ReadFile(game / "reRare.exe"), "new program");
    EXPECT_FALSE(fs::exists(game / "launcher"));
    EXPECT_FALSE(fs::exists(game / "launcherupdate.exe"));
    EXPECT_TRUE(fs::exists(package)) << "the download directory is kept";
    EXPECT_TRUE(record.serviceRemoved);
    EXPECT_FALSE(services.Commands().empty()) << "installed and started again at the end";
    EXPECT_EQ(StoredVersion("LVersion"), "7");
    EXPECT_TRUE(EnterGameEnabled());
}

TEST_F(SelfUpdate, GameClientThatCannotBeEndedQuitsTheLauncher)
{
    // Ending the game client fails, yet the hand-over is still made and the quit is still posted.
    endGameClientResult = false;
    ScriptUpdate("1.0.1", "8", {LauncherPackageReady(), LVersionStep(), Complete()});

    RunDriver();

    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(started.size(), 1u) << "the hand-over still follows";
}

}  // namespace
