// The shell's two jobs: a parameter text split as Windows programs read it,
// and which addresses count as web addresses; starting programs for real.
#include "support/temp_dir.h"

#include "platform/os/shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;
namespace fs = std::filesystem;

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

struct AddressCase {
    std::wstring url;
    bool web;
};

class IsWebAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(IsWebAddress, OnlyHttpAndHttps)
{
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

std::optional<std::string> AwaitFile(const fs::path& path)
{
    for (int i = 0; i < 300 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!fs::exists(path)) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ReadFile(path);
}

void WriteScript(const fs::path& path, const std::string& body)
{
    WriteFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// PATH with one more directory in front while the object lives.
class PathPrefix {
public:
    explicit PathPrefix(const fs::path& dir) : old_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", (dir.string() + ":" + old_).c_str(), 1);
    }
    ~PathPrefix() { setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

TEST(StartProgram, StartsTheFileWithItsArgumentsOrRefusesAMissingOne)
{
    testsupport::TempDir dir;
    WriteScript(dir / "client", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
    ASSERT_TRUE(os::StartProgram((dir / "client").wstring(), L"ws \"two words\""));
    EXPECT_EQ(AwaitFile(dir / "args"), std::optional<std::string>("ws\ntwo words\n"));
    EXPECT_FALSE(os::StartProgram((dir / "missing").wstring(), L"ws"));
}

TEST(StartProgram, WindowsExecutableGoesThroughWine)
{
    testsupport::TempDir dir;
    WriteFile(dir / "tn.exe", "MZ\x90\x00 not really a program");
    WriteScript(dir / "wine", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/wine-args\"\n");
    PathPrefix path(dir.path());
    ASSERT_TRUE(os::StartProgram((dir / "tn.exe").wstring(), L"ws"));
    EXPECT_EQ(AwaitFile(dir / "wine-args"), (dir / "tn.exe").string() + "\nws\n");
}

TEST(OpenWebAddress, HandsWebAddressesToTheOpenerAndRefusesOthers)
{
    testsupport::TempDir dir;
    WriteScript(dir / "xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened\"\n");
    PathPrefix path(dir.path());
    EXPECT_FALSE(os::OpenWebAddress(L"file:///etc/passwd"));
    ASSERT_TRUE(os::OpenWebAddress(L"https://127.0.0.1/pay?x=1&y=2"));
    EXPECT_EQ(AwaitFile(dir / "opened"), std::optional<std::string>("https://127.0.0.1/pay?x=1&y=2\n"));
}

}  // namespace
