// The markup reader over plain files and memory.
#include "test_window.h"

#include "platform/os/text_conv.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace duitest {
namespace {

TEST(Markup, ReadsElementsAndAttributes)
{
    const char* xml = R"(<ServerList><Area name="一区" id="1"><Server name="s1" ip="127.0.0.1"/><Server name="s2"/></Area>
<Area name="二区"/></ServerList>)";
    CMarkup markup;
    // Values are decoded from UTF-8 to wide text, as the Chinese area names show.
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
    // An attribute index past the last one gives null rather than failing.
    EXPECT_EQ(area.GetAttributeName(2), nullptr);
    CMarkupNode server = area.GetChild(L"Server");
    EXPECT_STREQ(server.GetSibling().GetAttributeValue(L"name"), L"s2");
    EXPECT_FALSE(server.GetSibling().GetSibling().IsValid());
    EXPECT_STREQ(area.GetSibling().GetAttributeValue(L"name"), L"二区");
    EXPECT_FALSE(area.GetSibling().HasChildren());
    EXPECT_STREQ(server.GetParent().GetName(), L"Area");
}

// Lookup by name returns the later value, but all three attributes are kept, in order, so index 2
// also holds "3".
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

// The lookup by name on duplicates, names differing in case or length,
// non-ASCII names and values, and text that is not valid UTF-8.
TEST(Markup, AttributeLookupByName)
{
    // Lookup is case-sensitive (X is not x) and matches whole names only (x finds neither xy nor
    // xyz). An empty value is present, but an empty name is never found. In bad, \xFF and the
    // cut-off \xC3 each become U+FFFD.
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
        {L"missing", nullptr},
    };
    for (const Case& c : cases) {
        const wchar_t* value = e.GetAttributeValue(c.name);
        // Null becomes "absent" so both sides print as readable strings when a check fails.
        EXPECT_EQ(value ? std::wstring(value) : L"absent", c.expected ? c.expected : L"absent") << c.name;
        EXPECT_EQ(e.HasAttribute(c.name), c.expected != nullptr) << c.name;
    }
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
        // broken.xml cannot be parsed and missing.xml does not exist; both must leave no valid
        // document and a non-empty error message.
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

// What a reading of a document met, one line per element start (depth,
// name, attributes) and end; or that the text is not well-formed. Texts are
// compared as the wide texts CMarkup gives.
using Reading = std::vector<std::string>;
// The only entry either reading gives on failure, so a half-finished forward reading is never
// compared with the tree.
const Reading kNotWellFormed = {"not well-formed"};

// Passes the reader's UTF-8 through wide text and back, as CMarkup's values come out, so that
// invalid bytes turn into U+FFFD on both sides before comparing.
std::string AsWide(std::string_view utf8)
{
    return os::ToUtf8(os::FromUtf8(std::string(utf8)));
}

// An error throws away the lines gathered so far and gives kNotWellFormed. The end-element line
// uses the same depth as its start line, as Walk does.
Reading ReadForward(const std::string& text)
{
    Reading seen;
    CMarkupReader reader(text);
    for (;;) {
        const CMarkupReader::Step step = reader.Next();
        if (step == CMarkupReader::Step::kEnd) return seen;
        if (step == CMarkupReader::Step::kError) return kNotWellFormed;
        std::string line = std::to_string(reader.Depth());
        if (step == CMarkupReader::Step::kEndElement) {
            seen.push_back(line + " </" + AsWide(reader.Name()));
            continue;
        }
        line += " <" + AsWide(reader.Name());
        for (const MarkupAttribute& a : reader.Attributes()) line += " " + AsWide(a.name) + "=[" + AsWide(a.value) + "]";
        seen.push_back(line);
    }
}

