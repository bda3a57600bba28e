// Damaged or hostile skins and skin archives: each is refused with an error
// record naming what was refused, before it can run the builder out of
// stack or the painter out of memory; skins up to the documented limits
// (docs/skin-format.md) are built.
#include "captured_log.h"
#include "test_window.h"

#include "platform/duilib/resource_reader.h"
#include "platform/duilib/skin_limits.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace duitest {
namespace {

// Concatenates times copies of text; reserve sizes the result once, so appending never
// reallocates.
std::string Repeat(const std::string& text, int times)
{
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// For example, Nested(2, "<L/>") gives "<Container><Container><L/></Container></Container>".
std::string Nested(int depth, const std::string& inner = {})
{
    return Repeat("<Container>", depth) + inner + Repeat("</Container>", depth);
}

// Wraps body in a <Window> root with the given attributes; the default is a small fixed size.
std::string Skin(const std::string& body, const std::string& window = "size=\"320,200\"")
{
    return "<Window " + window + ">" + body + "</Window>";
}

struct SkinCase {
    const char* what;
    std::string xml;
    const char* record;  // in the error record; empty: the skin is built
};

// Builds the skin "case.xml" as a window's skin and reports whether it was.
bool Builds(const PlainSkins& skins, const std::string& xml, CPaintManagerUI& manager)
{
    // Every case is registered as case.xml, so each error record names that skin. The result comes
    // from AttachDialog, which is given whatever root Create returned, including none for a
    // refused skin.
    skins.Add("case.xml", xml);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(L"case.xml", nullptr, nullptr, &manager);
    return manager.AttachDialog(root);
}

TEST(HostileSkin, BeyondTheLimitsIsRefusedWithARecord)
{
    // Depth counts the containers and the innermost control, but not the Window. Nested(100)
    // around a Label is 101 deep and refused, while Nested(99) around one in the next test is 100
    // and built. "controls counted in every container" is 5 containers of 1000 Labels each, so
    // 5005 controls, above 5000. The row height is 24 more than 2^32, so it cannot fit a 32-bit
    // integer; the case expects a refusal, not a wrapped value.
    const std::vector<SkinCase> cases = {
        {"12,000 nested containers", Skin(Nested(12000)), "controls nested deeper than 100"},
        {"controls 101 deep", Skin(Nested(100, "<Label/>")), "controls nested deeper than 100"},
        {"an image scaled to 50000 x 50000", Skin("<Control pos=\"0,0,50000,50000\" bkimage=\"images/bg.png\"/>"),
         "pos=\"0,0,50000,50000\" of <Control> is beyond the skin's limits"},
        {"a place far off", Skin("<Button pos=\"-8193,0,10,10\"/>"), "pos=\"-8193,0,10,10\" of <Button>"},
        {"more controls than the limit", Skin(Repeat("<Control/>", 5001)), "more than 5000 controls"},
        {"controls counted in every container", Skin(Repeat(Nested(1, Repeat("<Label/>", 1000)), 5)),
         "more than 5000 controls"},
        {"a window larger than the limit", Skin("", "size=\"50000,50000\""),
         "size=\"50000,50000\" of <Window> is beyond"},
        {"a caption beyond the limit", Skin("", "caption=\"0,0,0,9000\""), "caption=\"0,0,0,9000\" of <Window>"},
        {"a font of 100000 pixels", Skin("<Font id=\"0\" size=\"100000\"/>"), "size=\"100000\" of <Font>"},
        {"a font of no size", Skin("<Font id=\"0\" size=\"0\"/>"), "size=\"0\" of <Font>"},
        {"a row height beyond the integers", Skin("<List itemheight=\"4294967320\"/>"),
         "itemheight=\"4294967320\" of <List>"},
        {"a border of 10000 pixels", Skin("<Control bordersize=\"10000\"/>"), "bordersize=\"10000\" of <Control>"},
        {"a padding beyond the limit", Skin("<Label textpadding=\"0,0,0,99999\"/>"), "textpadding=\"0,0,0,99999\""},
        {"corners beyond the limit", Skin("<Control borderround=\"9000,9000\"/>"), "borderround=\"9000,9000\""},
        {"not well-formed", "<Window><Container></Window>", "not well-formed"},
        {"another root", "<Dialog/>", "its root element is not <Window>"},
    };
    PlainSkins skins;
    for (const SkinCase& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        CPaintManagerUI manager;
        // Each case gets its own log and manager, so the records and the init size belong to that
        // case alone.
        EXPECT_FALSE(Builds(skins, c.xml, manager));
        const std::string records = log.Take();
        EXPECT_NE(records.find("Error: skin case.xml: "), std::string::npos) << records;
        EXPECT_NE(records.find(c.record), std::string::npos) << records;
        // A refused skin must not set the window size; a built one would set cx from
        // size="320,200".
        EXPECT_EQ(manager.GetInitSize().cx, 0) << "a refused skin changes nothing of the window";
    }
}

TEST(HostileSkin, SkinsAtTheLimitsAreBuilt)
{
    // The limits are inclusive: 4999 + 1 = 5000 controls, pos and size values of ±8192 and fonts
    // of 1 and 512 pixels are all accepted. A <Script> element unknown to the library holds 200
    // levels of nesting without being counted. Each case ends with the control named Deep, so
    // finding it shows the build got to the last control.
    const std::vector<SkinCase> cases = {
        {"controls 100 deep", Skin(Nested(99, "<Label name=\"Deep\" pos=\"1,1,5,5\"/>")), ""},
        {"5000 controls", Skin(Repeat("<Control/>", 4999) + "<Label name=\"Deep\"/>"), ""},
        {"places and sizes of 8192 pixels",
         Skin("<Container pos=\"-8192,8192,8192,8192\"><Label name=\"Deep\" pos=\"8192,-8192,1,1\""
              " textpadding=\"8192,0,0,0\"/></Container>",
              "size=\"8192,8192\" caption=\"0,0,0,8192\" roundcorner=\"8192,8192\""),
         ""},
        {"fonts of 1 to 512 pixels",
         Skin("<Font id=\"0\" size=\"1\"/><Font id=\"1\" size=\"512\"/><Label name=\"Deep\"/>"), ""},
        {"elements the library does not know, holding more than the limits",
         Skin("<Script>" + Nested(200) + Repeat("<Control/>", 10) + "</Script><Label name=\"Deep\"/>"), ""},
    };
    PlainSkins skins;
    for (const SkinCase& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        CPaintManagerUI manager;
        EXPECT_TRUE(Builds(skins, c.xml, manager));
        EXPECT_NE(manager.FindControl(L"Deep"), nullptr);
        EXPECT_EQ(log.Take(), "");
    }
}

// A skin archive written in the test (minizip), entries stored or deflated.
class Archive {
public:
    void Add(const std::string& name, const std::string& content, bool deflate = true)
    {
        entries_.push_back({name, content, deflate});
    }
    // APPEND_STATUS_CREATE makes a new file in place of an old one. Method 0 with level 0 stores
    // an entry unpacked. Once a step fails, ok short-circuits the rest, but zipClose still runs so
    // the file is closed; the result is true only if every step and the close succeeded.
    bool WriteTo(const std::string& path) const
    {
        zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        if (!zip) return false;
        bool ok = true;
        for (const Entry& e : entries_) {
            zip_fileinfo info{};
            ok = ok && zipOpenNewFileInZip64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                             e.deflate ? Z_DEFLATED : 0, e.deflate ? Z_DEFAULT_COMPRESSION : 0,
                                             0) == ZIP_OK;
            ok = ok && zipWriteInFileInZip(zip, e.content.data(), static_cast<unsigned>(e.content.size())) == ZIP_OK;
            ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
        }
        return zipClose(zip, nullptr) == ZIP_OK && ok;
    }

private:
    struct Entry {
        std::string name, content;
        bool deflate;
    };
    std::vector<Entry> entries_;
};

class HostileArchive : public ::testing::Test {
protected:
    // The resource path is the test directory and skins are looked up in bt.dat there. TearDown
    // clears the archive name so later tests read plain files again.
    void SetUp() override
    {
        CPaintManagerUI::SetResourcePath(dir.wide().c_str());
        CPaintManagerUI::SetResourceZip(L"bt.dat");
    }
    void TearDown() override { CPaintManagerUI::SetResourceZip(L""); }

