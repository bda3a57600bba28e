// The archive holds every skin source and every image a skin names, under
// the exact names the skins use.
#include <minizip/unzip.h>
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace skintest {
namespace {

// Deleter for the unique_ptr that holds the minizip handle, so unzClose runs on every return path
// of ArchiveEntries.
struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};

// Lists every entry name in bt.dat under LAUNCHER_PROGRAM_DIR. It returns an empty set when the
// archive cannot be opened, which the test reports as missing or unreadable.
std::set<std::string> ArchiveEntries()
{
    std::set<std::string> names;
    const std::string path = std::string(LAUNCHER_PROGRAM_DIR) + "bt.dat";
    std::unique_ptr<void, ZipCloser> zip(unzOpen64(path.c_str()));
    if (!zip) return names;
    for (int rc = unzGoToFirstFile(zip.get()); rc == UNZ_OK; rc = unzGoToNextFile(zip.get())) {
        // An entry whose info read fails is skipped. The loop stops at the first step that is not
        // UNZ_OK, which includes reaching the end of the list.
        char name[512];
        if (unzGetCurrentFileInfo64(zip.get(), nullptr, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
            names.insert(name);
    }
    return names;
}

// Walks the XML tree depth first and collects the value of every attribute whose name ends in
// "image" (for example bkimage), on every element.
void CollectImages(const pugi::xml_node& node, std::set<std::string>& out)
{
    for (const pugi::xml_attribute& a : node.attributes()) {
        const std::string name = a.name();
        if (name.size() >= 5 && name.compare(name.size() - 5, 5, "image") == 0) out.insert(a.value());
    }
    for (const pugi::xml_node& child : node.children()) CollectImages(child, out);
}

TEST(DefaultSkinArchive, HoldsEverySkinAndEveryImageItNames)
{
    const std::set<std::string> entries = ArchiveEntries();
    ASSERT_FALSE(entries.empty()) << "bt.dat missing or unreadable";
    const std::filesystem::path sources = std::filesystem::path(LAUNCHER_SOURCE_DIR) / "skin";
    int skins = 0;
    // Only the top level of LAUNCHER_SOURCE_DIR/skin is scanned, and only .xml files count as
    // skins.
    for (const auto& file : std::filesystem::directory_iterator(sources)) {
        if (file.path().extension() != ".xml") continue;
        ++skins;
        const std::string name = file.path().filename().string();
        EXPECT_TRUE(entries.count(name)) << name << " is not packed";
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(file.path().c_str())) << name;
        std::set<std::string> images;
        CollectImages(doc, images);
        // Image values are compared with archive entry names character for character, so any text
        // beyond the bare entry name would fail to match.
        for (const std::string& image : images) EXPECT_TRUE(entries.count(image)) << name << " names " << image;
    }
    // Keeps an empty or wrong source directory from passing with nothing checked.
    EXPECT_GT(skins, 0);
}

}  // namespace
}  // namespace skintest
