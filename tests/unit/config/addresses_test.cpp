/*
 * Checks how the launcher fills its address fields from layered sources: built-in defaults, then
 * settings loaded from tn.ini, then Do.ini under [Addr], then web.ini under [Web], each file plain
 * or enciphered. Each case writes only the files it names and runs the three readers in order. It
 * then compares every field against the baseline, with the case's own differences laid over it. A
 * last test checks the customer service page address.
 */
#include "config_test_support.h"

#include "launcher/config/addresses.h"
#include "launcher/config/build_settings.h"
#include "launcher/config/settings_record.h"
#include "launcher/launcher.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using configtest::Encipher;
using configtest::FileCount;
using testsupport::WriteFile;

using Field = wxString LauncherFrameWnd::*;
using FieldValues = std::vector<std::pair<Field, wxString>>;

// Joins scheme, host and path; the hosts are wide-character constants from the build settings.
wxString Http(const wchar_t* host, const char* rest)
{
    return wxString("http://") + host + rest;
}

// Every address field with what it holds when no file says otherwise.
FieldValues Baseline()
{
    using namespace buildsettings;
    using L = LauncherFrameWnd;
    // The five server-list and update addresses have no built-in value and stay empty unless a
    // file sets them.
    return {
        {&L::serverListUrl1, ""},
        {&L::serverListUrl2, ""},
        {&L::updateVersionUrl1, ""},
        {&L::updateVersionUrl2, ""},
        {&L::cdnUpdateVersionUrl, ""},
        {&L::websiteUrl, Http(kOfficialSiteHost, "/")},
        {&L::rechargeUrl, Http(kPaymentSiteHost, "/index.php?game_id=7")},
        {&L::registerUrl, Http(kMainSiteHost, "/reg.php")},
        {&L::bbsUrl, Http(kForumSiteHost, "/")},
        {&L::web404Url, Http(kOfficialSiteHost, "/down/?sp=404")},
        {&L::topUrl, Http(kWebPanelAddress, "/get_web/new_top.html")},
        {&L::top600Url, Http(kWebPanelAddress, "/get_web/new_top_s.html")},
        {&L::rightUrl, Http(kWebPanelAddress, "/get_web/new_right.html")},
        {&L::right600Url, Http(kWebPanelAddress, "/get_web/new_right_s.html")},
        {&L::leftUrl, Http(kWebPanelAddress, "/get_web/new_left.html")},
        {&L::left600Url, Http(kWebPanelAddress, "/get_web/new_left_s.html")},
    };
}

struct AddressCase {
    const char* name;
    const char* tnIni;  // null: no file
    const char* doIni;
    // doEnciphered and webEnciphered say whether that file's text goes through Encipher before it
    // is written.
    bool doEnciphered;
    const char* webIni;
    bool webEnciphered;
    FieldValues expected;  // the fields that differ from the baseline
};

using L = LauncherFrameWnd;
// Expects the 300-character Left600Url value to come back as 254 characters, and the empty
// RechargeUrl to replace its default with an empty string rather than fall back to it.
const std::string kLongWeb =
    "[Web]\nRechargeUrl=\nLeft600Url=" + std::string(300, 'u') + "\nWebsiteUrl=http://127.0.0.1/\n";

