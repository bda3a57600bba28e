// Manifest parsing: what the module accepts from a signed manifest.
#include "modules/liveupdate/manifest.h"

#include <gtest/gtest.h>

namespace liveupdate {
namespace {

const std::string kHash(64, 'a');

std::string Package(const std::string& from, const std::string& to, const std::string& url,
                    const std::string& size = "10", const std::string& hash = kHash)
{
    return "<package from=\"" + from + "\" to=\"" + to + "\" url=\"" + url + "\" size=\"" + size + "\" sha256=\"" +
           hash + "\"/>";
}

std::string Update(const std::string& body, const std::string& version = "1.0.3", const std::string& lversion = "7")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<update version=\"" + version + "\" lversion=\"" + lversion +
           "\">" + body + "</update>";
}

TEST(Manifest, ParsesPackagesAndLauncher)
{
    Manifest m;
    std::string error;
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
    Manifest again;
    std::string error;
    ASSERT_FALSE(ParseManifest(FormatManifest(m), again, error)) << "'&' is no plain file name";
    m.packages[0].file.url = "p/a_b.upd";
    ASSERT_TRUE(ParseManifest(FormatManifest(m), again, error)) << error;
    EXPECT_EQ(again.packages[0].file.url, "p/a_b.upd");
    EXPECT_EQ(again.launcher->file.size, 7u);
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
    EXPECT_FALSE(ParseManifest(GetParam().text, m, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(m.packages.empty());
}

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
        BadManifest{"TooLarge", Update(std::string(kMaxManifestBytes, ' '))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackageFileName, IsTheLastPlainSegment)
{
    EXPECT_EQ(PackageFileName("packages/1.0.2.upd"), "1.0.2.upd");
    EXPECT_EQ(PackageFileName("http://h/p/full-1.0.3.tre?sig=1#x"), "full-1.0.3.tre");
    EXPECT_EQ(PackageFileName("p/.hidden"), "");
    EXPECT_EQ(PackageFileName("p/a b.upd"), "");
}

}  // namespace
}  // namespace liveupdate
