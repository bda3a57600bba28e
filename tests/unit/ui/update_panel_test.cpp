// The update panel: the server choice of ReloadServers, the area buttons,
// the version text and the progress display.
#include "launcher_fixture.h"

#include "launcher/config/version_record.h"
#include "launcher/serverlist/chosen_server.h"
#include "launcher/update/download_progress.h"
#include "launcher/ui/server_list_wnd.h"
#include "launcher/ui/update_wnd.h"

#include <thread>

namespace uitest {
namespace {

using namespace DuiLib;

// One ReloadServers case: the saved sid, address and port, the list file, and what the server
// button, the chosen sid and the start button show afterwards.
struct ChoiceCase {
    const char* what;
    std::string sid, address, port;  // saved in "tn.ini"
    const char* list;
    std::wstring button;             // the server button's text afterwards
    std::string chosenSid;           // ChosenServer.sid ("" : empty choice)
    bool enterEnabled;
};

// Two areas of one server each, for the cases where the code looks for a third area.
const char* const kTwoAreas = R"(<tarin>
  <area name="A"><server sid="11" name="一" address="10.0.0.1" port="1" chargeIp="c"/></area>
  <area name="B"><server sid="21" name="二" address="10.0.0.2" port="2" chargeIp="c"/></area>
</tarin>)";

// Sid 7 appears in areas A, C and D, with B empty, to show which duplicate wins.
const char* const kSidTwice = R"(<tarin>
  <area name="A"><server sid="7" name="前" address="10.0.0.1" port="1" chargeIp="c"/></area>
  <area name="B"/>
  <area name="C"><server sid="7" name="后" address="10.0.0.3" port="3" chargeIp="c"/></area>
  <area name="D"><server sid="7" name="第四区" address="10.0.0.4" port="4" chargeIp="c"/></area>
</tarin>)";

class ReloadChoice : public LauncherUi, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ReloadChoice, ChoosesSavesAndGatesTheStartButton)
{
    const ChoiceCase& c = GetParam();
    WriteSavedServer(c.sid, c.address, c.port);
    WriteProgramFile("ServerList.xml", c.list);
    StartLauncher();
    // The update driver has enabled the button; a reload then only ever
    // disables it, when the choice is incomplete.
    record->enterGameBtn->SetEnabled(true);
    // True here, since every case's list parses and holds servers; pumping lets posted UI work run
    // before the checks.
    ASSERT_TRUE(record->updateWnd->ReloadServers());
    Headless::PumpUntilIdle();