// Goes through siblings in a loop and recurses into children. Each element gives a start line, its
// subtree, then an end line at the same depth.
void Walk(CMarkupNode node, int depth, Reading& seen)
{
    for (; node.IsValid(); node = node.GetSibling()) {
        std::string line = std::to_string(depth) + " <" + os::ToUtf8(node.GetName());
        for (int i = 0; i < node.GetAttributeCount(); ++i)
            line += " " + os::ToUtf8(node.GetAttributeName(i)) + "=[" + os::ToUtf8(node.GetAttributeValue(i)) + "]";
        seen.push_back(line);
        Walk(node.GetChild(), depth + 1, seen);
        seen.push_back(std::to_string(depth) + " </" + os::ToUtf8(node.GetName()));
    }
}

// The same document read by CMarkup from a file, as the launcher reads one.
Reading ReadTree(const TempDir& dir, const std::string& text)
{
    dir.Write("document.xml", text);
    CMarkup markup;
    // Any load failure becomes kNotWellFormed, matching how ReadForward reports an error.
    if (!markup.LoadFromFile(L"document.xml", 0, dir.wide().c_str())) return kNotWellFormed;
    Reading seen;
    Walk(markup.GetRoot(), 1, seen);
    return seen;
}

struct ReaderCase {
    const char* name;
    std::string text;
    Reading expected;  // empty: only compared with CMarkup
};

// In the values case, b's raw tab, CR LF, CR and LF each become one blank (" t u v w "), while a's
// &#9; keeps a real tab. &#0; ends e at "k", and references the parser does not know stay as
// written. Cases with no expected reading are checked only against CMarkup.
const ReaderCase kReaderCases[] = {
    {"attributes and nesting", "<r a=\"1\"><s b='2' c = \"3\"/><t/></r>",
     {"1 <r a=[1]", "2 <s b=[2] c=[3]", "2 </s", "2 <t", "2 </t", "1 </r"}},
    {"declaration, comments, instructions, character data",
     "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- <x> -- y --><r><?pi <a>?><![CDATA[<b c='d'/>]]>text &amp; <s/></r>"
     "<!-- end -->",
     {"1 <r", "2 <s", "2 </s", "1 </r"}},
    {"document type declaration",
     "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA \"x>y\"><![ IGNORE [<!ELEMENT z>]]><!-- > --><?p >?>]><r/>",
     {"1 <r", "1 </r"}},
    {"values as the parser reads them",
     "<e a=\"x&#9;y\" b=\" t\tu\r\nv\rw\n\" c=\"&lt;&gt;&amp;&apos;&quot;\" d=\"&#x41;&#66;&#x4e2d;&#x1F600;\" "
     "e=\"k&#0;gone\" f=\"&bogus;&#;&#x;&#12a;&amp\" g='say \"hi\"'/>",
     {"1 <e a=[x\ty] b=[ t u v w ] c=[<>&'\"] d=[AB中😀] e=[k] f=[&bogus;&#;&#x;&#12a;&amp] g=[say \"hi\"]", "1 </e"}},
    {"names, duplicates and blanks", "<ns:a-b.c x_1=\"1\" x_1=\"2\" 名=\"五\"></ns:a-b.c >",
     {"1 <ns:a-b.c x_1=[1] x_1=[2] 名=[五]", "1 </ns:a-b.c"}},
    {"text and elements around the root", "lead <r/> mid <s/> tail", {"1 <r", "1 </r", "1 <s", "1 </s"}},
    {"the first NUL ends the text", std::string("<r/>\0<<", 7), {"1 <r", "1 </r"}},
    {"references past the character range", "<r a=\"&#x110000;&#4294967361;&#x12345678;\"/>", {}},
    {"bytes that are not UTF-8", "<r\xC3 v=\"a\xFF\"/>", {}},
    {"empty", "", kNotWellFormed},
    {"blanks only", " \n", kNotWellFormed},
    {"a comment only", "<!-- c -->", kNotWellFormed},
    {"element not closed", "<r>", kNotWellFormed},
    {"other end tag", "<r></s>", kNotWellFormed},
    {"longer end tag", "<r></rr>", kNotWellFormed},
    {"shorter end tag", "<rr></r>", kNotWellFormed},
    {"end tag first", "</r>", kNotWellFormed},
    {"end tag too many", "<r/></r>", kNotWellFormed},
    {"end tag cut", "<r></r", kNotWellFormed},
    {"attribute without value", "<r a>", kNotWellFormed},
    {"value not quoted", "<r a=1/>", kNotWellFormed},
    {"attributes not separated", "<r a=\"1\"b=\"2\"/>", kNotWellFormed},
    {"value not closed", "<r a=\"1/>", kNotWellFormed},
    {"blank inside the empty-element end", "<r/ >", kNotWellFormed},
    {"blank before the name", "< r/>", kNotWellFormed},
    {"name starting with a digit", "<1r/>", kNotWellFormed},
    {"document type inside an element", "<r><!DOCTYPE r></r>", kNotWellFormed},
    {"bad comment start", "<!-x--><r/>", kNotWellFormed},
    {"character data not closed", "<r><![CDATA[x]]</r>", kNotWellFormed},
    {"bad character data start", "<r><![CDAT[x]]></r>", kNotWellFormed},
    {"instruction without a name", "<?1?><r/>", kNotWellFormed},
    {"instruction not closed", "<r/><?pi", kNotWellFormed},
    {"NUL inside an element", std::string("<r>\0</r>", 8), kNotWellFormed},
    {"stray < at the end", "<r/><", kNotWellFormed},
    {"bad document type", "<!DOCTYPE r [<x]><r/>", kNotWellFormed},
    {"document type not closed", "<r/><!DOCTYPE", kNotWellFormed},
};

