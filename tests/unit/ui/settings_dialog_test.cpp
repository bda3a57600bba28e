// The game settings dialog: what it shows for the stored values, what OK
// and Cancel write, and the modal backdrop around it.
#include "launcher_fixture.h"

#include "launcher/config/display_settings.h"
#include "launcher/ui/background_wnd.h"
#include "launcher/ui/game_setting_wnd.h"

#include <functional>

namespace uitest {
namespace {

using namespace DuiLib;

// Runs action inside the modal loops once the window of that class exists
// (posted again until then, a bounded number of times).
void WhenWindowExists(const std::wstring& className, std::function<void(HWND)> action, int rounds = 200)
{
    // Each round is posted as a task, so it runs inside whichever modal loop is pumping; the
    // lambda copies className, action and rounds, so it outlives this call.
    PostTask([=] {
        if (HWND hwnd = Headless::FindWindowByClass(className)) {
            action(hwnd);
        } else if (rounds > 0) {
            // Posts again with one round fewer; the default of 200 gives at most 201 looks before
            // giving up.
            WhenWindowExists(className, action, rounds - 1);
        } else if (HWND backdrop = Headless::FindWindowByClass(L"UIBackGround")) {
            // Never came: end the modal loop rather than hang the test.
            ADD_FAILURE() << "no window of the class appeared";
            // Only the backdrop is closed; if it has not appeared either, nothing is posted and
            // the attempts simply stop.
            DuiLib::PostMessage(backdrop, WM_CLOSE, 0, 0);
        }
    });
}

// Opens the dialog through the settings button, runs inside on it, and
// returns once backdrop and dialog are closed.
void WithSettingsDialog(HWND main, std::function<void(HWND)> inside)
{
    // The task is posted before the click because ClickControl does not return until the dialog's
    // modal loop has ended, so anything posted after it would come too late.
    WhenWindowExists(L"UIGameSettingFrame", std::move(inside));
    ASSERT_TRUE(Headless::ClickControl(main, L"GameSetBtn"));
    // Both checks run after the click returns; a window that still exists means inside did not
    // close the dialog.
    EXPECT_EQ(Headless::FindWindowByClass(L"UIGameSettingFrame"), nullptr) << "the dialog stayed open";
    EXPECT_EQ(Headless::FindWindowByClass(L"UIBackGround"), nullptr) << "the backdrop stayed open";
}

// Ordered by the stored Resolution value: the stored number indexes this table, as the cases below
// show.
const wchar_t* const kResolutionOptions[] = {L"pel800_600", L"pel1024_768", L"pel1280_800", L"pel1280_768"};

// One stored Resolution value, the option expected to be selected when the dialog opens, and the
// value resolution.ini holds after OK.
struct DialogCase {
    const char* stored;          // "Resolution" in resolution.ini
    const wchar_t* selected;     // the option selected when it opens, or null
    const char* savedAfterOk;
};

class SettingsDialog : public LauncherUi, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(SettingsDialog, OpensWithTheStoredChoiceAndOkWritesIt)
{
    const DialogCase& c = GetParam();
    WriteProgramFile("resolution.ini", std::string("[Setting]\nFullScreen=1\nResolution=") + c.stored + "\nVoice=1\n");
    StartLauncher();
    std::vector<std::wstring> selected;
    bool windowed = true;
    WithSettingsDialog(Main(), [&](HWND dialog) {
        for (const wchar_t* option : kResolutionOptions)
            if (Headless::ReadControl(dialog, option).selected) selected.push_back(option);
        // With FullScreen=1 stored, this option reads unselected, which the assertion below
        // expects.
        windowed = Headless::ReadControl(dialog, L"FullScreenOption").selected;
        Headless::ClickControl(dialog, L"OkBtn");
    });
    EXPECT_FALSE(windowed) << "full screen is stored";
    if (c.selected)
        EXPECT_EQ(selected, std::vector<std::wstring>{c.selected});
    else
        EXPECT_TRUE(selected.empty());
    const std::string ini = ReadProgramFile("resolution.ini");
    EXPECT_EQ(IniValue(ini, "Resolution"), c.savedAfterOk);
    EXPECT_EQ(IniValue(ini, "FullScreen"), "1");
}

// "2" selects index 2, pel1280_800, and OK writes "2" back; "7" lies past the four options, so
// none is selected, yet OK keeps "7"; an empty value selects index 0 and OK writes "0".
INSTANTIATE_TEST_SUITE_P(Stored, SettingsDialog,
                         ::testing::Values(DialogCase{"2", L"pel1280_800", "2"}, DialogCase{"7", nullptr, "7"},
                                           DialogCase{"", L"pel800_600", "0"}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST_F(LauncherUi, SettingsButtonIsDisabledAndMainWindowLockedWhileTheDialogIsOpen)
{
    StartLauncher();
    bool buttonEnabled = true, mainEnabled = true;
    HWND owner = nullptr;
    WithSettingsDialog(Main(), [&](HWND dialog) {
        buttonEnabled = Headless::ReadControl(Main(), L"GameSetBtn").enabled;
        mainEnabled = Headless::IsEnabled(Main());
        // The first OwnerOf gives the backdrop, the second the window that owns the backdrop.
        owner = Headless::OwnerOf(Headless::OwnerOf(dialog));
        Headless::ClickControl(dialog, L"CancelBtn");
    });
    EXPECT_FALSE(buttonEnabled);
    EXPECT_FALSE(mainEnabled);
    EXPECT_EQ(owner, Main()) << "dialog owned by the backdrop, backdrop by the main window";
    // After Cancel the button and the main window are enabled again, so the lock lasts only while
    // the dialog is open.
    EXPECT_TRUE(Headless::ReadControl(Main(), L"GameSetBtn").enabled);
    EXPECT_TRUE(Headless::IsEnabled(Main()));
}

// Cancel keeps the toggled full-screen flag in memory only; the next OK of
// the same run writes it.
TEST_F(LauncherUi, CancelledFullScreenToggleIsWrittenByALaterOk)
{
    StartLauncher();
    WithSettingsDialog(Main(), [](HWND dialog) {
        Headless::ClickControl(dialog, L"FullScreenOption");
        Headless::ClickControl(dialog, L"pel1280_768");
        Headless::ClickControl(dialog, L"CancelBtn");
    });
    // The toggle already sits in DisplaySettings after Cancel, while the file still holds the
    // values from before the dialog: FullScreen 0 and Resolution 1.
    EXPECT_TRUE(DisplaySettings::Instance().fullScreen);
    EXPECT_EQ(IniValue(ReadProgramFile("resolution.ini"), "FullScreen"), "0");
    EXPECT_EQ(IniValue(ReadProgramFile("resolution.ini"), "Resolution"), "1");

    bool windowed = true;
    // The second opening starts from the in-memory flag, so the option shows the toggled state and
    // OK writes FullScreen=1; the resolution picked before Cancel is not kept.
    WithSettingsDialog(Main(), [&](HWND dialog) {
        windowed = Headless::ReadControl(dialog, L"FullScreenOption").selected;
        Headless::ClickControl(dialog, L"OkBtn");
    });
    EXPECT_FALSE(windowed);
    EXPECT_EQ(IniValue(ReadProgramFile("resolution.ini"), "FullScreen"), "1");
    EXPECT_EQ(IniValue(ReadProgramFile("resolution.ini"), "Resolution"), "1") << "the cancelled pick is gone";
}

struct PlacementCase {
    int width, height;
    int x, y;
    int clientWidth, clientHeight;
};

class BackdropPlacementTest : public LauncherUi, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(BackdropPlacementTest, SitsAtTheVariantsOffsetWithItsSize)
{
    const PlacementCase& c = GetParam();
    StartLauncher(c.width, c.height);
    RECT main{}, backdrop{}, dialog{};
    ASSERT_TRUE(DuiLib::GetWindowRect(Main(), &main));
    WithSettingsDialog(Main(), [&](HWND hwnd) {
        // OwnerOf(hwnd) is the backdrop; both rectangles are read while the two windows still
        // exist.
        DuiLib::GetWindowRect(Headless::OwnerOf(hwnd), &backdrop);
        DuiLib::GetWindowRect(hwnd, &dialog);
        Headless::ClickControl(hwnd, L"CancelBtn");
    });
    EXPECT_EQ(backdrop.left - main.left, c.x);
    EXPECT_EQ(backdrop.top - main.top, c.y);
    EXPECT_EQ(backdrop.right - backdrop.left, c.clientWidth);
    EXPECT_EQ(backdrop.bottom - backdrop.top, c.clientHeight);
    // The dialog is centred over the backdrop.
    EXPECT_NEAR((dialog.left + dialog.right) / 2, (backdrop.left + backdrop.right) / 2, 1);
    EXPECT_NEAR((dialog.top + dialog.bottom) / 2, (backdrop.top + backdrop.bottom) / 2, 1);
}

// Offsets and sizes per display variant: at 1024x768 the 620 by 380 backdrop sits at (190, 200)
// inside the main window.
INSTANTIATE_TEST_SUITE_P(Variants, BackdropPlacementTest,
                         ::testing::Values(PlacementCase{1024, 768, 190, 200, 620, 380},
                                           PlacementCase{1280, 720, 180, 180, 615, 370},
                                           PlacementCase{1024, 600, 130, 140, 510, 310}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                             return "variant" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace uitest
