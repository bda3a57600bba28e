// A disk too full for the next package: the update stops before anything
// changes, and the update panel says how much room it needs and where. The
// program directory is a small file system of the test's own (a tmpfs in a
// mount namespace).
#include "support/mount_namespace.h"
#include "update_fixture.h"

#include "launcher/ui/update_wnd.h"
#include "launcher/install/install_journal.h"

#include <random>

using namespace updatetest;

namespace {

class FullDisk : public UpdateTest {
protected:
    void SetUp() override
    {
        if (testsupport::InMountNamespace()) ASSERT_TRUE(testsupport::MountSmallDisk(game, 24 << 20));
        UpdateTest::SetUp();
        statusText = std::make_unique<DuiLib::CControlUI>();
        record.updateWnd->statusTxt = statusText.get();
        InstallScriptedModule();
    }

    std::unique_ptr<DuiLib::CControlUI> statusText;
};

TEST_F(FullDisk, UpdateStopsBeforeAnythingChangesAndSaysHowMuchRoomItNeeds)
{
    if (!testsupport::InMountNamespace()) {
        RUN_IN_MOUNT_NAMESPACE();
        return;
    }
    constexpr std::uint64_t kMegabyte = 1 << 20;
    std::mt19937 rng(5);
    std::string big(3 * kMegabyte, '\0');
    for (char& c : big) c = static_cast<char>(rng());
    struct Case {
        const char* name;
        // Free before the package is downloaded; the package holds 3 MB
        // that do not compress.
        std::uint64_t free;
        bool installed;
    };
    const std::vector<Case> cases = {
        {"no room to unpack", 4 * kMegabyte, false},
        {"room to unpack, not to install", 7 * kMegabyte, false},
        {"room for both", 12 * kMegabyte, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(temp);
        fs::remove(game / "big.bin");
        WriteVersions("1.0.1", "7");
        record.versionChecked = false;
        record.packageFailed = false;
        statusText->SetText(L"");
        testsupport::WriteFile(game / "run.log", "");
        ASSERT_TRUE(testsupport::LeaveFree(game, c.free));
        *script = scripted::Script{};
        ScriptUpdate("1.0.2", "7",
                     {ReadyZip(temp / "1.0.2.upd", {{"big.bin", big}}), VersionStep("1.0.2"), Complete()});

        RunDriver();

        EXPECT_EQ(StoredVersion("Version"), c.installed ? "1.0.2" : "1.0.1");
        EXPECT_EQ(fs::exists(game / "big.bin"), c.installed);
        EXPECT_FALSE(fs::exists(game / install::kJournalName));
        EXPECT_FALSE(record.installIncomplete);
        EXPECT_TRUE(EnterGameEnabled());
        const std::wstring status = statusText->GetText().c_str();
        if (c.installed) {
            EXPECT_EQ(status, L"");
            EXPECT_EQ(LogText(), "");
            continue;
        }
        // How much, and where.
        EXPECT_NE(status.find(L"磁盘空间不足"), std::wstring::npos) << wxString(status);
        EXPECT_NE(status.find(L" MB"), std::wstring::npos) << wxString(status);
        const std::wstring where = Wx(c.free < 5 * kMegabyte ? temp : game).ToStdWstring();
        EXPECT_NE(status.find(where), std::wstring::npos) << wxString(status);
        EXPECT_EQ(LogLinesWith("not enough disk space in"), 1) << LogText();
    }
}

}  // namespace
