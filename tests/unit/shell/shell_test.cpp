// The shell's two jobs as texts: a parameter text split as Windows
// programs read it, and which addresses count as web addresses.
#include "platform/os/shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A parameter text and the arguments it must split into.
struct SplitCase {
    std::wstring text;
    std::vector<std::wstring> args;
};

class SplitParameters : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitParameters, AsWindowsProgramsReadThem)
{
    EXPECT_EQ(os::SplitParameters(GetParam().text), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitParameters,
    ::testing::Values(SplitCase{L"ws", {L"ws"}}, SplitCase{L"", {}}, SplitCase{L"  \t ", {}},
                      SplitCase{L"a  b\tc", {L"a", L"b", L"c"}},
                      SplitCase{L"\"C:\\Program Files\\game\" -x", {L"C:\\Program Files\\game", L"-x"}},
                      SplitCase{L"\"unclosed quote runs on", {L"unclosed quote runs on"}},
                      SplitCase{L"\"\"", {L""}},
                      SplitCase{L"a\\\\b", {L"a\\\\b"}},
                      SplitCase{L"a\\\"b", {L"a\"b"}},
                      SplitCase{L"\"a\\\\\" b", {L"a\\", L"b"}},
                      SplitCase{L"ab\"c d\"e", {L"abc de"}}));

struct JoinCase {
    std::vector<std::wstring> args;
    std::wstring text;
};

class JoinParameters : public ::testing::TestWithParam<JoinCase> {};

// The command line a started Windows program splits back into the same
// arguments.
TEST_P(JoinParameters, SplitBackIntoTheSameArguments)
{
    // The text must match exactly and must also split back into the same list.
    const std::wstring text = os::JoinParameters(GetParam().args);
    EXPECT_EQ(text, GetParam().text);
    EXPECT_EQ(os::SplitParameters(text), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, JoinParameters,
    ::testing::Values(JoinCase{{L"ws"}, L"ws"}, JoinCase{{}, L""}, JoinCase{{L""}, L"\"\""},
                      JoinCase{{L"", L"x"}, L"\"\" x"},
                      JoinCase{{L"C:\\Program Files\\game.exe", L"-x"}, L"\"C:\\Program Files\\game.exe\" -x"},
                      JoinCase{{L"a\\b\\"}, L"a\\b\\"},
                      JoinCase{{L"dir with blank\\"}, L"\"dir with blank\\\\\""},
                      JoinCase{{L"say \"hi\""}, L"\"say \\\"hi\\\"\""},
                      JoinCase{{L"a\\\"b"}, L"\"a\\\\\\\"b\""},
                      JoinCase{{L"tab\there"}, L"\"tab\there\""}));

struct AddressCase {
    std::wstring url;
    bool web;
};

class IsWebAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(IsWebAddress, OnlyHttpAndHttps)
{
    // The message narrows the text one character at a time; the cases here are ASCII.
    EXPECT_EQ(os::IsWebAddress(GetParam().url), GetParam().web) << std::string(GetParam().url.begin(), GetParam().url.end());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, IsWebAddress,
    ::testing::Values(AddressCase{L"http://127.0.0.1/kefu.php", true}, AddressCase{L"HTTPS://example.test/", true},
                      AddressCase{L"http://", false}, AddressCase{L"http:/x", false},
                      AddressCase{L"file:///etc/passwd", false}, AddressCase{L"/usr/bin/xterm", false},
                      AddressCase{L"javascript:alert(1)", false}, AddressCase{L"", false},
                      AddressCase{L"http://a/\nb", false}, AddressCase{L"ftp://a/", false},
                      AddressCase{L"httpx://a/", false}));

}  // namespace