class MarkupReader : public ::testing::TestWithParam<ReaderCase> {};

// The reader and CMarkup agree on what is well-formed and on every element,
// name and value; the table's expectations show what that is.
TEST_P(MarkupReader, ReadsWhatTheTreeReads)
{
    const ReaderCase& c = GetParam();
    TempDir dir;
    // The same text goes to both readers; on failure both give kNotWellFormed, so they must also
    // agree on which texts fail.
    const Reading forward = ReadForward(c.text);
    EXPECT_EQ(forward, ReadTree(dir, c.text));
    if (!c.expected.empty()) {
        EXPECT_EQ(forward, c.expected);
    }
}

// Test names may hold only letters, digits and underscores, so "attributes and nesting" becomes
// "attributes_and_nesting".
INSTANTIATE_TEST_SUITE_P(Cases, MarkupReader, ::testing::ValuesIn(kReaderCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// Names and values, decoded ones included, stay valid while the reader
// lives; after its end or an error the reader stays there.
TEST(MarkupReaderState, ValuesOutliveTheirElementAndTheEndStays)
{
    const std::string text = "<r><e a=\"&amp;1\" b=\"plain\"/><e a=\"&lt;2\"/></r>";
    CMarkupReader reader(text);
    std::vector<std::string_view> values;
    CMarkupReader::Step step;
    // The string_views are kept across later Next calls; the check below shows they still hold the
    // decoded text ("&amp;1" read as "&1").
    while ((step = reader.Next()) != CMarkupReader::Step::kEnd) {
        ASSERT_NE(step, CMarkupReader::Step::kError);
        for (const MarkupAttribute& a : reader.Attributes()) values.push_back(a.value);
    }
    EXPECT_EQ(values, (std::vector<std::string_view>{"&1", "plain", "<2"}));
    // After kEnd, further calls keep returning kEnd.
    EXPECT_EQ(reader.Next(), CMarkupReader::Step::kEnd);

    const std::string broken = "<r><e/>";
    CMarkupReader failing(broken);
    // "<r><e/>" gives its elements first, then reports an error at the end because <r> is never
    // closed; calling Next again keeps returning kError.
    while ((step = failing.Next()) == CMarkupReader::Step::kElement || step == CMarkupReader::Step::kEndElement) {
    }
    EXPECT_EQ(step, CMarkupReader::Step::kError);
    EXPECT_EQ(failing.Next(), CMarkupReader::Step::kError);
    EXPECT_STRNE(failing.GetLastErrorMessage(), "");
}

}  // namespace
}  // namespace duitest
