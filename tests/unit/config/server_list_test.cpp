/*
 * Checks that LoadServerListFile reads a server list into a ServerModel of areas that hold server
 * entries, whether the file is plain or enciphered. Each parse case is written to the program
 * directory and loaded over a model that already holds one area. The result is flattened into
 * plain UTF-8 structs so gtest can compare it with the expected areas. The other tests check four
 * things: a failed load leaves the model and its entry objects as they were, the callback runs
 * once on a successful load and not on a failed one, no work file remains, and entry pointers
 * survive the model growing or moving.
 */
#include "config_test_support.h"

#include "launcher/serverlist/server_list_file.h"

#include <chrono>
#include <cstdint>

namespace {

using configtest::Encipher;
using configtest::FileCount;
using testsupport::WriteFile;

// Plain copy of one server entry with every text field as UTF-8, so expected values can be written
// as string literals; state stays the number the loader parsed.
struct Server {
    std::string name, sid, port;
    int state;
    std::string address, chargeIp;
};
// Plain copy of one area: its number, its name and its servers in the order the model holds them.
struct Area {
    int pid;
    std::string name;
    std::vector<Server> servers;
};

// Builds Area values from the model, reaching each entry through the pointers in the area's
// servers and converting every wide field to UTF-8.
std::vector<Area> Flatten(const ServerModel& model)
{
    std::vector<Area> out;
    for (const ServerArea& a : model) {
        Area area{a.pid, a.name.utf8_string(), {}};
        for (const auto& s : a.servers)
            area.servers.push_back({s->name.Wide().utf8_string(), s->sid.Wide().utf8_string(),
                                    s->port.Wide().utf8_string(), s->state, s->address.Wide().utf8_string(),
                                    s->chargeIp.Wide().utf8_string()});
        out.push_back(std::move(area));
    }
    return out;
}

// Compares all six fields; std::vector's operator== uses it when EXPECT_EQ compares whole areas.
bool operator==(const Server& a, const Server& b)
{
    return std::tie(a.name, a.sid, a.port, a.state, a.address, a.chargeIp) ==
           std::tie(b.name, b.sid, b.port, b.state, b.address, b.chargeIp);
}
bool operator==(const Area& a, const Area& b)
{
    return a.pid == b.pid && a.name == b.name && a.servers == b.servers;
}
// gtest finds this by argument-dependent lookup to print an Area in failure messages; only the
// server count is shown, not the servers.
void PrintTo(const Area& a, std::ostream* os)
{
    *os << "{" << a.pid << ", \"" << a.name << "\", " << a.servers.size() << " servers}";
}

// One table row: a name that becomes the test name, the file text, and the areas the loader must
// produce from it.
struct ParseCase {
    const char* name;
    std::string xml;
    std::vector<Area> expected;
};

// Each row runs twice, plain and enciphered. In the number row, " -12abc" gives -12 because the
// leading blank is skipped and the trailing letters are ignored. "x" gives 0, 99999999999 clamps
// to 2147483647 and -99999999999 to INT32_MIN. A value starting with neither blank, sign nor digit
// gives 0, and so does a sign followed by a blank. Ports stay text, so "70x" is kept whole.
// Attribute values follow XML normalisation, so tabs and line breaks become blanks.
const ParseCase kCases[] = {
    {"no areas", "<tarin/>", {}},
    {"servers in document order",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tarin>\n"
     "<area pid=\"1\" name=\"电信\">\n"
     "  <server sid=\"11\" name=\"一区\" address=\"127.0.0.1\" port=\"7000\" chargeIp=\"127.0.0.2\" state=\"2\"/>\n"
     "  <server sid=\"12\" name=\"二区\" address=\"127.0.0.3\" port=\"7001\" chargeIp=\"\" state=\"0\"/>\n"
     "</area>\n<area pid=\"2\" name=\"网通\"><server sid=\"21\"/></area>\n</tarin>\n",
     {{1, "电信", {{"一区", "11", "7000", 2, "127.0.0.1", "127.0.0.2"}, {"二区", "12", "7001", 0, "127.0.0.3", ""}}},
      {2, "网通", {{"", "21", "", 0, "", ""}}}}},
    {"numbers as the wide conversion reads them",
     "<tarin><area pid=\" -12abc\" name=\"A\"><server state=\"3abc\" port=\"70x\"/><server state=\"x\"/>"
     "<server state=\"99999999999\"/><server state=\"+4\"/><server state=\"-2147483648\"/>"
     "<server state=\"-99999999999\"/><server state=\"\xC3\xA9" "5\"/><server state=\"- 5\"/></area></tarin>",
     {{-12, "A", {{"", "", "70x", 3, "", ""}, {"", "", "", 0, "", ""}, {"", "", "", 2147483647, "", ""},
                  {"", "", "", 4, "", ""}, {"", "", "", INT32_MIN, "", ""}, {"", "", "", INT32_MIN, "", ""},
                  {"", "", "", 0, "", ""}, {"", "", "", 0, "", ""}}}}},
    {"text that is not UTF-8 reads as replacement characters",
     "<tarin><area name=\"a\xFF\"><server name=\"\xC3\"/></area></tarin>",
     {{0, "a\xEF\xBF\xBD", {{"\xEF\xBF\xBD", "", "", 0, "", ""}}}}},
    {"area without attributes has no servers", "<tarin><area><server sid=\"1\"/></area><area name=\"B\"/></tarin>",
     {{0, "", {}}, {0, "B", {}}}},
    {"other elements and names differing in case are skipped",
     "<tarin><Area pid=\"9\"/><group><area pid=\"8\"/></group><area pid=\"1\"><Server sid=\"x\"/><!-- c -->"
     "<server SID=\"y\" Name=\"n\" sid=\"z\"/>text</area></tarin>",
     {{1, "", {{"", "z", "", 0, "", ""}}}}},
    {"values verbatim with entities", "<tarin><area name=\" a &amp; b \"><server name=\"&lt;x&gt;\"/></area></tarin>",
     {{0, " a & b ", {{"<x>", "", "", 0, "", ""}}}}},
    {"later duplicate attributes win",
     "<tarin><area pid=\"1\" name=\"A\" pid=\"2\"><server sid=\"a\" state=\"1\" sid=\"b\" state=\"3\"/></area></tarin>",
     {{2, "A", {{"", "b", "", 3, "", ""}}}}},
    {"two areas of the same name stay two", "<tarin><area name=\"A\"/><area name=\"A\"/></tarin>",
     {{0, "A", {}}, {0, "A", {}}}},
    {"servers below other elements and areas after the root are not read",
     "<tarin><area name=\"A\"><group><server sid=\"x\"/></group><server sid=\"1\"/></area></tarin>"
     "<area name=\"B\"><server sid=\"2\"/></area>",
     {{0, "A", {{"", "1", "", 0, "", ""}}}}},
    {"blanks and references in values as XML reads them",
     "<tarin><area name=\" a\tb \"><server name=\"x\r\ny\" port=\"&#55;000\" sid=\"&#x4e2d;\"/></area></tarin>",
     {{0, " a b ", {{"x y", "中", "7000", 0, "", ""}}}}},
};

// Gives a program directory reached as *this / name and through dir. It is parameterised by
// ParseCase for the table and also serves the plain TEST_F tests below.
class ServerListParse : public configtest::ProgramDirTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ServerListParse, PlainAndEncipheredGiveTheSameModel)
{
    const ParseCase& c = GetParam();
    // Same file name both ways, so the loader has to tell an enciphered file from a plain one by
    // its content.
    for (bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        WriteFile(*this / "ServerList.xml", enciphered ? Encipher(c.xml) : c.xml);
        ServerModel model;
        // The expected lists never contain this area, which shows that a successful load replaces
        // the model instead of appending to it.
        model.emplace_back().name = "previous";
        int replaced = 0;
        // The callback counts replacements; exactly one is expected per successful load.
        ASSERT_TRUE(LoadServerListFile(wxS("ServerList.xml"), model, [&] { ++replaced; }));
        EXPECT_EQ(Flatten(model), c.expected);
        EXPECT_EQ(replaced, 1);
        // Only ServerList.xml may remain, so nothing made while deciphering or parsing is left
        // behind.
        EXPECT_EQ(FileCount(dir.path()), 1u) << "the work file is removed";
    }
}

