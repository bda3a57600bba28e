/*
 * Tests how SettingsRecord, VersionRecord and DisplaySettings load and save their INI files in a
 * temporary program directory. It also tests how the migration functions build version.ini and
 * resolution.ini from an old tn.ini. Saves must keep the comments, sections, keys and raw bytes
 * they do not set. Loads must leave the file untouched, even when addresses are derived in memory.
 * Missing, oversized or directory entries must fail without creating or changing anything, and
 * FileCount checks throughout that no stray sibling is left.
 */
#include "config_test_support.h"
#include "support/text_file.h"

#include "launcher/config/display_settings.h"
#include "launcher/config/settings_migration.h"
#include "launcher/config/settings_record.h"
#include "launcher/config/version_record.h"

#include "platform/os/entry_status.h"

namespace {

using configtest::FileCount;
using configtest::LogCapture;
using configtest::Wx;
using testsupport::ReadTextFile;
using testsupport::WriteFile;

using configtest::Settings;

// Returns the identity from os::PathStatus, or a default-constructed one when the status call
// fails. Tests compare it across a load to show the file was not replaced.
os::FileIdentity Identity(const std::filesystem::path& p)
{
    os::EntryStatus status;
    return os::PathStatus(p.native(), status) ? status.identity : os::FileIdentity{};
}

TEST_F(Settings, DerivedVersionAddressesStayInMemory)
{
    const std::string text =
        "[Setup]\nServerListUrl=http://127.0.0.1/list.xml\nUpdateVersionUrl=http://127.0.0.1/up/version.xml\n"
        "UpdateVersionUrl2=http://127.0.0.1/patch/ver.xml\nServerAddr=10.0.0.1\n";
    WriteFile(*this / "tn.ini", text);
    SettingsRecord record;
    ASSERT_TRUE(record.Load(Wx(*this / "tn.ini")));
    EXPECT_EQ(record.serverListUrl, "http://127.0.0.1/list.xml");
    // Derived by inserting _newStyle before the last dot: .../up/version.xml becomes
    // .../up/version_newStyle.xml.
    EXPECT_EQ(record.newUpdateVersionUrl1, "http://127.0.0.1/up/version_newStyle.xml");
    // UpdateVersionUrl2 derives newUpdateVersionUrl2 the same way, so ver.xml becomes
    // ver_newStyle.xml.
    EXPECT_EQ(record.newUpdateVersionUrl2, "http://127.0.0.1/patch/ver_newStyle.xml");
    const std::string after = ReadTextFile(*this / "tn.ini");
    // The derived addresses are never written back; the file keeps its own keys only.
    EXPECT_EQ(after.find("NewUpdateVersionUrl"), std::string::npos) << after;
    EXPECT_NE(after.find("ServerAddr=10.0.0.1"), std::string::npos) << after;
    EXPECT_EQ(FileCount(dir.path()), 1u);
}

TEST_F(Settings, AddressWithoutDotDerivesNothingAndSavesNothing)
{
    // With no dot there is nothing to put _newStyle before, so nothing is derived and the file
    // keeps its identity.
    WriteFile(*this / "tn.ini", "[Setup]\nUpdateVersionUrl=nodot\n");
    const os::FileIdentity before = Identity(*this / "tn.ini");
    SettingsRecord record;
    ASSERT_TRUE(record.Load(Wx(*this / "tn.ini")));
    EXPECT_TRUE(record.newUpdateVersionUrl1.empty());
    EXPECT_EQ(Identity(*this / "tn.ini"), before);
}

TEST_F(Settings, SaveKeepsOtherKeysAndCarriesInvalidUtf8Through)
{
    // Raw bytes that are not valid UTF-8, in the same section and in another one, must come back
    // byte for byte beside the updated keys.
    const std::string text = "; comment\n[Setup]\nNewUpdateVersionUrl1=http://127.0.0.1/n1.xml\nServerAddr=old\n"
                             "Legacy=caf\xe9 \xff\xfe\n[Other]\nKey=\xc3\xa9t\xe9\n";
    WriteFile(*this / "tn.ini", text);
    SettingsRecord record;
    ASSERT_TRUE(record.Load(Wx(*this / "tn.ini")));
    record.serverAddr = "127.0.0.1";
    record.serverPort = "7000";
    // A non-ASCII value, checked below as its UTF-8 bytes.
    record.chargeUrl = wxString::FromUTF8("充值");
    record.serverSid = "s1";
    ASSERT_TRUE(record.Save());
    const std::string after = ReadTextFile(*this / "tn.ini");
    for (const char* kept : {"; comment\n", "NewUpdateVersionUrl1=http://127.0.0.1/n1.xml\n",
                             "Legacy=caf\xe9 \xff\xfe\n", "[Other]\nKey=\xc3\xa9t\xe9\n", "ServerAddr=127.0.0.1\n",
                             "ServerPort=7000\n", "ChargeUrl=\xe5\x85\x85\xe5\x80\xbc\n", "ServerSid=s1\n"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept << " in\n" << after;
    // The old ServerAddr line is replaced, not kept next to the new one.
    EXPECT_EQ(after.find("ServerAddr=old"), std::string::npos);
}

TEST_F(Settings, SaveCreatesTnIniButNotTheOtherFiles)
{
    SettingsRecord settings;
    // Load fails for a missing file, yet Save still creates tn.ini.
    EXPECT_FALSE(settings.Load(Wx(*this / "tn.ini")));
    settings.serverSid = "7";
    EXPECT_TRUE(settings.Save());
    EXPECT_NE(ReadTextFile(*this / "tn.ini").find("ServerSid=7"), std::string::npos);

    LogCapture log;  // the library reports the missing files
    // Unlike tn.ini, version.ini and resolution.ini are not created by Save after a failed Load,
    // so the directory still holds a single file.
    VersionRecord version;
    EXPECT_FALSE(version.Load(Wx(*this / "version.ini")));
    EXPECT_FALSE(version.Save());
    DisplaySettings display;
    EXPECT_FALSE(display.Load(Wx(*this / "resolution.ini")));
    EXPECT_FALSE(display.Save());
    EXPECT_EQ(FileCount(dir.path()), 1u);
    // An empty path fails to load.
    EXPECT_FALSE(SettingsRecord().Load(wxString()));
}

TEST_F(Settings, DirectoryInPlaceOfAFileIsLeftAlone)
{
    // A directory stands where the file should be: Load and Save both fail, and it stays a
    // directory.
    std::filesystem::create_directory(*this / "tn.ini");
    SettingsRecord settings;
    EXPECT_FALSE(settings.Load(Wx(*this / "tn.ini")));
    EXPECT_FALSE(settings.Save());
    EXPECT_TRUE(std::filesystem::is_directory(*this / "tn.ini"));
    EXPECT_EQ(FileCount(dir.path()), 1u);
}

TEST_F(Settings, HugeFileIsNoSettingsFileAndIsKept)
{
    WriteFile(*this / "tn.ini", "[Setup]\nServerAddr=a\n");
    // Grown to 100 MiB, the file is refused. No value is read, Save does not overwrite it, and
    // exactly two log records are expected, the first a warning.
    std::filesystem::resize_file(*this / "tn.ini", 100u << 20);
    LogCapture log;
    SettingsRecord settings;
    EXPECT_FALSE(settings.Load(Wx(*this / "tn.ini")));
    EXPECT_TRUE(settings.serverAddr.empty());
    settings.serverAddr = "b";
    EXPECT_FALSE(settings.Save());
    EXPECT_EQ(std::filesystem::file_size(*this / "tn.ini"), 100u << 20);
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[0].first, wxLOG_Warning);
}

TEST_F(Settings, VersionRecordNeedsTheVersionKey)
{
    VersionRecord version;
    WriteFile(*this / "version.ini", "[Version]\nVersion=1.0.2\nLVersion=7\n");
    ASSERT_TRUE(version.Load(Wx(*this / "version.ini")));
    EXPECT_EQ(version.GetVersion(), "1.0.2");
    EXPECT_EQ(version.GetLVersion(), "7");

    // Without a Version key, Load fails and both values from the previous successful load stay.
    WriteFile(*this / "version.ini", "[Version]\nLVersion=9\n");
    EXPECT_FALSE(version.Load(Wx(*this / "version.ini")));
    EXPECT_EQ(version.GetVersion(), "1.0.2");
    EXPECT_EQ(version.GetLVersion(), "7");

    WriteFile(*this / "version.ini", "[Version]\nVersion=1.0.3\n[Keep]\nA=1\n");
    ASSERT_TRUE(version.Load(Wx(*this / "version.ini")));
    // A successful load without LVersion resets it to empty instead of keeping 7.
    EXPECT_EQ(version.GetLVersion(), "");
    version.SetLVersion("8");
    ASSERT_TRUE(version.Save());
    const std::string after = ReadTextFile(*this / "version.ini");
    EXPECT_NE(after.find("LVersion=8"), std::string::npos) << after;
    EXPECT_NE(after.find("[Keep]\nA=1"), std::string::npos) << after;
}

// resolution is the stored value expected after loading; warns says whether any warning was
// logged.
struct DisplayCase {
    const char* file;
    const char* resolution;
    bool fullScreen;
    bool voice;
    bool warns;
};

TEST_F(Settings, DisplaySettingsMapOldValues)
{
    // 1024*768 maps to index 1 and 800*600 to 0, while "2" stays as written and so does 1280*720.
    // A missing Voice and Voice=82 both read as on, and FullScreen=5 reads as on. Only the last
    // two rows log a warning.
    const DisplayCase cases[] = {
        {"[Setting]\nResolution=1024*768\nFullScreen=1\nVoice=0\n", "1", true, false, false},
        {"[Setting]\nResolution=800*600\n", "0", false, true, false},
        {"[Setting]\nResolution=2\nVoice=82\n", "2", false, true, true},
        {"[Setting]\nResolution=1280*720\nFullScreen=5\n", "1280*720", true, true, true},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(*this / "resolution.ini", c.file);
        LogCapture log;
        DisplaySettings display;
        ASSERT_TRUE(display.Load(Wx(*this / "resolution.ini")));
        EXPECT_EQ(display.resolution, c.resolution);
        EXPECT_EQ(display.fullScreen, c.fullScreen);
        EXPECT_EQ(display.voice, c.voice);
        bool warned = false;
        for (const auto& [level, text] : log.records) warned = warned || level == wxLOG_Warning;
        EXPECT_EQ(warned, c.warns);
    }
    // Saving writes the index and booleans as 1 and 0.
    WriteFile(*this / "resolution.ini", "[Setting]\nResolution=1024*768\nVoice=82\nBackGroundMusic=x\n");
    DisplaySettings display;
    {
        LogCapture log;
        // Scoped so whatever this load logs is captured and dropped before Save.
        ASSERT_TRUE(display.Load(Wx(*this / "resolution.ini")));
    }
    ASSERT_TRUE(display.Save());
    const std::string after = ReadTextFile(*this / "resolution.ini");
    // 1024*768 is saved as index 1, Voice=82 as 1 and the missing FullScreen as 0, while the
    // unknown BackGroundMusic key is kept as it was.
    for (const char* kept : {"Resolution=1\n", "Voice=1\n", "FullScreen=0\n", "BackGroundMusic=x\n"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept << " in\n" << after;
}

TEST_F(Settings, MigrationFromAnOldTnIni)
{
    // The old tn.ini uses CRLF line ends; the migrated files come out with LF and hold only their
    // own keys.
    WriteFile(*this / "tn.ini", "[Setup]\r\nVersion=1.2.3\r\nResolution=800*600\r\nFullScreen=1\r\n");
    MigrateVersionFile(wxString::FromUTF8(dir.dir()));
    MigrateDisplaySettings(wxString::FromUTF8(dir.dir()));
    // Version is copied from tn.ini; LVersion has no source there and takes 0.0.
    EXPECT_EQ(ReadTextFile(*this / "version.ini"), "[Version]\nVersion=1.2.3\nLVersion=0.0\n");
    EXPECT_EQ(ReadTextFile(*this / "resolution.ini"),
              "[Setting]\nResolution=800*600\nFullScreen=1\nVoice=82\nBackGroundMusic=\n");

    VersionRecord version;
    ASSERT_TRUE(version.Load(Wx(*this / "version.ini")));
    EXPECT_EQ(version.GetVersion(), "1.2.3");
    EXPECT_EQ(version.GetLVersion(), "0.0");

    // Existing files are never migrated over.
    WriteFile(*this / "version.ini", "[Version]\nVersion=2.0\n");
    MigrateVersionFile(wxString::FromUTF8(dir.dir()));
    EXPECT_EQ(ReadTextFile(*this / "version.ini"), "[Version]\nVersion=2.0\n");
}

TEST_F(Settings, MigrationWithoutTnIniUsesTheDefaults)
{
    // Without tn.ini, each file is made from defaults: 1024*768, windowed, Voice 82, and version
    // 0.0.
    MigrateDisplaySettings(wxString::FromUTF8(dir.dir()));
    MigrateVersionFile(wxString::FromUTF8(dir.dir()));
    EXPECT_EQ(ReadTextFile(*this / "resolution.ini"),
              "[Setting]\nResolution=1024*768\nFullScreen=0\nVoice=82\nBackGroundMusic=\n");
    EXPECT_EQ(ReadTextFile(*this / "version.ini"), "[Version]\nVersion=0.0\nLVersion=0.0\n");
}

}  // namespace
