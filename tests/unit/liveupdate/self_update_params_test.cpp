// The self-update program's parameter text.
#include "programs/launcherupdate/self_update_params.h"

#include <gtest/gtest.h>

namespace selfupdate {
namespace {

TEST(SelfUpdateParameters, FormatIsQuoteSourceAsteriskLauncherDirWithoutClosingQuote)
{
    EXPECT_EQ(FormatParameters(L"D:\\Game\\temp\\1.0.3\\", L"D:\\Game\\"), L"\"D:\\Game\\temp\\1.0.3\\*D:\\Game\\");
}

struct ParseCase {
    const char* name;
    std::wstring text;
    bool ok;
    std::wstring source, target;
};

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, SplitsTheText)
{
    const ParseCase& c = GetParam();
    std::wstring source, target;
    ASSERT_EQ(ParseParameters(c.text, source, target), c.ok);
    if (!c.ok) return;
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(target, c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Parse,
    ::testing::Values(
        ParseCase{"Launcher", L"\"/g/temp/1.0.3/*/g/", true, L"/g/temp/1.0.3/", L"/g/"},
        ParseCase{"Windows", L"\"D:\\Game\\temp\\1.0.3\\*D:\\Game\\", true, L"D:\\Game\\temp\\1.0.3\\", L"D:\\Game\\"},
        ParseCase{"BlanksAndNonAscii", L"\"/home/p/Mein Spiel ü/temp/pkg 1/*/home/p/Mein Spiel ü/", true,
                  L"/home/p/Mein Spiel ü/temp/pkg 1/", L"/home/p/Mein Spiel ü/"},
        ParseCase{"QuoteStrippedBySplitter", L"/g/temp/x/*/g/", true, L"/g/temp/x/", L"/g/"},
        ParseCase{"ClosingQuote", L"\"/g/temp/x/*/g/\"", true, L"/g/temp/x/", L"/g/"},
        ParseCase{"TargetWithoutSeparator", L"\"/g/temp/x/*/g", true, L"/g/temp/x/", L"/g/"},
        ParseCase{"AsteriskInsideName", L"\"/g/a*b/*/g/", true, L"/g/a*b/", L"/g/"},
        ParseCase{"NoAsterisk", L"\"/g/temp/x/", false, L"", L""},
        ParseCase{"NoTarget", L"\"/g/temp/x/*", false, L"", L""},
        ParseCase{"SourceWithoutSeparator", L"\"/g/temp/x*/g/", false, L"", L""},
        ParseCase{"Empty", L"", false, L"", L""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelfUpdateParameters, RoundTrip)
{
    std::wstring source, target;
    ASSERT_TRUE(ParseParameters(FormatParameters(L"/a b/ü/temp/p/", L"/a b/ü/"), source, target));
    EXPECT_EQ(source, L"/a b/ü/temp/p/");
    EXPECT_EQ(target, L"/a b/ü/");
}

}  // namespace
}  // namespace selfupdate