    EXPECT_EQ(ButtonText(Update(), L"ServerBtn"), c.button);
    EXPECT_EQ(ChosenServer::Get().sid.ToStdString(), c.chosenSid);
    // Stays enabled when the choice is complete and turns off otherwise, as in the case whose
    // saved sid is in no area.
    EXPECT_EQ(Headless::ReadControl(Main(), L"EnterGameBtn").enabled, c.enterEnabled);
    if (!c.chosenSid.empty()) {
        // Saved at once, so the next start finds it by its identifier.
        EXPECT_EQ(IniValue(ReadProgramFile("tn.ini"), "ServerSid"), c.chosenSid);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReloadChoice,
    ::testing::Values(
        ChoiceCase{"saved sid in the third area only", "301", "", "", kThreeAreas, L"霜雪高地", "301", true},
        ChoiceCase{"saved sid in no area", "999", "", "", kThreeAreas, L"", "", false},
        ChoiceCase{"saved address and port", "", "127.0.0.2", "7201", kThreeAreas, L"烈焰平原", "201", true},
        ChoiceCase{"nothing saved: first named server of the first area", "", "", "", kThreeAreas, L"风暴要塞", "101",
                   true},
        ChoiceCase{"fewer than three areas", "21", "", "", kTwoAreas, L"二", "21", true},
        ChoiceCase{"a later area of the first three wins", "7", "", "", kSidTwice, L"后", "7", true}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return "case" + std::to_string(info.index); });

// No ServerList.xml is written, so there are no areas, the button text is empty and the popup has
// no rows.
TEST_F(LauncherUi, WithoutLocalListTheServerButtonStaysEmpty)
{
    StartLauncher();
    EXPECT_EQ(ButtonText(Update(), L"ServerBtn"), L"");
    EXPECT_FALSE(record->updateWnd->HasAreas());
    EXPECT_EQ(Headless::ReadControl(Popup(), L"domainlist").count, 0);
}

TEST_F(LauncherUi, UnreadableListChangesNeitherPopupNorChoice)
{
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    const ServerChoice before = ChosenServer::Get();
    // A truncated document that cannot be parsed; ReloadServers reports false and the earlier
    // model and choice stay in place.
    WriteProgramFile("ServerList.xml", "<tarin><area");
    EXPECT_FALSE(record->updateWnd->ReloadServers());
    Headless::PumpUntilIdle();
    EXPECT_EQ(ChosenServer::Get().sid, before.sid);
    EXPECT_EQ(Headless::ReadControl(Popup(), L"domainlist").count, 3);
}

// The area buttons fill the popup from the model; the same area again only
// places it again, and an area the list lacks leaves it empty.
TEST_F(LauncherUi, AreaButtonsFillThePopupOncePerArea)
{
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    // DServer shows area 1, whose single server fills the popup.
    ASSERT_TRUE(Headless::ClickControl(Update(), L"DServer"));
    const Headless::ControlState first = Headless::ReadControl(Popup(), L"domainlist");
    ASSERT_EQ(first.count, 1);
    CControlUI* item = record->serverListWnd->domainList->GetItemAt(0);
    EXPECT_EQ(item->GetText(), L"烈焰平原");

    ASSERT_TRUE(Headless::ClickControl(Update(), L"DServer"));
    // The same item pointer after the second click shows the rows were not rebuilt; currentArea
    // still reads 1.
    EXPECT_EQ(record->serverListWnd->domainList->GetItemAt(0), item) << "the second click refilled the popup";
    EXPECT_EQ(record->updateWnd->currentArea, 1);

    // WServer shows another area, with two servers, so the popup is refilled with two rows.
    ASSERT_TRUE(Headless::ClickControl(Update(), L"WServer"));
    EXPECT_EQ(Headless::ReadControl(Popup(), L"domainlist").count, 2);
}

TEST_F(LauncherUi, AreaButtonForMissingAreaLeavesThePopupEmpty)
{
    // With only two areas, the area WServer asks for does not exist, so the popup is left with no
    // rows.
    WriteProgramFile("ServerList.xml", kTwoAreas);
    StartLauncher();
    ASSERT_TRUE(Headless::ClickControl(Update(), L"WServer"));
    EXPECT_EQ(Headless::ReadControl(Popup(), L"domainlist").count, 0);
}

// Texts compare character by character: "1.0.9" is greater than "1.0.10".
TEST_F(LauncherUi, VersionTextShowsTheGreaterText)
{
    // The fifth characters differ, '1' in "1.0.10" against '9' in "1.0.9", so "1.0.9" is the
    // greater text and is shown; equal texts give that same text.
    WriteProgramFile("version.ini", "[Version]\nVersion=1.0.10\nLVersion=1.0.9\n");
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    EXPECT_EQ(ButtonText(Update(), L"CurVersionTxt"), L"1.0.9");
    EXPECT_EQ(InstalledVersionText(wxS("2"), wxS("2")), wxS("2"));
}

// A worker's reload reads the file on its own thread; the model and the
// popup change on the UI thread, in one step, when posted work runs.
TEST_F(LauncherUi, WorkerReloadSwapsTheModelOnTheUiThread)
{
    WriteProgramFile("ServerList.xml", kTwoAreas);
    StartLauncher();
    CControlUI* oldItem = record->serverListWnd->domainList->GetItemAt(0);
    ASSERT_NE(oldItem, nullptr);
    // Kept to check that the entry behind the old row is still alive after the worker's reload.
    auto* oldEntry = static_cast<ServerEntry*>(oldItem->GetUserPtrData());

    // The saved server (sid 11, chosen at start) renamed, in another area.
    WriteProgramFile("ServerList.xml", R"(<tarin><area name="A"><server sid="12" name="x" address="a" port="1" chargeIp="c"/>
        </area><area name="B"><server sid="11" name="新名" address="10.0.0.1" port="1" chargeIp="c"/></area>
        <area name="C"/></tarin>)");
    bool result = false;
    // Joined at once, so the reload has finished on the worker thread before anything is checked
    // on the UI thread.
    std::thread worker([&] { result = record->updateWnd->ReloadServers(); });
    worker.join();
    EXPECT_TRUE(result);
    // Nothing has changed yet: the item still points at a live entry.
    EXPECT_EQ(record->serverListWnd->domainList->GetItemAt(0), oldItem);
    EXPECT_EQ(oldEntry->name, wxString::FromUTF8("一"));
    // Still the old two areas: the new model waits in posted work until the UI thread pumps.
    EXPECT_EQ(record->updateWnd->areas.size(), 2u);

    Headless::PumpUntilIdle();
    // After pumping, the three areas of the new file are in place, and the chosen sid 11 is shown
    // under its new name from area B.
    EXPECT_EQ(record->updateWnd->areas.size(), 3u);
    EXPECT_TRUE(record->updateWnd->HasAreas());
    EXPECT_EQ(Headless::ReadControl(Popup(), L"domainlist").count, 1);
    EXPECT_EQ(ButtonText(Update(), L"ServerBtn"), L"新名");
}

TEST_F(LauncherUi, WorkerReloadOfAListWithoutServersReportsTheEmptyPopup)
{
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    // A list with no areas: the worker's call returns false, and the popup is still emptied once
    // the posted work runs.
    WriteProgramFile("ServerList.xml", "<tarin/>");
    bool result = true;
    std::thread worker([&] { result = record->updateWnd->ReloadServers(); });
    worker.join();
    EXPECT_FALSE(result);
    Headless::PumpUntilIdle();
    EXPECT_FALSE(record->updateWnd->HasAreas());
    EXPECT_EQ(Headless::ReadControl(Popup(), L"domainlist").count, 0);
}

// One SetProgress case: the percentage given, the bar's maximum, and the text and bar value
// expected.
struct ProgressCase {
    float percentage;
    int maximum;
    std::wstring text;
    int value;
};

class Progress : public LauncherUi, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(Progress, TextBarAndMarker)
{
    const ProgressCase& c = GetParam();
    StartLauncher();
    UIUpdateWnd& panel = *record->updateWnd;
    panel.progressCtrl->SetMaxValue(c.maximum);
    panel.SetProgress(c.percentage);
    EXPECT_EQ(ButtonText(Update(), L"ProgressTxt"), c.text);
    EXPECT_EQ(panel.progressCtrl->GetValue(), c.value);
    const SIZE bar = panel.progressCtrl->GetFixedXY();
    const RECT marker = panel.progressImg->GetPos();
    // The marker's left edge is the bar's x plus the bar's width times the fraction done, less 5
    // pixels; at 0 % that is 5 pixels left of the bar.
    const LONG expectedLeft = static_cast<LONG>(static_cast<float>(bar.cx) +
                                                static_cast<float>(panel.progressCtrl->GetFixedWidth()) *
                                                    (c.percentage / 100.0f) -
                                                5.0f);
    EXPECT_EQ(marker.left, expectedLeft);
    EXPECT_EQ(marker.top, panel.progressImg->GetFixedXY().cy);
    EXPECT_EQ(marker.right - marker.left, panel.progressImg->GetFixedWidth());
    EXPECT_EQ(marker.bottom - marker.top, panel.progressImg->GetFixedHeight());
}

// The text truncates to a whole percent and the value scales to the maximum: 42.9 gives "42%",
// with 429 of 1000 and 42 of 100; 99.99 gives 99, and 104 passes through unclamped.
INSTANTIATE_TEST_SUITE_P(Values, Progress,
                         ::testing::Values(ProgressCase{0.0f, 100, L"0%", 0}, ProgressCase{42.9f, 1000, L"42%", 429},
                                           ProgressCase{42.9f, 100, L"42%", 42}, ProgressCase{99.99f, 100, L"99%", 99},
                                           ProgressCase{104.0f, 100, L"104%", 104}));

TEST_F(LauncherUi, ProgressAtZeroPutsTheMarkerFivePixelsBeforeTheBar)
{
    StartLauncher();
    UIUpdateWnd& panel = *record->updateWnd;
    panel.SetProgress(0.0f);
    EXPECT_EQ(panel.progressImg->GetPos().left, panel.progressCtrl->GetFixedXY().cx - 5);
}

TEST_F(LauncherUi, ProgressWithoutMarkerUpdatesTextAndBar)
{
    StartLauncher();
    UIUpdateWnd& panel = *record->updateWnd;
    CControlUI* marker = panel.progressImg;
    const RECT before = marker->GetPos();
    // With no marker, SetProgress still updates the text and the bar and leaves the old marker
    // where it was; the pointer is put back afterwards so the panel has it again.
    panel.progressImg = nullptr;
    panel.SetProgress(37.5f);
    EXPECT_EQ(ButtonText(Update(), L"ProgressTxt"), L"37%");
    EXPECT_EQ(panel.progressCtrl->GetValue(), 37);
    EXPECT_EQ(marker->GetPos().left, before.left);
    panel.progressImg = marker;
}

TEST_F(LauncherUi, DownloadProgressWaitsForTheTotalAndShowsWholePercent)
{
    StartLauncher();
    UIUpdateWnd& panel = *record->updateWnd;
    panel.SetProgress(12.0f);
    // With the total, the second argument, at 0 nothing changes and the call returns 0, so the
    // earlier 12 % stays.
    EXPECT_EQ(OnDownloadProgress(nullptr, 0.0, 500.0, 0.0, 0.0), 0);
    EXPECT_EQ(ButtonText(Update(), L"ProgressTxt"), L"12%");
    EXPECT_EQ(panel.progressCtrl->GetValue(), 12);

    // 2 done of 3 is 66.67 %, which truncates to 66.
    EXPECT_EQ(OnDownloadProgress(nullptr, 3.0, 2.0, 0.0, 0.0), 0);
    EXPECT_EQ(ButtonText(Update(), L"ProgressTxt"), L"66%");
    EXPECT_EQ(panel.progressCtrl->GetValue(), 66);
}

}  // namespace
}  // namespace uitest