// Test names may hold only letters, digits and underscores, so every other character of the case
// name becomes '_'. The cast to unsigned char keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Cases, ServerListParse, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

struct FailCase {
    const char* name;
    std::string content;  // "" with exists false: no file
    bool exists;
    // Expected return value: true for well-formed XML whose root is not tarin, false when the file
    // is missing, empty or fails to parse.
    bool result;
};

// Whatever the file, a model that is not replaced stays as it was, and no
// work file stays behind.
TEST_F(ServerListParse, UnreadableOrForeignFilesLeaveTheModel)
{
    // A foreign root still parses, so the load returns true without replacing the model. Any text
    // that fails to parse, including a stray < after the root, returns false.
    const FailCase cases[] = {
        {"missing", "", false, false},
        {"empty", "", true, false},
        {"truncated", "<tarin><area name=\"A\"><server", true, false},
        {"binary", std::string("\x00\x01\xff\xfe<tarin/>", 12), true, false},
        {"foreign root", "<servers><area name=\"A\"/></servers>", true, true},
        {"enciphered foreign root", Encipher("<servers/>"), true, true},
        {"enciphered malformed", Encipher("<tarin><area"), true, false},
        {"stray < after the root", "<tarin><area name=\"A\"/></tarin><", true, false},
        {"enciphered, stray < after the root", Encipher("<tarin><area name=\"A\"/></tarin><"), true, false},
        {"foreign root, stray < after it", "<servers/><", true, false},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, so the missing case is not served by the previous iteration's file.
        std::filesystem::remove(*this / "ServerList.xml");
        if (c.exists) WriteFile(*this / "ServerList.xml", c.content);
        ServerModel model;
        model.emplace_back().name = "previous";
        const ServerValues previous[] = {{"n", "1", "7000", 0, "127.0.0.1", "c"}};
        model.back().SetServers(previous);
        // The entry pointer is kept so the check below proves the same entry object survives, not
        // merely an equal copy.
        const ServerEntry* entry = model.back().servers.back();
        bool replaced = false;
        EXPECT_EQ(LoadServerListFile(wxS("ServerList.xml"), model, [&] { replaced = true; }), c.result);
        EXPECT_FALSE(replaced);
        ASSERT_EQ(model.size(), 1u);
        EXPECT_EQ(model[0].name, "previous");
        EXPECT_EQ(model[0].servers[0], entry);
        // With no file written, the directory must stay empty.
        EXPECT_EQ(FileCount(dir.path()), c.exists ? 1u : 0u);
    }
    ServerModel model;
    // An empty file name is refused, here with no callback given at all.
    EXPECT_FALSE(LoadServerListFile(wxString(), model, nullptr));
}

