// The default skins against the launcher's panel offsets, per layout
// variant: the main window (and the registration window) fits the displays of its variant, every panel
// window lies inside the main window and covers none of its buttons, and
// the server popup opens right above the server button.
#include "skin_window.h"

#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace skintest {
namespace {

// Right and bottom lie just past the area, so two rectangles that only share an edge do not
// overlap.
struct Rect {
    int left, top, right, bottom;
    // True when this rectangle lies wholly within outer. Touching outer's edges still counts as
    // inside.
    bool Inside(const Rect& outer) const
    {
        return left >= outer.left && top >= outer.top && right <= outer.right && bottom <= outer.bottom;
    }
    // The comparisons are strict. For example, (0,0)-(10,10) and (10,0)-(20,10) share x=10 but do
    // not overlap.
    bool Overlaps(const Rect& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

// One layout variant: the number LayoutVariantFor must return for its displays, and the suffix
// added to skin stems (empty for variant 0).
struct VariantCase {
    int variant;
    const wchar_t* suffix;
    std::vector<std::pair<int, int>> displays;  // every display size the variant serves
};

void PrintTo(const VariantCase& c, std::ostream* os)
{
    *os << "variant " << c.variant;
}

// Builds the skin file name; for example L"news" with L"_720" gives L"news_720.xml".
std::wstring Skin(const wchar_t* stem, const wchar_t* suffix)
{
    return std::wstring(stem) + suffix + L".xml";
}

// Places a panel's built size at the launcher's offset to get its rectangle in main-window
// coordinates. It uses EXPECT because gtest's ASSERT macros only work in functions that return
// void.
Rect PanelRect(const wchar_t* skin, PanelOffset offset)
{
    SkinWindow panel(skin);
    EXPECT_TRUE(panel.Built());
    return {offset.x, offset.y, offset.x + panel.Width(), offset.y + panel.Height()};
}

// The control's position as ControlState reports it, converted to int. The tests compare it
// against rectangles in the main window's own coordinates.
Rect ControlRect(const SkinWindow& window, const wchar_t* name)
{
    const DuiLib::RECT pos = window.Control(name).pos;
    return {static_cast<int>(pos.left), static_cast<int>(pos.top), static_cast<int>(pos.right),
            static_cast<int>(pos.bottom)};
}

class DefaultSkinLayout : public ::testing::TestWithParam<VariantCase> {
protected:
    void SetUp() override { UseBuiltSkinArchive(); }
};

TEST_P(DefaultSkinLayout, MainWindowFitsItsDisplays)
{
    const VariantCase& c = GetParam();
    SkinWindow main(Skin(L"launcherSkin", c.suffix));
    ASSERT_TRUE(main.Built());
    SkinWindow registration(Skin(L"register", c.suffix));
    ASSERT_TRUE(registration.Built());
    // Each display size the variant serves must map back to this variant and fit both windows.
    // Variant 2 checks both 1024x600 and 800x720.
    for (const auto& [width, height] : c.displays) {
        EXPECT_EQ(LayoutVariantFor(width, height), c.variant) << width << "x" << height;
        EXPECT_LE(main.Width(), width) << width << "x" << height;
        EXPECT_LE(main.Height(), height) << width << "x" << height;
        EXPECT_LE(registration.Width(), width) << "registration window, " << width << "x" << height;
        EXPECT_LE(registration.Height(), height) << "registration window, " << width << "x" << height;
    }
}

TEST_P(DefaultSkinLayout, PanelsLieInsideTheWindowAndLeaveItsButtonsFree)
{
    const VariantCase& c = GetParam();
    const PanelOffsets offsets = PanelOffsetsFor(c.variant);
    SkinWindow main(Skin(L"launcherSkin", c.suffix));
    ASSERT_TRUE(main.Built());
    // The window's client area with its origin at 0,0, the same origin the panel offsets are
    // measured from.
    const Rect window{0, 0, main.Width(), main.Height()};
    // Each panel is built in turn by PanelRect. The temporary skin names live until the end of the
    // full expression, which covers each c_str use.
    const std::pair<const wchar_t*, Rect> panels[] = {
        {L"news", PanelRect(Skin(L"news", c.suffix).c_str(), offsets.news)},
        {L"news2", PanelRect(Skin(L"news2", c.suffix).c_str(), offsets.news2)},
        {L"top", PanelRect(Skin(L"top", c.suffix).c_str(), offsets.top)},
        {L"server", PanelRect(Skin(L"server", c.suffix).c_str(), offsets.update)},
    };
    for (const auto& [name, panel] : panels) {
        const std::string what = Narrow(name);
        EXPECT_TRUE(panel.Inside(window)) << what << " " << panel;
        // Every main-window button is checked against every panel.
        for (const wchar_t* button : {L"CloseBtn", L"MinBtn", L"WebBtn", L"RegisterBtn", L"RechargeBtn", L"ForumBtn",
                                      L"GameSetBtn", L"EnterGameBtn", L"CustServiceBtn"}) {
            const Rect b = ControlRect(main, button);
            EXPECT_FALSE(panel.Overlaps(b)) << what << " hides " << Narrow(button) << " " << b;
        }
    }
    // Visits each unordered pair once: j starts past i, so no panel is compared with itself or
    // twice.
    for (std::size_t i = 0; i < std::size(panels); ++i)
        for (std::size_t j = i + 1; j < std::size(panels); ++j)
            EXPECT_FALSE(panels[i].second.Overlaps(panels[j].second))
                << Narrow(panels[i].first) << " and "
                << Narrow(panels[j].first);
}

// The popup's bottom edge sits 46 pixels below the update panel's top and
// it opens at its own x offset: it has to line up with the server button
// without covering it.
TEST_P(DefaultSkinLayout, ServerPopupOpensAboveTheServerButton)
{
    const VariantCase& c = GetParam();
    const PanelOffsets offsets = PanelOffsetsFor(c.variant);
    SkinWindow panel(Skin(L"server", c.suffix));
    ASSERT_TRUE(panel.Built());
    SkinWindow popup(L"serverList.xml");
    ASSERT_TRUE(popup.Built());
    // ServerBtn's rectangle in the update panel's own coordinates.
    const Rect button = ControlRect(panel, L"ServerBtn");
    // The popup's x offset must equal the button's left edge in main-window coordinates. For an
    // update panel at x 30 and a button at 20, the popup must open at x 50.
    EXPECT_EQ(offsets.update.x + button.left, offsets.serverList.x);
    // The popup must be exactly as wide as the button.
    EXPECT_EQ(button.right - button.left, popup.Width());
    // The button must start at least 46 pixels below the panel's top, so a popup whose bottom edge
    // is at 46 ends above the button and leaves it uncovered.
    EXPECT_GE(button.top, 46);
}

// Variant 0 uses the unsuffixed skins. The lambda names the instances Variant0, Variant1 and
// Variant2.
INSTANTIATE_TEST_SUITE_P(Variants, DefaultSkinLayout,
                         ::testing::Values(VariantCase{0, L"", {{1024, 768}}}, VariantCase{1, L"_720", {{1280, 720}}},
                                           VariantCase{2, L"_600", {{1024, 600}, {800, 720}}}),
                         [](const ::testing::TestParamInfo<VariantCase>& info) {
                             return "Variant" + std::to_string(info.param.variant);
                         });

}  // namespace
}  // namespace skintest
