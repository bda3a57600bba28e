// Skins read from a real zip archive written by other tools.
#include "tests/unit/duilib/test_window.h"

#include "platform/duilib/resource_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace duitest {
namespace {

const char* kMainSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="320,200" caption="0,0,0,30" roundcorner="8,8" bkimage="images/bg.png">
  <Font id="1" size="16" bold="true"/>
  <Font id="0" size="12" default="true"/>
  <Button name="EnterGameBtn" pos="10,150,120,40" text="进入游戏" normalimage="images/bg.png"/>
  <Container pos="0,30,320,100"><Label name="Deep" pos="5,5,100,20" text="x"/></Container>
</Window>)";

// Packs files from a staging directory into bt.dat with the given tool.
bool Pack(const TempDir& dir, const std::string& tool)
{
    const std::string stage = (dir.path() / "stage").string();
    const std::string out = (dir.path() / "bt.dat").string();
    std::string cmd;
    if (tool == "zipfile")
        cmd = "cd '" + stage +
              "' && python3 -c \"import zipfile,os,sys\n"
              "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:\n"
              "  [z.write(os.path.join(r,f),os.path.relpath(os.path.join(r,f),'.')) for r,_,fs in os.walk('.') for f in fs]\" '" +
              out + "'";
    else
        cmd = "cd '" + stage + "' && zip -q -r '" + out + "' .";
    return std::system(cmd.c_str()) == 0;
}

class SkinArchive : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        dir.Write("stage/launcherSkin.xml", kMainSkin);
        dir.Write("stage/broken.xml", "<Window><Button></Window>");
        dir.Write("stage/images/bg.png", std::string("\x89PNG\r\n\x1a\n-bytes-\0-end", 22));
        ASSERT_TRUE(Pack(dir, GetParam()));
        CPaintManagerUI::SetResourcePath(dir.wide().c_str());
        CPaintManagerUI::SetResourceZip(L"bt.dat");
    }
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
    EXPECT_EQ(png, std::string("\x89PNG\r\n\x1a\n-bytes-\0-end", 22));
    EXPECT_TRUE(ReadResource(L"images\\bg.png", png)) << "archive paths may use either separator";
}

TEST_P(SkinArchive, UnusableSkinsGiveNoRoot)
{
    struct Case {
        const wchar_t* file;
        const wchar_t* zip;
    } cases[] = {{L"missing.xml", L"bt.dat"}, {L"broken.xml", L"bt.dat"}, {L"launcherSkin.xml", L"nothere.dat"},
                 {L"launcherSkin.xml", L"launcherSkin.xml"}};
    dir.Write("launcherSkin.xml", kMainSkin);  // a plain file is not an archive
    for (const Case& c : cases) {
        CPaintManagerUI::SetResourceZip(c.zip);
        CPaintManagerUI manager;
        CDialogBuilder builder;
        EXPECT_EQ(builder.Create(c.file, nullptr, nullptr, &manager), nullptr) << c.file << " in " << c.zip;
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
    EXPECT_EQ(rc.left, (1024 - 320) / 2);
    EXPECT_EQ(rc.bottom - rc.top, 200);
    EXPECT_EQ(wnd.Count(L"windowinit"), 1);
    EXPECT_EQ(Headless::LastPaint(hwnd).bkImage, L"images/bg.png");
}

INSTANTIATE_TEST_SUITE_P(Tools, SkinArchive, ::testing::Values("zipfile", "zip"));

}  // namespace
}  // namespace duitest
