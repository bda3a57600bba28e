// The self-update program's parameter text.
#include "programs/launcherupdate/self_update_params.h"

#include "platform/os/shell.h"

#include <gtest/gtest.h>

namespace selfupdate {
namespace {

TEST(SelfUpdateParameters, FormatIsQuoteSourceAsteriskLauncherDirWithoutClosingQuote)
{
    EXPECT_EQ(FormatParameters(L"D:\\Game\\temp\\1.0.3\\", L"D:\\Game\\"), L"\"D:\\Game\\temp\\1.0.3\\*D:\\Game\\");
}

// One input text, whether parsing should succeed, and the two directories it should yield when it
// does.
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
    // A failing case compares only the result, so its empty source and target are never checked.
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

// A pair of directories that must survive formatting, splitting, joining and parsing unchanged.
struct RoundTripCase {
    const char* name;
    std::wstring source, target;
};

// Lets gtest print a failing parameter by its case name.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The text as the launcher starts the program with it: split into
// arguments the way Windows programs read a command line, joined again with
// blanks by launcherupdate.exe, parsed.
TEST_P(RoundTrip, EveryDirectoryComesBackWhole)
{
    const RoundTripCase& c = GetParam();
    std::wstring joined;
    // Arguments are joined with a single blank between them, as the launcher update program does
    // before parsing.
    for (const std::wstring& arg : os::SplitParameters(FormatParameters(c.source, c.target)))
        joined += (joined.empty() ? L"" : L" ") + arg;
    std::wstring source, target;
    // The joined text is printed on failure so the command line that was parsed can be seen.
    ASSERT_TRUE(ParseParameters(joined, source, target)) << joined;
    EXPECT_EQ(source, c.source) << joined;
    EXPECT_EQ(target, c.target) << joined;
}

// Each case puts in a directory name a character that the splitter or the asterisk separator
// treats specially: quotes, blanks and tabs, a backslash run before a quote, asterisks alone, in
// runs or after a backslash, and a name ending in a backslash.
INSTANTIATE_TEST_SUITE_P(
    Paths, RoundTrip,
    ::testing::Values(RoundTripCase{"BlanksAndNonAscii", L"/a b/ü/temp/p 1/", L"/a b/ü/"},
                      RoundTripCase{"Windows", L"D:\\Game\\temp\\1.0.3\\", L"D:\\Game\\"},
                      RoundTripCase{"Quote", L"/home/p/My\"Game/temp/l 7/", L"/home/p/My\"Game/"},
                      RoundTripCase{"QuotesAndBlanks", L"/g/\" a \"\t\"/temp/p/", L"/g/\" a \"\t\"/"},
                      RoundTripCase{"BackslashesBeforeQuote", L"/g/a\\\\\"b/temp/p/", L"/g/a\\\\\"b/"},
                      RoundTripCase{"DirectoryNamedAsterisk", L"/g/*/temp/p/", L"/g/*/"},
                      RoundTripCase{"Asterisks", L"/g/**x*/temp/*p*/", L"/g/**x*/"},
                      RoundTripCase{"AsteriskAfterBackslash", L"/g/x\\*y/temp/p/", L"/g/x\\*y/"},
                      RoundTripCase{"NameEndingInBackslash", L"/g/a\\/temp/p/", L"/g/a\\/"},
                      RoundTripCase{"Everything", L"/g/\"*\\ \"*/temp/p/", L"/g/\"*\\ \"*/"}),
    [](const auto& info) { return std::string(info.param.name); });

// A directory with neither a quote nor an asterisk appears verbatim between the opening quote and
// the separating asterisk.
TEST(SelfUpdateParameters, PathsWithoutQuoteOrAsteriskKeepTheirText)
{
    EXPECT_EQ(FormatParameters(L"/a b/ü/temp/p/", L"/a b/ü/"), L"\"/a b/ü/temp/p/*/a b/ü/");
}

}  // namespace
}  // namespace selfupdate
