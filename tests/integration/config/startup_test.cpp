// Start-up as Init runs it: run log, settings files with their migration
// and message boxes, then the configured addresses.
#include "launcher/config/display_settings.h"
#include "launcher/config/settings_record.h"
#include "launcher/config/version_record.h"
#include "launcher/launcher.h"
#include "platform/duilib/headless/headless_testing.h"
#include "platform/os/program_dir.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <regex>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The exact text start-up shows when resolution.ini cannot be read; MessageTexts compares it
// whole, so any change to the wording must also be made here.
const std::wstring kDisplayMessage = L"游戏无法启动，缺少 Resolution.ini 文件或重新安装游戏！";
const std::wstring kVersionMessage = L"游戏无法启动，缺少 Version.ini 文件或重新安装游戏！";

// Each test runs Init against its own empty temporary directory, which serves as the program
// directory, with the settings singletons reset beforehand.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        os::SetProgramDirectoryOverride(wxString::FromUTF8(dir.dir()).ToStdWstring());
        DuiLib::Headless::ClearMessageBoxes();
        // These singletons outlive a test, so they are reset here; otherwise values loaded by an
        // earlier test could make a later one pass.
        SettingsRecord::Instance() = SettingsRecord();
        DisplaySettings::Instance() = DisplaySettings();
        VersionRecord::Instance().SetVersion(wxString());
        VersionRecord::Instance().SetLVersion(wxString());
    }
    void TearDown() override
    {
        // Shutdown runs while the override still points at the temporary directory, so any file it
        // touches is one of this test's own.
        record.Shutdown();
        os::SetProgramDirectoryOverride(L"");
    }
    // Returns the boxes' texts in the order they were shown, and checks along the way that every
    // box carries the same caption and has no owner window.
    std::vector<std::wstring> MessageTexts() const
    {
        std::vector<std::wstring> texts;
        for (const auto& box : DuiLib::Headless::MessageBoxes()) {
            EXPECT_EQ(box.caption, L"错误");
            EXPECT_EQ(box.owner, nullptr);
            texts.push_back(box.text);
        }
        return texts;
    }
    std::string RunLog() const { return ReadFile(dir / "run.log"); }

    // The directory is declared before the record, so it is built first and destroyed last, after
    // the record has let go of its files.
    TempDir dir;
    LauncherFrameWnd record;
};

TEST_F(Startup, OldInstallationIsMigratedAndLogged)
{
    WriteFile(dir / "tn.ini", "[Setup]\r\nServerListUrl=http://127.0.0.1:9/list.xml\r\nVersion=1.2.3\r\n");
    record.Init();
    ASSERT_NE(record.runLog, nullptr);

    // Compared byte for byte: migration writes the Version taken from tn.ini, LVersion 0.0 and
    // '\n' line endings, even though tn.ini used "\r\n".
    EXPECT_EQ(ReadFile(dir / "version.ini"), "[Version]\nVersion=1.2.3\nLVersion=0.0\n");
    EXPECT_EQ(VersionRecord::Instance().GetVersion(), "1.2.3");
    EXPECT_EQ(VersionRecord::Instance().GetLVersion(), "0.0");
    EXPECT_EQ(DisplaySettings::Instance().resolution, "1");
    EXPECT_TRUE(DisplaySettings::Instance().voice);
    EXPECT_EQ(record.serverListUrl1, "http://127.0.0.1:9/list.xml");
    EXPECT_TRUE(MessageTexts().empty());

    // The migrated Voice of 82 is no boolean: one warning line, and no error.
    const std::string log = RunLog();
    // [^\n]* keeps the whole match on one log line, so the 82 and the key name must both appear in
    // the same warning.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(: Warning: [^\n]*82[^\n]*Voice)"))) << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    EXPECT_EQ(log.find("launcher Init!"), std::string::npos) << log;
}

// A launcher started with no umask (by a service, say, and as root) still
// creates nothing another user could rewrite.
TEST_F(Startup, FilesItCreatesAreWritableByTheOwnerOnlyWhateverTheUmask)
{
    WriteFile(dir / "tn.ini", "[Setup]\nVersion=1.2.3\n");
    // With a zero umask, only the modes the launcher asks for count; the old umask comes back
    // right after Init so later tests keep it.
    const mode_t before = ::umask(0);
    record.Init();
    ::umask(before);
    for (const char* name : {"run.log", "version.ini", "resolution.ini"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
        // Masking with 0777 drops the file-type bits; 0644 means the owner may read and write,
        // while group and others may only read.
        EXPECT_EQ(st.st_mode & 0777, 0644u) << name;
    }
}

TEST_F(Startup, MissingTnIniIsAnErrorLineAndDefaultsStand)
{
    WriteFile(dir / "resolution.ini", "[Setting]\nResolution=0\nVoice=1\n");
    WriteFile(dir / "version.ini", "[Version]\nVersion=2.0\nLVersion=4\n");
    record.Init();
    const std::string log = RunLog();
    // \d+ stands in for the source line number, so edits to settings_startup.cpp do not break the
    // match.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(: Error: [^\n]*settings_startup\.cpp\(\d+\): load tn\.ini error\n)")))
        << log;
    // The files given here hold only valid values, so there is nothing to warn about.
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    EXPECT_TRUE(record.serverListUrl1.empty());
    EXPECT_EQ(VersionRecord::Instance().GetVersion(), "2.0");
    EXPECT_TRUE(MessageTexts().empty());
    // Only run.log was added; tn.ini is made by the first save, not by start-up.
    EXPECT_FALSE(std::filesystem::exists(dir / "tn.ini"));
}

TEST_F(Startup, UnreadableFilesShowTheMessagesAndStartUpGoesOn)
{
    WriteFile(dir / "tn.ini", "[Setup]\nServerListUrl=http://127.0.0.1:9/a.xml\n");
    // A directory under the file's name exists but cannot be read as a file, which drives the
    // load-failure path without touching permissions.
    std::filesystem::create_directory(dir / "resolution.ini");
    std::filesystem::create_directory(dir / "version.ini");
    WriteFile(dir / "Do.ini", "[Addr]\nCDNUpdateVersionUrl=http://127.0.0.1:9/cdn/\n");
    record.Init();
    // Both messages appear in this order; Do.ini is still read afterwards, which shows that
    // start-up went on past them.
    EXPECT_EQ(MessageTexts(), (std::vector<std::wstring>{kDisplayMessage, kVersionMessage}));
    EXPECT_EQ(record.cdnUpdateVersionUrl, "http://127.0.0.1:9/cdn/");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "resolution.ini"));
}

// Unlike an unreadable file, a readable version.ini without a Version key shows no box and leaves
// the version empty.
TEST_F(Startup, VersionFileWithoutVersionKeyIsNoMessage)
{
    WriteFile(dir / "tn.ini", "[Setup]\n");
    WriteFile(dir / "resolution.ini", "[Setting]\nResolution=1\n");
    WriteFile(dir / "version.ini", "[Version]\nLVersion=3\n");
    record.Init();
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_TRUE(VersionRecord::Instance().GetVersion().empty());
}

}  // namespace
