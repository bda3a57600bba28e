// Manifest parsing: what the module accepts from a signed manifest.
#include "modules/liveupdate/manifest.h"

#include <gtest/gtest.h>

namespace liveupdate {
namespace {

// 64 lowercase hex digits, the form of a SHA-256 digest; UpperCaseHash and ShortHash show other
// forms refused.
const std::string kHash(64, 'a');

std::string Package(const std::string& from, const std::string& to, const std::string& url,
                    const std::string& size = "10", const std::string& hash = kHash)
{
    // Values go in unescaped, so a case can put any text into an attribute.
    return "<package from=\"" + from + "\" to=\"" + to + "\" url=\"" + url + "\" size=\"" + size + "\" sha256=\"" +
           hash + "\"/>";
}

std::string Update(const std::string& body, const std::string& version = "1.0.3", const std::string& lversion = "7",
                   const std::string& more = "")
{
    // more is pasted inside the start tag as it stands, so it must begin with a space.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<update version=\"" + version + "\" lversion=\"" + lversion +
           "\"" + more + ">" + body + "</update>";
}

TEST(Manifest, ParsesPackagesAndLauncher)
{
    Manifest m;
    std::string error;
    // The second package uses the default size "10" and a full address with a query; the
    // launcher's lversion matches the update's "7", which LauncherOfOtherLVersion shows is
    // required.
    ASSERT_TRUE(ParseManifest(Update(Package("1.0.1", "1.0.2", "packages/1.0.2.upd", "1048576") +
                                     Package("*", "1.0.3", "http://cdn.test/full-1.0.3.tre?x=1") +
                                     "<launcher lversion=\"7\" url=\"l-7.upd\" size=\"0\" sha256=\"" + kHash + "\"/>"),
                              m, error))
        << error;
    EXPECT_EQ(m.version, "1.0.3");
    EXPECT_EQ(m.lversion, "7");
    ASSERT_EQ(m.packages.size(), 2u);
    EXPECT_EQ(m.packages[0].from, "1.0.1");
    EXPECT_EQ(m.packages[0].file.size, 1048576u);
    EXPECT_EQ(m.packages[1].from, "*");
    ASSERT_TRUE(m.launcher);
    EXPECT_EQ(m.launcher->file.url, "l-7.upd");
}

TEST(Manifest, FormatThenParseGivesTheSameManifest)
{
    Manifest m;
    m.version = "2.0";
    m.lversion = "3";
    m.packages.push_back({"1.9", "2.0", {"p/a&b.upd", 5, kHash}});
    m.launcher = LauncherPackage{"3", {"p/l.upd", 7, std::string(64, 'f')}};
    m.serial = 2026121401;
    m.expires = 1799798400;
    Manifest again;
    std::string error;
    // The manifest is refused only for the '&' in the package's name, which PackageFileName takes
    // as the last segment.
    ASSERT_FALSE(ParseManifest(FormatManifest(m), again, error)) << "'&' is no plain file name";
    m.packages[0].file.url = "p/a_b.upd";
    ASSERT_TRUE(ParseManifest(FormatManifest(m), again, error)) << error;
    EXPECT_EQ(again.packages[0].file.url, "p/a_b.upd");
    EXPECT_EQ(again.launcher->file.size, 7u);
    EXPECT_EQ(again.serial, 2026121401u);
    EXPECT_EQ(again.expires, 1799798400);
    // expires is written as UTC text, and parsing takes only that form: ExpiryAsNumber refuses the
    // bare number.
    EXPECT_NE(FormatManifest(m).find("expires=\"2027-01-13T00:00:00Z\""), std::string::npos) << FormatManifest(m);
}

TEST(Manifest, SerialAndExpiryMayBeAbsent)
{
    Manifest m;
    std::string error;
    ASSERT_TRUE(ParseManifest(Update(""), m, error)) << error;
    // Absent attributes leave both fields testing false.
    EXPECT_FALSE(m.serial);
    EXPECT_FALSE(m.expires);
    // 18446744073 is above 4294967295, so the serial must hold more than 32 bits.
    ASSERT_TRUE(ParseManifest(Update("", "1", "1", " serial=\"18446744073\" expires=\"2000-02-29T23:59:59Z\""), m, error))
        << error;
    EXPECT_EQ(m.serial, 18446744073u);
    EXPECT_EQ(m.expires, 951868799);
}

struct BadManifest {
    const char* name;
    std::string text;
};

class ManifestRefused : public ::testing::TestWithParam<BadManifest> {};

TEST_P(ManifestRefused, IsInvalid)
{
    Manifest m;
    std::string error;
    // Even when refusal comes after a package was read, as in DuplicateName, the result holds no
    // packages and an error.
    EXPECT_FALSE(ParseManifest(GetParam().text, m, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(m.packages.empty());
}

// lol2 names 10 copies of lol1, each of 10 lol, so the version would expand to 100 copies.
const std::string kBomb =
    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
    "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
    "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">]>"
    "<update version=\"&lol2;\" lversion=\"7\"/>";

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestRefused,
    ::testing::Values(
        BadManifest{"NotXml", "garbage"}, BadManifest{"Truncated", Update("").substr(0, 60)},
        BadManifest{"WrongRoot", "<updates version=\"1\" lversion=\"1\"/>"},
        BadManifest{"NoVersion", "<update lversion=\"1\"/>"},
        BadManifest{"EntityBomb", kBomb},
        BadManifest{"ExternalEntity", "<!DOCTYPE u [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><update version=\"&x;\" "
                                      "lversion=\"1\"/>"},
        BadManifest{"UnknownElement", Update("<script/>")},
        BadManifest{"MissingHash", Update("<package from=\"1\" to=\"2\" url=\"a.upd\" size=\"1\"/>")},
        BadManifest{"ShortHash", Update(Package("1", "2", "a.upd", "1", "abc"))},
        BadManifest{"UpperCaseHash", Update(Package("1", "2", "a.upd", "1", std::string(64, 'A')))},
        BadManifest{"NegativeSize", Update(Package("1", "2", "a.upd", "-1"))},
        BadManifest{"HugeSize", Update(Package("1", "2", "a.upd", "99999999999999999999"))},
        BadManifest{"PathInName", Update(Package("1", "2", "x/..%2f.upd"))},
        BadManifest{"DotName", Update(Package("1", "2", "packages/..")) },
        BadManifest{"EmptyName", Update(Package("1", "2", "packages/"))},
        BadManifest{"DuplicateName", Update(Package("1", "2", "a/p.upd") + Package("2", "3", "b/p.upd"))},
        BadManifest{"LauncherOfOtherLVersion",
                    Update("<launcher lversion=\"6\" url=\"l.upd\" size=\"1\" sha256=\"" + kHash + "\"/>")},
        BadManifest{"TwoLaunchers", Update("<launcher lversion=\"7\" url=\"l.upd\" size=\"1\" sha256=\"" + kHash +
                                           "\"/><launcher lversion=\"7\" url=\"m.upd\" size=\"1\" sha256=\"" + kHash +
                                           "\"/>")},
        BadManifest{"TooLarge", Update(std::string(kMaxManifestBytes, ' '))},
        BadManifest{"SerialNotANumber", Update("", "1", "1", " serial=\"12a\"")},
        BadManifest{"NegativeSerial", Update("", "1", "1", " serial=\"-1\"")},
        BadManifest{"HugeSerial", Update("", "1", "1", " serial=\"99999999999999999999\"")},
        BadManifest{"ExpiryWithoutZone", Update("", "1", "1", " expires=\"2027-01-13T00:00:00\"")},
        BadManifest{"ExpiryNoDate", Update("", "1", "1", " expires=\"2027-02-30T00:00:00Z\"")},
        BadManifest{"ExpiryAsNumber", Update("", "1", "1", " expires=\"1799798400\"")},
        BadManifest{"AddressUp", Update(Package("1", "2", "../packages/a.upd"))},
        BadManifest{"AddressUpInside", Update(Package("1", "2", "packages/../../a.upd"))},
        BadManifest{"AddressUpEncoded", Update(Package("1", "2", "packages/%2E%2e/a.upd"))},
        BadManifest{"AddressDot", Update(Package("1", "2", "./a.upd"))},
        BadManifest{"AddressFromRoot", Update(Package("1", "2", "/game/a.upd"))},
        BadManifest{"AddressOtherHost", Update(Package("1", "2", "//cdn.test/a.upd"))},
        BadManifest{"AddressBackslash", Update(Package("1", "2", "packages\\..\\x/a.upd"))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UtcTime, ParsesOnlyRealTimesInTheOneForm)
{
    std::int64_t t = 0;
    ASSERT_TRUE(ParseUtcTime("1970-01-01T00:00:00Z", t));
    EXPECT_EQ(t, 0);
    ASSERT_TRUE(ParseUtcTime("2024-02-29T12:30:05Z", t));
    EXPECT_EQ(FormatUtcTime(t), "2024-02-29T12:30:05Z");
    // The bad forms: a non-leap February 29, month 13, hour 24, a space for T, a one-digit month,
    // an offset instead of Z, empty text.
    for (const char* bad : {"2023-02-29T00:00:00Z", "2024-13-01T00:00:00Z", "2024-01-01T24:00:00Z", "2024-01-01 00:00:00Z",
                            "2024-1-01T00:00:00Z", "2024-01-01T00:00:00+01:00", ""})
        EXPECT_FALSE(ParseUtcTime(bad, t)) << bad;
}

TEST(VersionText, DigitsFirstThenPartsJoinedByDotsOrHyphens)
{
    for (const char* good : {"0.0", "1.0.3", "7", "1.10", "2.1-rc1", "20240101"}) EXPECT_TRUE(IsVersionText(good)) << good;
    // Among the refusals: a trailing newline and a 33-character number.
    for (const char* bad : {"", "*", "v1", "1..2", "1.", ".1", "1 2", "1_2", "1/2", "../1", "1.0.3\n",
                            "123456789012345678901234567890123"})
        EXPECT_FALSE(IsVersionText(bad)) << bad;
}

TEST(PackageFileName, IsTheLastPlainSegment)
{
    EXPECT_EQ(PackageFileName("packages/1.0.2.upd"), "1.0.2.upd");
    // Query and fragment are dropped before the last segment is taken.
    EXPECT_EQ(PackageFileName("http://h/p/full-1.0.3.tre?sig=1#x"), "full-1.0.3.tre");
    // A name starting with a dot, or holding a space, gives an empty name.
    EXPECT_EQ(PackageFileName("p/.hidden"), "");
    EXPECT_EQ(PackageFileName("p/a b.upd"), "");
}

}  // namespace
}  // namespace liveupdate
