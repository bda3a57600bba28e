// Every skin file the launcher opens is in the built bt.dat and holds the
// controls the launcher binds by name, with the class it expects.
#include "skin_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace skintest {
namespace {

// One control a skin must define. It is looked up by name, and its built class must equal
// className and its visibility must equal visible. visible defaults to true, so only controls
// expected to be hidden spell it out.
struct NamedControl {
    const wchar_t* name;
    const wchar_t* className;
    bool visible = true;
};

// One parameter of the suite: the skin file loaded from the archive and every control it must
// hold. With an empty list the case only checks that the file builds into a window of positive
// size.
struct SkinCase {
    const wchar_t* file;
    std::vector<NamedControl> controls;
};

// gtest calls this to print a SkinCase in failure messages, so a failing instance names its skin
// file instead of dumping raw bytes.
void PrintTo(const SkinCase& c, std::ostream* os)
{
    *os << Narrow(c.file);
}

// The main window's buttons. All three layout variants of launcherSkin share this list, so each
// variant must name the same buttons with the same class.
const std::vector<NamedControl> kMainControls = {
    {L"CloseBtn", L"ButtonUI"},    {L"MinBtn", L"ButtonUI"},       {L"WebBtn", L"ButtonUI"},
    {L"RegisterBtn", L"ButtonUI"}, {L"RechargeBtn", L"ButtonUI"}, {L"ForumBtn", L"ButtonUI"},
    {L"GameSetBtn", L"ButtonUI"},  {L"EnterGameBtn", L"ButtonUI"}, {L"CustServiceBtn", L"ButtonUI"},
};

const std::vector<NamedControl> kUpdatePanelControls = {
    {L"CurVersionTxt", L"TextUI"}, {L"ProgressTxt", L"TextUI"},    {L"ProgressCtrl", L"ProgressUI"},
    {L"ServerBtn", L"OptionUI"},   {L"ProgressImg", L"ControlUI"}, {L"FirstServer", L"ButtonUI"},
    {L"DServer", L"ButtonUI"},     {L"WServer", L"ButtonUI"},
};

const std::vector<NamedControl> kWebPanelControls = {{L"IE", L"ActiveXUI"}};

// ResolutionCombo is the only entry expected hidden, so the case fails if the skin makes it
// visible.
const std::vector<NamedControl> kSettingControls = {
    {L"FullScreenOption", L"OptionUI"}, {L"pel800_600", L"OptionUI"},     {L"pel1024_768", L"OptionUI"},
    {L"pel1280_800", L"OptionUI"},      {L"pel1280_768", L"OptionUI"},    {L"ResolutionCombo", L"ComboUI", false},
    {L"OkBtn", L"ButtonUI"},            {L"CancelBtn", L"ButtonUI"},
};

const std::vector<NamedControl> kRegisterControls = {
    {L"CloseBtn", L"ButtonUI"}, {L"MinBtn", L"ButtonUI"}, {L"IE", L"ActiveXUI"}, {L"NoPageTxt", L"LabelUI"}};

const std::vector<NamedControl> kClientControls = {
    {L"CloseBtn", L"ButtonUI"},     {L"ArgsTxt", L"TextUI"},       {L"ServerAddrTxt", L"TextUI"},
    {L"ServerPortTxt", L"TextUI"}, {L"ServerSidTxt", L"TextUI"},
};

// SetUp points the UI library at the built bt.dat before each case, because SkinWindow reads its
// skin through the resource archive.
class DefaultSkin : public ::testing::TestWithParam<SkinCase> {
protected:
    void SetUp() override { UseBuiltSkinArchive(); }
};

TEST_P(DefaultSkin, HoldsTheControlsTheLauncherBinds)
{
    const SkinCase& skin = GetParam();
    SkinWindow window(skin.file);
    // ASSERT ends the case here, since size and control reads on a window that was not built would
    // only add follow-on failures.
    ASSERT_TRUE(window.Built());
    EXPECT_GT(window.Width(), 0);
    EXPECT_GT(window.Height(), 0);
    for (const NamedControl& control : skin.controls) {
        const DuiLib::Headless::ControlState state = window.Control(control.name);
        // ASSERT rather than EXPECT: a missing control has no class or visibility to compare. The
        // streamed name tells which control was absent, and the remaining controls of this skin go
        // unchecked.
        ASSERT_TRUE(state.found) << Narrow(control.name);
        EXPECT_EQ(state.className, control.className) << Narrow(control.name);
        EXPECT_EQ(state.visible, control.visible) << Narrow(control.name);
    }
}

// Each skin file, including the _720 and _600 variants, is paired with its control list.
// serverList.xml checks a single inline control, and backGround.xml checks none.
INSTANTIATE_TEST_SUITE_P(
    Skins, DefaultSkin,
    ::testing::Values(SkinCase{L"launcherSkin.xml", kMainControls}, SkinCase{L"launcherSkin_720.xml", kMainControls},
                      SkinCase{L"launcherSkin_600.xml", kMainControls}, SkinCase{L"server.xml", kUpdatePanelControls},
                      SkinCase{L"server_720.xml", kUpdatePanelControls},
                      SkinCase{L"server_600.xml", kUpdatePanelControls},
                      SkinCase{L"serverList.xml", {{L"domainlist", L"ListUI"}}},
                      SkinCase{L"news.xml", kWebPanelControls}, SkinCase{L"news_720.xml", kWebPanelControls},
                      SkinCase{L"news_600.xml", kWebPanelControls}, SkinCase{L"news2.xml", kWebPanelControls},
                      SkinCase{L"news2_720.xml", kWebPanelControls}, SkinCase{L"news2_600.xml", kWebPanelControls},
                      SkinCase{L"top.xml", kWebPanelControls}, SkinCase{L"top_720.xml", kWebPanelControls},
                      SkinCase{L"top_600.xml", kWebPanelControls}, SkinCase{L"backGround.xml", {}},
                      SkinCase{L"setting.xml", kSettingControls}, SkinCase{L"register.xml", kRegisterControls},
                      SkinCase{L"register_720.xml", kRegisterControls},
                      SkinCase{L"register_600.xml", kRegisterControls},
                      SkinCase{L"gameClient.xml", kClientControls}),
    [](const ::testing::TestParamInfo<SkinCase>& info) {
        // Names each instance after the file stem, so L"launcherSkin_720.xml" becomes
        // launcherSkin_720. These stems hold only letters, digits and underscores, which gtest
        // requires of parameter names.
        return std::filesystem::path(info.param.file).stem().string();
    });

// The update panel's bar counts whole percent: the launcher writes values
// from 0 to 100 into it.
TEST(DefaultSkinProgress, UpdateBarsRunToOneHundred)
{
    // This test is not part of the fixture, so it selects the archive itself before building the
    // panels.
    UseBuiltSkinArchive();
    for (const wchar_t* file : {L"server.xml", L"server_720.xml", L"server_600.xml"}) {
        SkinWindow window(file);
        ASSERT_TRUE(window.Built());
        // dynamic_cast gives null when ProgressCtrl is missing or is not a CProgressUI, and the
        // next assertion catches that.
        auto* bar = dynamic_cast<DuiLib::CProgressUI*>(window.FindControl(L"ProgressCtrl"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetMaxValue(), 100);
        // A freshly built bar must start empty.
        EXPECT_EQ(bar->GetValue(), 0);
    }
}

}  // namespace
}  // namespace skintest
