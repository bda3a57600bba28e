// Skins read from a real zip archive written by other tools.
#include "tests/unit/duilib/test_window.h"

#include "platform/duilib/resource_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace duitest {
namespace {

// The staged skin files (skin_stage/) are packed at build time, once by
// each tool; launcherSkin.xml sets the values checked below.
std::string BuiltArchive(const std::string& tool)
{
    // Built from the tool name, for example "zip" gives …/tests/integration/duilib/skin_zip.dat;
    // LAUNCHER_BINARY_DIR must end with '/'.
    return std::string(LAUNCHER_BINARY_DIR) + "tests/integration/duilib/skin_" + tool + ".dat";
}

std::string StagedFile(const std::string& name)
{
    // Reads the staged file whole as bytes; a missing file gives an empty string.
    std::ifstream in(std::string(LAUNCHER_SOURCE_DIR) + "tests/integration/duilib/skin_stage/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The expected image holds an embedded NUL, so it is compared as pointer plus length (sizeof - 1
// drops only the literal's terminator), never as a C string.
constexpr char kImage[] = "\x89PNG\r\n\x1a\n-bytes-\0-end";

class SkinArchive : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        std::error_code error;
        // Copies the archive under the name bt.dat so every test reads it from its own directory;
        // a failed copy stops the test and reports the error.
        ASSERT_TRUE(std::filesystem::copy_file(BuiltArchive(GetParam()), dir.path() / "bt.dat", error))
            << BuiltArchive(GetParam()) << ": " << error.message();
        CPaintManagerUI::SetResourcePath(dir.wide().c_str());
        CPaintManagerUI::SetResourceZip(L"bt.dat");
    }
    // The resource zip is static state, so it is cleared here; otherwise later tests would keep
    // reading from this archive.
    void TearDown() override { CPaintManagerUI::SetResourceZip(L""); }
    TempDir dir;
};

TEST_P(SkinArchive, BuildsSkinAndWindowAttributes)
{
    CPaintManagerUI manager;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(L"launcherSkin.xml", nullptr, nullptr, &manager);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(manager.AttachDialog(root));
    EXPECT_EQ(manager.GetInitSize().cx, 320);
    EXPECT_EQ(manager.GetRoundCorner().cy, 8);
    EXPECT_EQ(manager.GetCaptionRect().bottom, 30);
    CControlUI* enter = manager.FindControl(L"EnterGameBtn");
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(enter->GetText(), L"进入游戏");
    EXPECT_EQ(manager.FindControl(L"Deep")->GetPos().top, 35);
    EXPECT_STREQ(builder.GetMarkup()->GetRoot().GetName(), L"Window");

    std::string png;
    ASSERT_TRUE(ReadResource(L"images/bg.png", png));
    EXPECT_EQ(png, std::string(kImage, sizeof kImage - 1));
    // The same entry must also be found with a backslash separator.
    EXPECT_TRUE(ReadResource(L"images\\bg.png", png)) << "archive paths may use either separator";
}

TEST_P(SkinArchive, UnusableSkinsGiveNoRoot)
{
    struct Case {
        const wchar_t* file;
        const wchar_t* zip;
    } cases[] = {{L"missing.xml", L"bt.dat"}, {L"broken.xml", L"bt.dat"}, {L"launcherSkin.xml", L"nothere.dat"},
                 {L"launcherSkin.xml", L"launcherSkin.xml"}};
    // Gives the last case an existing file that is not an archive, so it fails for that reason and
    // not because the file is absent.
    dir.Write("launcherSkin.xml", StagedFile("launcherSkin.xml"));  // a plain file is not an archive
    for (const Case& c : cases) {
        CPaintManagerUI::SetResourceZip(c.zip);
        CPaintManagerUI manager;
        CDialogBuilder builder;
        EXPECT_EQ(builder.Create(c.file, nullptr, nullptr, &manager), nullptr) << c.file << " in " << c.zip;
        // With no root there is nothing to attach, so AttachDialog must refuse.
        EXPECT_FALSE(manager.AttachDialog(nullptr));
    }
}

TEST_P(SkinArchive, WindowTakesSkinFromArchive)
{
    TestWindow wnd(L"launcherSkin.xml");
    HWND hwnd = wnd.Create(nullptr, L"Tarin游戏", WS_VISIBLE, 0, 0, 0, 0, 0);
    wnd.CenterWindow();
    Headless::PumpUntilIdle();
    ASSERT_TRUE(wnd.attached);
    RECT rc;
    DuiLib::GetWindowRect(hwnd, &rc);
    // The window is created with zero size and takes its 320 x 200 size from the skin; centred on
    // the 1024-wide headless screen it lands at (1024 - 320) / 2 = 352.
    EXPECT_EQ(rc.left, (1024 - 320) / 2);
    EXPECT_EQ(rc.bottom - rc.top, 200);
    EXPECT_EQ(wnd.Count(L"windowinit"), 1);
    EXPECT_EQ(Headless::LastPaint(hwnd).bkImage, L"images/bg.png");
}

// Each test runs once per archive, one built by each tool.
INSTANTIATE_TEST_SUITE_P(Tools, SkinArchive, ::testing::Values("zipfile", "zip"));

}  // namespace
}  // namespace duitest
