/*
 * Checks how the launcher picks one of three layout variants from the display width and height,
 * and the fixed panel offsets each variant uses. It also checks that a launcher frame record takes
 * both from the LAUNCHER_DISPLAY_MODE variable when constructed.
 */
#include "launcher/launcher.h"
#include "support/environment_variable.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct VariantCase {
    int width, height, variant;
};

class LayoutVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(LayoutVariant, FromDisplaySize)
{
    const VariantCase& c = GetParam();
    EXPECT_EQ(LayoutVariantFor(c.width, c.height), c.variant) << c.width << "x" << c.height;
}

// The cases pin the boundaries: variant 0 needs at least 1024x768, and variant 1 needs a width
// above 800 and a height of at least 720. So 1023x768 is 1, while 800x720 and 1024x719 are 2.
INSTANTIATE_TEST_SUITE_P(DisplaySizes, LayoutVariant,
                         ::testing::Values(VariantCase{1024, 768, 0}, VariantCase{1920, 1080, 0},
                                           VariantCase{1280, 720, 1}, VariantCase{801, 720, 1},
                                           VariantCase{1023, 768, 1}, VariantCase{800, 720, 2},
                                           VariantCase{1024, 600, 2}, VariantCase{800, 768, 2},
                                           VariantCase{1024, 719, 2}, VariantCase{640, 480, 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The order news, news2, top, update, serverList matches the positional order of the expected
// offsets in the table.
std::array<PanelOffset, 5> AllPanels(const PanelOffsets& p)
{
    return {p.news, p.news2, p.top, p.update, p.serverList};
}

struct OffsetCase {
    int variant;
    PanelOffsets expected;
};

TEST(PanelOffsets, PerVariant)
{
    const OffsetCase cases[] = {
        {0, {{199, 323}, {499, 323}, {189, 197}, {106, 580}, {566, 280}}},
        {1, {{186, 286}, {492, 286}, {190, 186}, {105, 545}, {567, 480}}},
        {2, {{132, 236}, {383, 236}, {128, 148}, {70, 453}, {420, 480}}},
    };
    for (const OffsetCase& c : cases) {
        const auto g = AllPanels(PanelOffsetsFor(c.variant));
        const auto e = AllPanels(c.expected);
        for (size_t i = 0; i < g.size(); ++i) {
            EXPECT_EQ(g[i].x, e[i].x) << "variant " << c.variant << " panel " << i;
            EXPECT_EQ(g[i].y, e[i].y) << "variant " << c.variant << " panel " << i;
        }
    }
}

// The record takes its variant and offsets from the display mode when it
// is constructed.
TEST(LauncherRecord, TakesLayoutFromDisplayMode)
{
    // The variable holds for this scope; 1280x720 gives variant 1, whose update offset in the
    // table is 105,545.
    testsupport::EnvironmentVariable mode("LAUNCHER_DISPLAY_MODE", "1280x720");
    ASSERT_TRUE(mode.applied());
    {
        LauncherFrameWnd record;
        EXPECT_EQ(record.layoutVariant, 1);
        EXPECT_EQ(record.updateOffset.x, 105);
        EXPECT_EQ(record.updateOffset.y, 545);
        EXPECT_FALSE(record.prepared);
        EXPECT_EQ(record.runLog, nullptr);
        // Shutdown runs inside the block, before the record is destroyed.
        record.Shutdown();
    }
}

}  // namespace