    std::string ArchivePath() const { return (dir.path() / "bt.dat").string(); }
    std::string ReadArchive() const
    {
        std::ifstream in(ArchivePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteArchive(const std::string& bytes) const { dir.Write("bt.dat", bytes); }
    bool MainSkinBuilds()
    {
        CPaintManagerUI manager;
        CDialogBuilder builder;
        return manager.AttachDialog(builder.Create(L"launcherSkin.xml", nullptr, nullptr, &manager));
    }

    TempDir dir;
    // A fixture member, so the log captures the whole test and gives the previous target back when
    // the fixture is destroyed.
    CapturedLog log;
};

// Refers to images/a.png, so building this skin also reads that entry.
const std::string kMainSkin = Skin("<Button name=\"CloseBtn\" pos=\"10,10,30,20\" normalimage=\"images/a.png\"/>");

TEST_F(HostileArchive, AnEntryLargerThanTheLimitIsNotRead)
{
    Archive archive;
    archive.Add("launcherSkin.xml", kMainSkin);
    // A few KB in the archive, 9 MiB unpacked.
    archive.Add("images/a.png", std::string(9u << 20, '\0'));
    // 9u << 20 is 9437184 bytes, above the 8388608 (8 MiB) limit. Zeros and blanks pack down to a
    // few KB, so the archive is small while its entries are not.
    archive.Add("big.xml", Skin("<!--" + std::string(9u << 20, ' ') + "-->"));
    ASSERT_TRUE(archive.WriteTo(ArchivePath()));

    std::string bytes;
    EXPECT_FALSE(ReadResource(L"images/a.png", bytes));
    EXPECT_TRUE(bytes.empty());
    std::string records = log.Take();
    EXPECT_NE(records.find("Error: skin archive "), std::string::npos) << records;
    EXPECT_NE(records.find("images/a.png holds 9437184 bytes, more than 8388608; not read"), std::string::npos)
        << records;

    CPaintManagerUI manager;
    CDialogBuilder builder;
    // The oversized entry is never read, so Create gets no text and returns no root.
    EXPECT_EQ(builder.Create(L"big.xml", nullptr, nullptr, &manager), nullptr);
    records = log.Take();
    EXPECT_NE(records.find("big.xml holds"), std::string::npos) << records;
    EXPECT_NE(records.find("skin big.xml: cannot be read; not built"), std::string::npos) << records;
    // The main skin still builds although the a.png it names was refused, so an unread image does
    // not stop a build.
    EXPECT_TRUE(MainSkinBuilds()) << "the rest of the archive still reads";
}

TEST_F(HostileArchive, DamagedArchivesAreRefusedWithARecord)
{
    Archive good;
    // Stored unpacked, so "CloseBtn" appears as plain bytes in the archive and one of them can be
    // changed on disk.
    good.Add("launcherSkin.xml", kMainSkin, false);
    good.Add("images/a.png", std::string(4096, 'p'));
    ASSERT_TRUE(good.WriteTo(ArchivePath()));
    ASSERT_TRUE(MainSkinBuilds());
    EXPECT_EQ(log.Take(), "");
    const std::string whole = ReadArchive();

    // A fixed seed, so the garbage bytes are the same on every run.
    std::mt19937 random(17);
    std::string garbage(whole.size(), '\0');
    for (char& c : garbage) c = static_cast<char>(random());
    std::string flipped = whole;
    const std::size_t stored = flipped.find("CloseBtn");
    ASSERT_NE(stored, std::string::npos);
    // The entry's stored checksum no longer matches its bytes, which gives the "checksum differs"
    // record.
    flipped[stored] = 'X';

    const struct {
        const char* what;
        std::string bytes;
        const char* record;
    } cases[] = {
        {"cut short", whole.substr(0, whole.size() / 2), "not a zip archive"},
        {"cut before its last bytes", whole.substr(0, whole.size() - 10), "no file launcherSkin.xml"},
        {"garbage", garbage, "not a zip archive"},
        {"empty", "", "not a zip archive"},
        {"a skin entry changed after packing", flipped, "launcherSkin.xml is damaged (checksum differs)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteArchive(c.bytes);
        EXPECT_FALSE(MainSkinBuilds());
        const std::string records = log.Take();
        EXPECT_NE(records.find(c.record), std::string::npos) << records;
        EXPECT_NE(records.find("skin launcherSkin.xml: cannot be read; not built"), std::string::npos) << records;
    }
}

TEST_F(HostileArchive, MoreFilesThanTheLimitAreNotRead)
{
    Archive archive;
    archive.Add("launcherSkin.xml", kMainSkin);
    for (int i = 0; i < 10000; ++i) archive.Add("images/" + std::to_string(i) + ".png", "");
    ASSERT_TRUE(archive.WriteTo(ArchivePath()));
    EXPECT_FALSE(MainSkinBuilds());
    const std::string records = log.Take();
    // The 10000 images plus launcherSkin.xml give 10001 entries. The whole archive is refused, so
    // even the main skin cannot be read.
    EXPECT_NE(records.find("10001 files, more than 10000; not read"), std::string::npos) << records;
}

}  // namespace
}  // namespace duitest
