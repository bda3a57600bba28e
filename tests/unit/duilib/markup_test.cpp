// The markup reader over plain files and memory.
#include "test_window.h"

#include "platform/os/text_conv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace duitest {
namespace {

TEST(Markup, ReadsElementsAndAttributes)
{
    const char* xml = R"(<ServerList><Area name="一区" id="1"><Server name="s1" ip="127.0.0.1"/><Server name="s2"/></Area>
<Area name="二区"/></ServerList>)";
    CMarkup markup;
    ASSERT_TRUE(markup.LoadFromMem(xml, std::strlen(xml)));
    CMarkupNode root = markup.GetRoot();
    EXPECT_STREQ(root.GetName(), L"ServerList");
    EXPECT_FALSE(root.HasAttributes());
    CMarkupNode area = root.GetChild();
    ASSERT_TRUE(area.IsValid());
    ASSERT_EQ(area.GetAttributeCount(), 2);
    EXPECT_STREQ(area.GetAttributeName(0), L"name");
    EXPECT_STREQ(area.GetAttributeValue(0), L"一区");
    EXPECT_STREQ(area.GetAttributeValue(L"id"), L"1");
    EXPECT_EQ(area.GetAttributeValue(L"missing"), nullptr);
    EXPECT_EQ(area.GetAttributeName(2), nullptr);
    CMarkupNode server = area.GetChild(L"Server");
    EXPECT_STREQ(server.GetSibling().GetAttributeValue(L"name"), L"s2");
    EXPECT_FALSE(server.GetSibling().GetSibling().IsValid());
    EXPECT_STREQ(area.GetSibling().GetAttributeValue(L"name"), L"二区");
    EXPECT_FALSE(area.GetSibling().HasChildren());
    EXPECT_STREQ(server.GetParent().GetName(), L"Area");
}

TEST(Markup, LaterDuplicateAttributeWins)
{
    const char* xml = R"(<a x="1" y="2" x="3"/>)";
    CMarkup markup;
    ASSERT_TRUE(markup.LoadFromMem(xml, std::strlen(xml)));
    CMarkupNode a = markup.GetRoot();
    EXPECT_STREQ(a.GetAttributeValue(L"x"), L"3");
    ASSERT_EQ(a.GetAttributeCount(), 3);
    EXPECT_STREQ(a.GetAttributeValue(2), L"3");
}

// The one-pass reading and the lookup by name agree with the expected
// value on duplicates, names differing in case or length, non-ASCII names
// and values, and text that is not valid UTF-8.
TEST(Markup, AttributeValuesInOnePassMatchTheLookupByName)
{
    const char* xml = "<e x=\"1\" X=\"2\" xy=\"3\" x=\"4\" 名=\"五\" v=\"中 &amp; \xC3\xA9\" bad=\"a\xFF\xC3" "b\" e=\"\"/>";
    CMarkup markup;
    ASSERT_TRUE(markup.LoadFromMem(xml, std::strlen(xml)));
    const CMarkupNode e = markup.GetRoot();
    struct Case {
        const wchar_t* name;
        const wchar_t* expected;  // null: absent
    } cases[] = {
        {L"x", L"4"}, {L"X", L"2"}, {L"xy", L"3"}, {L"名", L"五"}, {L"v", L"中 & \u00e9"},
        {L"bad", L"a\uFFFD\uFFFDb"}, {L"e", L""}, {L"", nullptr}, {L"x\u00e9", nullptr}, {L"xyz", nullptr},
        {L"missing", nullptr}, {L"x", L"4"},
    };
    constexpr std::size_t kCount = std::size(cases);
    std::wstring values[kCount];
    MarkupAttributeRequest requests[kCount];
    for (std::size_t i = 0; i < kCount; ++i) {
        values[i] = L"kept";
        requests[i] = {cases[i].name, &values[i], true};
    }
    e.GetAttributeValues(requests);
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        const wchar_t* expected = cases[i].expected;
        EXPECT_EQ(requests[i].found, expected != nullptr);
        EXPECT_EQ(values[i], expected ? expected : L"kept");
        const wchar_t* byName = e.GetAttributeValue(cases[i].name);
        EXPECT_EQ(byName ? std::wstring(byName) : L"absent", expected ? expected : L"absent");
    }

    std::wstring value = L"kept";
    MarkupAttributeRequest invalid[] = {{L"x", &value, true}};
    CMarkupNode().GetAttributeValues(invalid);
    EXPECT_FALSE(invalid[0].found);
    EXPECT_EQ(value, L"kept");
}

