// The version check against the scripted module: which versions and files
// call for an update, the fallback address, a missing module, and what the
// check clears on the way.
#include "launcher/update/download_progress.h"
#include "launcher/update/live_update_holder.h"
#include "update_fixture.h"

using namespace updatetest;

namespace {

const char* const kConnectError = "): can not connect update server! may be update server not open! ";

// The local pair is written to version.ini and the server pair is what the script answers;
// missingFile is deleted from the program directory before the check.
struct VersionCase {
    const char* name;
    const char* local;
    const char* localL;
    const char* server;
    const char* serverL;
    const char* missingFile;  // a protection file removed first, or null
    bool needUpdate;
};

// Lets gtest show the case name in failure messages instead of the struct's raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class VersionCompare : public UpdateTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionCompare, DecidesWhetherAnUpdateIsDue)
{
    const VersionCase& c = GetParam();
    InstallScriptedModule();
    WriteVersions(c.local, c.localL);
    if (c.missingFile) fs::remove(game / c.missingFile);
    // One successful answer, so the primary address is the only one contacted.
    script->connectResults = {true};
    script->serverVersion = wxString(c.server).ToStdWstring();
    script->serverLVersion = wxString(c.serverL).ToStdWstring();

    EXPECT_TRUE(record.CheckVersion());
    EXPECT_EQ(record.needUpdate.load(), c.needUpdate);
    EXPECT_EQ(script->connectUrls.size(), 1u);
    EXPECT_EQ(LogText(), "") << "a check that reached the server writes nothing";
}

// TextsNotNumbers, ServerLower and CaseMatters show the versions are compared as exact text: "1.2"
// against "1.10", a lower server version and a difference of case each still call for an update.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionCompare,
    ::testing::Values(VersionCase{"Equal", "1.0.3", "7", "1.0.3", "7", nullptr, false},
                      VersionCase{"ProgramMissing", "1.0.3", "7", "1.0.3", "7", "reRare.exe", true},
                      VersionCase{"LibraryMissing", "1.0.3", "7", "1.0.3", "7", "reRare.dll", true},
                      VersionCase{"TextsNotNumbers", "1.2", "7", "1.10", "7", nullptr, true},
                      VersionCase{"ServerLower", "2.0", "7", "1.9", "7", nullptr, true},
                      VersionCase{"LVersionDiffers", "1.0.3", "7", "1.0.3", "8", nullptr, true},
                      VersionCase{"CaseMatters", "1.0.3a", "7", "1.0.3A", "7", nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
    const char* name;
    std::vector<bool> answers;
    const char* fallback;
    bool result;
    std::size_t connects;
    const char* connectedUrl;  // null: nothing stored
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class VersionAddresses : public UpdateTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(VersionAddresses, TriesThePrimaryThenTheFallback)
{
    const AddressCase& c = GetParam();
    InstallScriptedModule();
    // Each connect attempt takes the next answer in order.
    script->connectResults = c.answers;
    script->serverVersion = L"1.0.1";
    script->serverLVersion = L"7";
    record.updateVersionUrl2 = wxString(c.fallback);
    const std::wstring primary = record.updateVersionUrl1.ToStdWstring();

    EXPECT_EQ(record.CheckVersion(), c.result);
    ASSERT_EQ(script->connectUrls.size(), c.connects);
    // The primary address is always tried first, whatever the answers.
    EXPECT_EQ(script->connectUrls[0], primary);
    if (c.connects > 1) {
        EXPECT_EQ(script->connectUrls[1], wxString(c.fallback).ToStdWstring());
    }
    for (std::size_t i = 0; i < c.connects; ++i) {
        // Every attempt passes the server's version and the record's CDN address.
        EXPECT_EQ(script->connectVersions[i], L"1.0.1");
        EXPECT_EQ(script->connectCdns[i], record.cdnUpdateVersionUrl.ToStdWstring());
    }
    LiveUpdateHolder& holder = LiveUpdateHolder::Instance();
    EXPECT_EQ(record.liveUpdate, &holder);
    if (c.connectedUrl) {
        EXPECT_EQ(std::wstring(holder.connectedUrl), wxString(c.connectedUrl).ToStdWstring());
        EXPECT_EQ(holder.connectedVersion, L"1.0.1");
    }
    EXPECT_EQ(LogLinesWith(kConnectError), c.result ? 0 : 1) << LogText();
    // The module stays loaded with its object either way (a failed check is
    // retried with a fresh one).
    EXPECT_NE(holder.patch, nullptr);
}

// PrimaryDownFallbackEmpty leaves a second true answer unused, because an empty fallback is never
// tried and the check fails after one attempt; BothDown expects two attempts and no stored
// address.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionAddresses,
    ::testing::Values(AddressCase{"PrimaryUp", {true}, "http://127.0.0.1:1/fallback.xml", true, 1,
                                  "http://127.0.0.1:1/primary/update.xml"},
                      AddressCase{"PrimaryDownFallbackUp", {false, true}, "http://127.0.0.1:1/fallback.xml", true, 2,
                                  "http://127.0.0.1:1/fallback.xml"},
                      AddressCase{"PrimaryDownFallbackEmpty", {false, true}, "", false, 1, nullptr},
                      AddressCase{"BothDown", {false}, "http://127.0.0.1:1/fallback.xml", false, 2, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, LongConnectedAddressIsCutTo1023Characters)
{
    InstallScriptedModule();
    script->connectResults = {true};
    // 17 characters of prefix plus 2000 of padding, well over the 1023 the holder keeps.
    record.updateVersionUrl1 = wxS("http://127.0.0.1/") + wxString(2000, wxS('a'));
    ASSERT_TRUE(record.CheckVersion());
    const std::wstring kept = LiveUpdateHolder::Instance().connectedUrl;
    EXPECT_EQ(kept, record.updateVersionUrl1.ToStdWstring().substr(0, 1023));
}

TEST_F(UpdateTest, SuccessfulCheckWiresTheObjectForTheUpdate)
{
    InstallScriptedModule();
    script->connectResults = {true};
    ASSERT_TRUE(record.CheckVersion());
    LivePatch* patch = LiveUpdateHolder::Instance().patch;
    ASSERT_NE(patch, nullptr);
    // The object must report events and download progress back to this record through the holder.
    EXPECT_EQ(patch->onEvent, &LauncherFrameWnd::liveUpdateProcess);
    EXPECT_EQ(patch->onProgress, &OnDownloadProgress);
    EXPECT_EQ(patch->holder, &LiveUpdateHolder::Instance());
    EXPECT_EQ(patch->owner, &record);
}

TEST_F(UpdateTest, EveryCheckStartsFromAFreshObject)
{
    InstallScriptedModule();
    // Three checks in a row: two failures, then a success.
    script->connectResults = {false, false, true};
    EXPECT_FALSE(record.CheckVersion());
    EXPECT_FALSE(record.CheckVersion());
    EXPECT_TRUE(record.CheckVersion());
    EXPECT_EQ(script->objectsMade, 3);
    // Three objects made and two released: each failed check's object goes before the next check,
    // and the successful one stays held.
    EXPECT_EQ(script->objectsReleased, 2);
}

// Without a usable module the launcher carries on as if it were current.
TEST_F(UpdateTest, UnusableModuleCountsAsCurrent)
{
    // The three cases share one fixture and run in order, so leftovers of one case can affect the
    // next.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool warning;
    };
    const std::vector<Case> cases = {
        {"missing", [] {}, false},
        {"not loadable", [this] { testsupport::WriteFile(game / "LiveUpdate.dll", "not a module"); }, true},
        {"no object", [this] {
             InstallScriptedModule();
             script->noPatch = true;
         },
         false},
    };
    // A module held loaded is found again by its path, so the scripted one
    // comes last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recreated for each case, so each case shows that the check removes the download
        // directory even without a usable module.
        fs::create_directories(temp / "1.0.2");
        record.needUpdate = false;
        // The log accumulates across cases, so only new warning lines are counted.
        const int warningsBefore = LogLinesWith("LiveUpdate.dll cannot be loaded");
        c.arrange();
        EXPECT_TRUE(record.CheckVersion());
        EXPECT_FALSE(record.needUpdate);
        EXPECT_EQ(LiveUpdateHolder::Instance().module, nullptr);
        EXPECT_EQ(LiveUpdateHolder::Instance().patch, nullptr);
        EXPECT_FALSE(fs::exists(temp)) << "the download directory goes at every check";
        EXPECT_EQ(LogLinesWith("LiveUpdate.dll cannot be loaded") - warningsBefore, c.warning ? 1 : 0) << LogText();
        // Windows refuses to remove the file of a module held loaded: only
        // the last case's.
        std::error_code loadedOnWindows;
        // The error_code overload keeps a refused removal from throwing.
        fs::remove(game / "LiveUpdate.dll", loadedOnWindows);
    }
    // script is set only once the third case has installed the scripted module.
    if (script) {
        // With noPatch the module makes no object, even though it is loaded.
        EXPECT_EQ(script->objectsMade, 0);
    }
}

TEST_F(UpdateTest, FreshInstallationLosesItsDataOnlyOnceTheServerAnswered)
{
    InstallScriptedModule();
    WriteVersions("0.0", "0");
    testsupport::WriteFile(game / "keep.txt", "x");
    fs::create_directories(game / "data/maps");
    testsupport::WriteFile(game / "data/maps/a.map", "old");
    script->connectResults = {false, true};

    // Present before the failed check to show that even a failed check removes it.
    fs::create_directories(temp);
    // First answer false: the check fails and the data tree is untouched.
    EXPECT_FALSE(record.CheckVersion());
    EXPECT_TRUE(fs::exists(game / "data/maps/a.map"));
    EXPECT_FALSE(fs::exists(temp));

    // Second answer true: the data tree goes, while other files in the program directory stay.
    EXPECT_TRUE(record.CheckVersion());
    EXPECT_FALSE(fs::exists(game / "data"));
    EXPECT_TRUE(fs::exists(game / "keep.txt"));
}

TEST_F(UpdateTest, InstalledVersionKeepsItsData)
{
    InstallScriptedModule();
    fs::create_directories(game / "data");
    script->connectResults = {true};
    EXPECT_TRUE(record.CheckVersion());
    EXPECT_TRUE(fs::exists(game / "data"));
}

TEST_F(UpdateTest, DownloadProgressShowsWholePercentsOnceTheTotalIsKnown)
{
    // The second argument is the total and the third is what is done; a zero total shows nothing
    // instead of dividing by zero.
    EXPECT_EQ(OnDownloadProgress(nullptr, 0, 10, 0, 0), 0);
    EXPECT_EQ(ProgressText(), L"");
    // 1999 of 3000 is 66.6%, shown truncated to the whole percent 66.
    EXPECT_EQ(OnDownloadProgress(nullptr, 3000, 1999, 0, 0), 0);
    EXPECT_EQ(ProgressText(), L"66%");
    EXPECT_EQ(progressBar->GetValue(), 66);

    // Once the launcher is closing, the answer ends the download.
    record.shuttingDown = true;
    // 2999 of 3000 would show 99%, but a closing launcher returns non-zero before the text or bar
    // changes.
    EXPECT_NE(OnDownloadProgress(nullptr, 3000, 2999, 0, 0), 0);
    EXPECT_EQ(ProgressText(), L"66%");
    record.shuttingDown = false;
}

}  // namespace