// An enciphered list is deciphered in memory: a work file left by an
// earlier run goes, and a list the launcher may not write to is read.
TEST_F(ServerListParse, EncipheredListsNeedNoWorkFile)
{
    WriteFile(*this / "ServerList.xml", Encipher("<tarin><area name=\"A\"><server sid=\"1\"/></area></tarin>"));
    // A leftover .tmp sibling that the load is expected to delete.
    WriteFile(*this / "ServerList.xml.tmp", "left by an earlier run");
    using std::filesystem::perms;
    // Read-only for everyone, so the load succeeds only if it deciphers without writing into the
    // list.
    std::filesystem::permissions(*this / "ServerList.xml", perms::owner_read | perms::group_read | perms::others_read);
    ServerModel model;
    ASSERT_TRUE(LoadServerListFile(wxS("ServerList.xml"), model, nullptr));
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].name, "A");
    ASSERT_EQ(model[0].servers.size(), 1u);
    EXPECT_EQ(model[0].servers[0]->sid, L"1");
    EXPECT_FALSE(std::filesystem::exists(*this / "ServerList.xml.tmp"));
}

// The popup's items point at entries: growing or moving the model moves
// no entry and no text.
TEST_F(ServerListParse, EntriesStayPutWhileTheModelMoves)
{
    WriteFile(*this / "ServerList.xml", "<tarin><area name=\"A\"><server sid=\"7\" name=\"甲\"/>"
                                        "<server sid=\"8\" name=\"乙\"/></area></tarin>");
    ServerModel model;
    ASSERT_TRUE(LoadServerListFile(wxS("ServerList.xml"), model, nullptr));
    const ServerEntry* second = model[0].servers[1];
    // The UTF-8 buffer's address is compared after the model grows and moves, to show the entry's
    // text stayed where it was.
    const char* name = second->name.Utf8().data();
    // A hundred new areas make the area vector grow, and the move then hands it over; the test
    // expects neither step to move any entry.
    for (int i = 0; i < 100; ++i) model.emplace_back();
    ServerModel moved = std::move(model);
    EXPECT_EQ(moved[0].servers[1], second);
    EXPECT_EQ(second->name.Utf8().data(), name);
    EXPECT_EQ(second->name, wxString::FromUTF8("乙"));
    EXPECT_EQ(second->sid, L"8");
    EXPECT_FALSE(second->sid == wxString("7"));
    EXPECT_TRUE(second->port.empty());
    const wxString kept = second->name;
    EXPECT_EQ(kept, wxString::FromUTF8("乙"));
}

TEST_F(ServerListParse, LargeListsAndValues)
{
    std::string xml = "<tarin>";
    xml.reserve(6 << 20);
    for (int i = 0; i < 100000; ++i) xml += "<area pid=\"" + std::to_string(i) + "\" name=\"a\"><server sid=\"s\"/></area>";
    const std::string big(1 << 20, 'v');
    // A last area whose name and server address are each 1 MiB long, to check that neither value
    // is cut.
    xml += "<area name=\"" + big + "\"><server address=\"" + big + "\"/></area></tarin>";
    WriteFile(*this / "ServerList.xml", xml);
    ServerModel model;
    ASSERT_TRUE(LoadServerListFile(wxS("ServerList.xml"), model, nullptr));
    // 100000 numbered areas plus the large one.
    ASSERT_EQ(model.size(), 100001u);
    EXPECT_EQ(model[99999].pid, 99999);
    EXPECT_EQ(model.back().name.size(), big.size());
    EXPECT_EQ(model.back().servers[0]->address.Wide().size(), big.size());
}

}  // namespace