// The UTF-8 reading finds what the lookup by name finds, in whatever order
// the element lists its attributes and the requests ask for them.
TEST(Markup, AttributeTextsMatchTheLookupByName)
{
    const char* xml = "<r><e x=\"1\" X=\"2\" xy=\"3\" x=\"4\" 名=\"五\" v=\"中 &amp; \xC3\xA9\" e=\"\"/>"
                      "<e v=\"a\" xy=\"b\" x=\"c\"/><e/></r>";
    CMarkup markup;
    ASSERT_TRUE(markup.LoadFromMem(xml, std::strlen(xml)));
    const char* names[] = {"x", "X", "xy", "名", "v", "e", "", "xyz", "missing"};
    const wchar_t* wideNames[] = {L"x", L"X", L"xy", L"名", L"v", L"e", L"", L"xyz", L"missing"};
    constexpr std::size_t kCount = std::size(names);
    MarkupAttributeText requests[kCount];
    for (std::size_t i = 0; i < kCount; ++i) requests[i].name = names[i];
    MarkupAttributeText reversed[kCount];
    for (std::size_t i = 0; i < kCount; ++i) reversed[i].name = names[kCount - 1 - i];
    int elements = 0;
    for (CMarkupNode e = markup.GetRoot().GetChild(); e.IsValid(); e = e.GetSibling(), ++elements) {
        e.GetAttributeTexts(requests);
        e.GetAttributeTexts(reversed);
        for (std::size_t i = 0; i < kCount; ++i) {
            SCOPED_TRACE(std::to_string(elements) + " " + names[i]);
            const wchar_t* byName = e.GetAttributeValue(wideNames[i]);
            ASSERT_EQ(requests[i].found, byName != nullptr);
            ASSERT_EQ(reversed[kCount - 1 - i].found, byName != nullptr);
            if (!byName) continue;
            EXPECT_EQ(os::FromUtf8(std::string(requests[i].value)), byName);
            EXPECT_EQ(reversed[kCount - 1 - i].value, requests[i].value);
        }
    }
    EXPECT_EQ(elements, 3);
    CMarkupNode().GetAttributeTexts(requests);
    for (const MarkupAttributeText& r : requests) EXPECT_FALSE(r.found);
}

TEST(Markup, NameIsComparesTheWholeNameExactly)
{
    const char* xml = "<root><server/><Server/><servers/><名/></root>";
    CMarkup markup;
    ASSERT_TRUE(markup.LoadFromMem(xml, std::strlen(xml)));
    const wchar_t* candidates[] = {L"server", L"Server", L"serv", L"servers", L"名", L""};
    for (CMarkupNode n = markup.GetRoot().GetChild(); n.IsValid(); n = n.GetSibling()) {
        for (const wchar_t* candidate : candidates)
            EXPECT_EQ(n.NameIs(candidate), std::wcscmp(n.GetName(), candidate) == 0) << n.GetName() << " " << candidate;
    }
    EXPECT_FALSE(CMarkupNode().NameIs(L"server"));
    EXPECT_FALSE(markup.GetRoot().NameIs(nullptr));
}

// The walk by name visits exactly the elements the plain walk finds named
// so, in order, past text, comments and other elements.
TEST(Markup, WalkByNameMatchesTheFilteredWalk)
{
    const char* xml = "<root>text<server n=\"1\"/><!-- c --><Server n=\"x\"/><servers n=\"y\"/>more"
                      "<server n=\"2\"><server n=\"inner\"/></server><名 n=\"3\"/><server n=\"4\"/></root>";
    CMarkup markup;
    ASSERT_TRUE(markup.LoadFromMem(xml, std::strlen(xml)));
    const CMarkupNode root = markup.GetRoot();
    for (const char* name : {"server", "Server", "名", "missing"}) {
        SCOPED_TRACE(name);
        const std::wstring wide = os::FromUtf8(name);
        std::vector<std::wstring> expected, walked;
        for (CMarkupNode n = root.GetChild(); n.IsValid(); n = n.GetSibling())
            if (n.NameIs(wide.c_str())) expected.push_back(n.GetAttributeValue(L"n"));
        for (CMarkupNode n = root.FirstChildNamed(name); n.IsValid(); n = n.NextSiblingNamed(name))
            walked.push_back(n.GetAttributeValue(L"n"));
        EXPECT_EQ(walked, expected);
    }
    EXPECT_FALSE(CMarkupNode().FirstChildNamed("server").IsValid());
    EXPECT_FALSE(root.FirstChildNamed(nullptr).IsValid());
}

TEST(Markup, FailuresLeaveNoDocument)
{
    TempDir dir;
    dir.Write("broken.xml", "<a><b></a>");
    dir.Write("good.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root v=\"文\"/>");
    struct Case {
        const wchar_t* name;
        bool ok;
    } cases[] = {{L"good.xml", true}, {L"broken.xml", false}, {L"missing.xml", false}};
    for (const Case& c : cases) {
        CMarkup markup;
        EXPECT_EQ(markup.LoadFromFile(c.name, 0, dir.wide().c_str()), c.ok) << c.name;
        EXPECT_EQ(markup.IsValid(), c.ok);
        EXPECT_EQ(markup.GetRoot().IsValid(), c.ok);
        if (c.ok) {
            EXPECT_STREQ(markup.GetRoot().GetAttributeValue(L"v"), L"文");
        } else {
            EXPECT_STRNE(markup.GetLastErrorMessage(), "");
        }
    }
    CMarkup empty;
    EXPECT_FALSE(empty.LoadFromMem("", 0));
}

}  // namespace
}  // namespace duitest
