/*
 * Tests os::GetPrivateProfileString, GetPrivateProfileSectionNames and WritePrivateProfileString
 * against INI bytes written into a fresh temp directory per test. The read table pins down
 * parsing: names matched regardless of case, trimmed blanks, one stripped pair of matching quotes,
 * the first match winning, a 254-character limit, buffer cuts, and multibyte text under a UTF-8
 * locale. Other tests cover missing and directory paths, section listing, in-place writes that
 * keep other lines, preserved permissions, and a 100 MB file.
 */
#include "platform/os/profile.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The locale's text is UTF-8 in these tests.
const bool kLocale = [] { return setenv("LC_ALL", "C.UTF-8", 1) == 0; }();

// Each byte becomes one wide character, which matches the text only for ASCII input such as kLong.
std::wstring W(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

struct ReadCase {
    const char* name;
    std::string text;
    std::wstring section, key, def;
    // buffer counts the characters the caller's buffer holds, including the terminating NUL: 255
    // allows 254, and 1 or 0 gives an empty result.
    std::size_t buffer;
    std::wstring expected;
};

const std::string kLong(300, 'x');

// In "one pair only", stripping the outer quotes of ""x"" leaves "x" still quoted. In "first
// duplicate section wins", only the first [Web] is searched, and it lacks K, so the default comes
// back. In "nul ends the value", the explicit length 14 makes the NUL and "cd" reach the file.
const ReadCase kReadCases[] = {
    {"plain", "[Web]\nTopUrl=http://a/\n", L"Web", L"TopUrl", L"d", 255, L"http://a/"},
    {"crlf", "[Web]\r\nTopUrl=http://a/\r\nX=1\r\n", L"Web", L"TopUrl", L"d", 255, L"http://a/"},
    {"no final line end", "[Web]\r\nTopUrl=v", L"Web", L"TopUrl", L"d", 255, L"v"},
    {"section case", "[wEB]\nTopUrl=v\n", L"Web", L"TopUrl", L"d", 255, L"v"},
    {"key case", "[Web]\ntopurl=v\n", L"Web", L"TOPURL", L"d", 255, L"v"},
    {"blanks around names and value", "  [ Web ]  \n \t TopUrl \t=  a b  \n", L"Web", L"TopUrl", L"d", 255, L"a b"},
    {"double quotes", "[Web]\nK=\" a b \"\n", L"Web", L"K", L"d", 255, L" a b "},
    {"single quotes", "[Web]\nK='x'\n", L"Web", L"K", L"d", 255, L"x"},
    {"one pair only", "[Web]\nK=\"\"x\"\"\n", L"Web", L"K", L"d", 255, L"\"x\""},
    {"unmatched quotes kept", "[Web]\nK=\"x'\n", L"Web", L"K", L"d", 255, L"\"x'"},
    {"lone quote kept", "[Web]\nK=\"\n", L"Web", L"K", L"d", 255, L"\""},
    {"first duplicate key wins", "[Web]\nK=1\nK=2\n", L"Web", L"K", L"d", 255, L"1"},
    {"first duplicate section wins", "[Web]\nA=1\n[Web]\nK=2\n", L"Web", L"K", L"d", 255, L"d"},
    {"missing section", "[Other]\nK=1\n", L"Web", L"K", L"def", 255, L"def"},
    {"missing key", "[Web]\nA=1\n", L"Web", L"K", L"def", 255, L"def"},
    {"key of another section", "[Web]\nA=1\n[Addr]\nK=2\n", L"Web", L"K", L"def", 255, L"def"},
    {"key before any section", "K=1\n[Web]\n", L"Web", L"K", L"def", 255, L"def"},
    {"empty value is not the default", "[Web]\nK=\n", L"Web", L"K", L"def", 255, L""},
    {"blank value is not the default", "[Web]\nK=   \n", L"Web", L"K", L"def", 255, L""},
    {"line without equals is no key", "[Web]\nK\nK=2\n", L"Web", L"K", L"def", 255, L"2"},
    {"value with equals", "[Web]\nK=a=b\n", L"Web", L"K", L"d", 255, L"a=b"},
    {"default loses trailing blanks", "", L"Web", L"K", L"def  ", 255, L"def"},
    {"value cut at 254", "[Web]\nK=" + kLong + "\n", L"Web", L"K", L"d", 255, std::wstring(254, L'x')},
    {"default cut at 254", "", L"Web", L"K", W(kLong), 255, std::wstring(254, L'x')},
    {"buffer of one", "[Web]\nK=abc\n", L"Web", L"K", L"d", 1, L""},
    {"buffer of none", "[Web]\nK=abc\n", L"Web", L"K", L"d", 0, L""},
    {"cut before quotes are looked at", "[Web]\nK=\"abc\"\n", L"Web", L"K", L"d", 3, L"ab"},
    {"locale text", "[设置]\n标题=游戏 \n", L"设置", L"标题", L"d", 255, L"游戏"},
    {"binary line", std::string("[Web]\nK=a\xff\xfe" "b\n"), L"Web", L"K", L"d", 255, L"a\xFFFD\xFFFD" "b"},
    {"nul ends the value", std::string("[Web]\nK=ab\0cd\n", 14), L"Web", L"K", L"d", 255, L"ab"},
    {"section without bracket end", "[Web\nK=1\n", L"Web", L"K", L"d", 255, L"1"},
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, ReturnsWhatTheCallerSees)
{
    const ReadCase& c = GetParam();
    // Each case gets its own directory, so no file is shared between cases.
    TempDir dir;
    WriteFile(dir / "a.ini", c.text);
    EXPECT_EQ(os::GetPrivateProfileString(c.section, c.key, c.def, c.buffer, W((dir / "a.ini").string())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileRead, ::testing::ValuesIn(kReadCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(ProfileFile, MissingDirectoryOrUnreadableFileGivesTheDefault)
{
    TempDir dir;
    // A directory named like an ini file cannot be read as one: reads give the default and listing
    // gives no names.
    std::filesystem::create_directory(dir / "dir.ini");
    EXPECT_EQ(os::GetPrivateProfileString(L"Web", L"K", L"d", 255, W((dir / "none.ini").string())), L"d");
    EXPECT_EQ(os::GetPrivateProfileString(L"Web", L"K", L"d", 255, W((dir / "dir.ini").string())), L"d");
    EXPECT_TRUE(os::GetPrivateProfileSectionNames(255, W((dir / "dir.ini").string())).empty());
}

TEST(ProfileSections, ListedInFileOrderAndCutToTheBuffer)
{
    TempDir dir;
    const std::wstring path = W((dir / "a.ini").string());
    // The key before any section is ignored, blanks inside brackets are trimmed, and both [Web]
    // and [web] are listed in file order.
    WriteFile(dir / "a.ini", "x=1\n[ Setting ]\r\nA=1\n[Web]\n[web]\n");
    EXPECT_EQ(os::GetPrivateProfileSectionNames(255, path), (std::vector<std::wstring>{L"Setting", L"Web", L"web"}));
    // 12 characters: "Setting\0" takes 8, "Web" is cut to two, the list's NUL ends it.
    EXPECT_EQ(os::GetPrivateProfileSectionNames(12, path), (std::vector<std::wstring>{L"Setting", L"We"}));
    // Lines without brackets, including one that starts with "=", give no section.
    WriteFile(dir / "a.ini", "no sections\n=at all\n");
    EXPECT_TRUE(os::GetPrivateProfileSectionNames(255, path).empty());
}

TEST(ProfileWrite, CreatesReplacesAndKeepsOtherLines)
{
    TempDir dir;
    const std::wstring path = W((dir / "w.ini").string());
    // A missing file is created holding the section and key, with LF line ends.
    ASSERT_TRUE(os::WritePrivateProfileString(L"Setting", L"Voice", L"82", path));
    EXPECT_EQ(ReadFile(dir / "w.ini"), "[Setting]\nVoice=82\n");

    WriteFile(dir / "w.ini", "; keep\r\n[Setup]\r\nA=1\r\n\r\n[Setting]\r\nvoice = 1\r\nVoice=2\r\n");
    // The first matching key, "voice = 1", becomes VOICE=0 with the caller's spelling and no
    // blanks. Its CRLF and all other lines stay as they were, and the later Voice=2 is untouched.
    ASSERT_TRUE(os::WritePrivateProfileString(L"setting", L"VOICE", L"0", path));
    EXPECT_EQ(ReadFile(dir / "w.ini"), "; keep\r\n[Setup]\r\nA=1\r\n\r\n[Setting]\r\nVOICE=0\r\nVoice=2\r\n");

    // A new key goes after the section's last key and before the blank line, ending in LF even in
    // a CRLF file.
    ASSERT_TRUE(os::WritePrivateProfileString(L"Setup", L"B", L"2", path));
    EXPECT_EQ(ReadFile(dir / "w.ini"), "; keep\r\n[Setup]\r\nA=1\r\nB=2\n\r\n[Setting]\r\nVOICE=0\r\nVoice=2\r\n");

    // This file has no final line end, so one must come before B; a section that does not exist
    // yet is appended at the end.
    WriteFile(dir / "w.ini", "[Setup]\nA=1");
    ASSERT_TRUE(os::WritePrivateProfileString(L"Setup", L"B", L"游戏", path));
    ASSERT_TRUE(os::WritePrivateProfileString(L"Version", L"V", L"1.0", path));
    EXPECT_EQ(ReadFile(dir / "w.ini"), "[Setup]\nA=1\nB=游戏\n[Version]\nV=1.0\n");
    EXPECT_EQ(os::GetPrivateProfileString(L"Setup", L"B", L"", 255, path), L"游戏");
    // A last line ending in a lone CR still ends before the new key.
    WriteFile(dir / "w.ini", "[Web]\r\nA=1\r");
    ASSERT_TRUE(os::WritePrivateProfileString(L"Web", L"TopUrl", L"t", path));
    EXPECT_EQ(os::GetPrivateProfileString(L"Web", L"TopUrl", L"", 255, path), L"t");
    // No sibling is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ProfileWrite, RefusesADirectoryAndKeepsPermissions)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "dir.ini");
    // Writing to a directory fails and leaves the directory in place.
    EXPECT_FALSE(os::WritePrivateProfileString(L"S", L"K", L"V", W((dir / "dir.ini").string())));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "dir.ini"));

    WriteFile(dir / "p.ini", "[S]\n");
    // The write must leave mode 0640 exactly as it was.
    std::filesystem::permissions(dir / "p.ini", std::filesystem::perms(0640));
    ASSERT_TRUE(os::WritePrivateProfileString(L"S", L"K", L"V", W((dir / "p.ini").string())));
    EXPECT_EQ(std::filesystem::status(dir / "p.ini").permissions(), std::filesystem::perms(0640));
}

TEST(ProfileRead, HugeFileIsReadInOnePass)
{
    TempDir dir;
    std::string text = "[Web]\n";
    const std::string filler = "Key=" + std::string(95, 'v') + "\n";
    // 100u << 20 is 104857600 bytes. Each filler line is 100 bytes ("Key=", 95 'v', LF), so about
    // a million lines come before TopUrl.
    text.reserve(100u << 20);
    while (text.size() < (100u << 20)) text += filler;
    text += "TopUrl=found\n";
    WriteFile(dir / "big.ini", text);
    const std::wstring path = W((dir / "big.ini").string());
    // TopUrl comes last, so the whole file must be read; the missing section makes a full pass
    // that ends in the default.
    EXPECT_EQ(os::GetPrivateProfileString(L"Web", L"TopUrl", L"d", 255, path), L"found");
    EXPECT_EQ(os::GetPrivateProfileString(L"Other", L"TopUrl", L"d", 255, path), L"d");

    // One 100 MB line of bytes that are no character at all.
    WriteFile(dir / "big.ini", "[Web]\nTopUrl=" + std::string(100u << 20, '\xff'));
    // Each 0xff byte comes back as U+FFFD, and the value is cut to 254 like any other.
    EXPECT_EQ(os::GetPrivateProfileString(L"Web", L"TopUrl", L"d", 255, path), std::wstring(254, L'\xFFFD'));
}

}  // namespace