// UpdateVersionUrl ".../up/version.xml" from tn.ini turns up as ".../up/version_newStyle.xml",
// while NewUpdateVersionUrl2 is taken unchanged. The enciphered Do.ini case uses a lower-case
// section and key, CRLF, blanks around "=" and quotes, and all of them are accepted. An unreadable
// binary Do.ini leaves the tn.ini value in place.
const AddressCase kCases[] = {
    {"nothing configured", nullptr, nullptr, false, nullptr, false, {}},
    {"tn.ini alone",
     "[Setup]\nServerListUrl=http://127.0.0.1/a.xml\nServerListUrl2=http://127.0.0.1/b.xml\n"
     "UpdateVersionUrl=http://127.0.0.1/up/version.xml\nNewUpdateVersionUrl2=http://127.0.0.1/n2.xml\n",
     nullptr, false, nullptr, false,
     {{&L::serverListUrl1, "http://127.0.0.1/a.xml"},
      {&L::serverListUrl2, "http://127.0.0.1/b.xml"},
      {&L::updateVersionUrl1, "http://127.0.0.1/up/version_newStyle.xml"},
      {&L::updateVersionUrl2, "http://127.0.0.1/n2.xml"}}},
    {"Do.ini wins over tn.ini, missing keys keep it",
     "[Setup]\nServerListUrl=http://127.0.0.1/a.xml\nServerListUrl2=http://127.0.0.1/b.xml\n",
     "[Addr]\nServerListUrl1=http://127.0.0.1/do.xml\nCDNUpdateVersionUrl=http://127.0.0.1/cdn/\n", false, nullptr,
     false,
     {{&L::serverListUrl1, "http://127.0.0.1/do.xml"},
      {&L::serverListUrl2, "http://127.0.0.1/b.xml"},
      {&L::cdnUpdateVersionUrl, "http://127.0.0.1/cdn/"}}},
    {"empty Do.ini value empties the field", "[Setup]\nServerListUrl=http://127.0.0.1/a.xml\n",
     "[Addr]\nServerListUrl1=\n", true, nullptr, false, {}},
    {"enciphered Do.ini", nullptr, "[addr]\r\nupdateversionurl1 = \"http://127.0.0.1/v.xml\"\r\n", true, nullptr,
     false, {{&L::updateVersionUrl1, "http://127.0.0.1/v.xml"}}},
    {"enciphered web.ini with TopUrl only", nullptr, nullptr, false, "[Web]\nTopUrl=http://127.0.0.1/top.html\n", true,
     {{&L::topUrl, "http://127.0.0.1/top.html"}}},
    {"plain web.ini, empty and long values", nullptr, nullptr, false,
     kLongWeb.c_str(), false,
     {{&L::rechargeUrl, ""}, {&L::left600Url, wxString(254, 'u')}, {&L::websiteUrl, "http://127.0.0.1/"}}},
    {"web.ini keys of another section are not addresses", nullptr, nullptr, false,
     "[Setting]\nTopUrl=http://127.0.0.1/x\n[Addr]\nServerListUrl1=http://127.0.0.1/y\n", false, {}},
    {"binary Do.ini keeps the earlier layers", "[Setup]\nServerListUrl=http://127.0.0.1/a.xml\n", "\x01\x02\x03\xff",
     false, nullptr, false, {{&L::serverListUrl1, "http://127.0.0.1/a.xml"}}},
};

class Addresses : public configtest::ProgramDirTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(Addresses, LaterLayersWinWhereTheyHaveTheKey)
{
    const AddressCase& c = GetParam();
    // Only the files a case names exist in the program directory.
    if (c.tnIni) WriteFile(*this / "tn.ini", c.tnIni);
    if (c.doIni) WriteFile(*this / "Do.ini", c.doEnciphered ? Encipher(c.doIni) : std::string(c.doIni));
    if (c.webIni) WriteFile(*this / "web.ini", c.webEnciphered ? Encipher(c.webIni) : std::string(c.webIni));
    // Counted after writing, so the check at the end catches any deciphered copy left beside the
    // originals.
    const std::size_t files = FileCount(dir.path());

    // Resets the settings singleton so values from an earlier case cannot carry over before tn.ini
    // is loaded.
    SettingsRecord::Instance() = SettingsRecord();
    SettingsRecord::Instance().Load(wxString::FromUTF8(dir.dir()) + "tn.ini");
    LauncherFrameWnd record;
    record.instanceDir = wxString::FromUTF8(dir.dir());
    // The order matters: defaults first, then each later reader overwrites only the fields its
    // file sets.
    ApplyDefaultAddresses(record);
    ReadServiceAddresses(record);
    ReadWebAddresses(record);

    auto expected = Baseline();
    // Each expected pair replaces the baseline entry with the same member pointer, so every field
    // a case names must be one of the baseline's 16. The tn.ini-alone case overrides four and
    // leaves twelve.
    for (const auto& [field, value] : c.expected) {
        std::find_if(expected.begin(), expected.end(), [f = field](const auto& e) { return e.first == f; })->second =
            value;
    }
    // The index identifies the failing field, since member pointers do not print.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(record.*expected[i].first, expected[i].second) << "field " << i;
    // The deciphered copies are gone again.
    EXPECT_EQ(FileCount(dir.path()), files);
    record.Shutdown();
}

// Test names allow only letters, digits and underscores, so every other character becomes '_';
// "tn.ini alone" becomes "tn_ini_alone".
INSTANTIATE_TEST_SUITE_P(Cases, Addresses, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(CustomerService, PageOnTheConfiguredHost)
{
    // The host comes from the build settings and the page path is fixed.
    EXPECT_EQ(CustomerServiceUrl(), Http(buildsettings::kCustomerServiceHost, "/kefu.php"));
}

}  // namespace
