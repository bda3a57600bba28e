// A name in an os::Directory that is a link never leads to what the link
// names: each operation acts on the link itself or is refused, and the
// file and directory outside stay as they were.
#include "platform/os/directory.h"
#include "platform/os/file_range.h"
#include "platform/os/tree_root.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// inside/ holds links to a file and a directory in outside/, and dir_ is opened on inside/, so
// each operation is made through the links.
class DirectoryLinks : public ::testing::Test {
protected:
    void Make()
    {
        fs::create_directories(temp_ / "inside");
        fs::create_directories(temp_ / "outside/dir");
        testsupport::WriteFile(temp_ / "outside/file", "outside");
        fs::create_symlink(temp_ / "outside/file", temp_ / "inside/file-link");
        fs::create_symlink(temp_ / "outside/dir", temp_ / "inside/dir-link");
        dir_ = os::Directory::OpenPath((temp_ / "inside").native());
        ASSERT_TRUE(dir_);
    }

    // The outside file keeps its text and the outside directory still exists and is empty, so
    // nothing reached through a link was written, emptied or created there.
    void ExpectOutsideUntouched()
    {
        EXPECT_EQ(testsupport::ReadFile(temp_ / "outside/file"), "outside");
        EXPECT_TRUE(fs::is_directory(temp_ / "outside/dir"));
        EXPECT_TRUE(fs::is_empty(temp_ / "outside/dir"));
    }

    TempDir temp_;
    os::Directory dir_;
};

TEST_F(DirectoryLinks, OperationsActOnTheLinkOrAreRefused)
{
    // Each case records whether run returns true and whether both links still exist afterwards.
    struct Case {
        const char* what;
        std::function<bool(const os::Directory&)> run;
        bool succeeds;
        bool linkRemains;
    };
    const std::vector<Case> cases = {
        {"status describes the link",
         [](const os::Directory& d) {
             os::EntryStatus st;
             // The status must describe the link itself, not the file it names.
             return d.Status("file-link", st) && st.IsLink();
         },
         true, true},
        {"opening for reading", [](const os::Directory& d) { return static_cast<bool>(d.OpenFile("file-link", os::FileAccess::kRead)); },
         false, true},
        {"opening for writing, emptied",
         [](const os::Directory& d) {
             return static_cast<bool>(d.OpenFile("file-link", os::FileAccess::kWrite, os::Creation::kTruncateExisting));
         },
         false, true},
        {"creating over it",
         [](const os::Directory& d) {
             return static_cast<bool>(d.OpenFile("file-link", os::FileAccess::kWrite, os::Creation::kOpenOrCreate));
         },
         false, true},
        {"opening the directory link", [](const os::Directory& d) { return static_cast<bool>(d.OpenSubdirectory("dir-link")); },
         false, true},
        {"making a directory there", [](const os::Directory& d) { return d.MakeDirectory("dir-link"); }, false, true},
        {"removing it removes the link", [](const os::Directory& d) { return d.RemoveFile("file-link"); }, true, false},
        {"renaming it moves the link",
         [](const os::Directory& d) { return d.Rename("file-link", d, "renamed") && d.RemoveFile("renamed"); }, true,
         false},
        {"removing the tree of the directory link", [](const os::Directory& d) { return os::RemoveTree(d, "dir-link"); },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make();
        EXPECT_EQ(c.run(dir_), c.succeeds);
        // Both links must remain, so a case that removes either one reads as false.
        const bool linkThere = fs::is_symlink(temp_ / "inside/file-link") && fs::is_symlink(temp_ / "inside/dir-link");
        EXPECT_EQ(linkThere, c.linkRemains);
        ExpectOutsideUntouched();
        // dir_ is emptied before the trees are removed, and both trees go, so the next Make builds
        // everything anew.
        dir_ = os::Directory();
        fs::remove_all(temp_.path() / "inside");
        fs::remove_all(temp_.path() / "outside");
    }
}

TEST_F(DirectoryLinks, NewFileRefusesAnExistingNameAndListsWithoutDots)
{
    Make();
    os::FileHandle made = dir_.OpenFile("new", os::FileAccess::kReadWrite, os::Creation::kCreateNew);
    ASSERT_TRUE(made);
    // Writing three bytes at offset 3 of a new file and then reading six bytes from offset 0
    // returns all six, and the last three are "abc".
    ASSERT_TRUE(os::WriteAt(made, 3, "abc", 3));
    char back[6] = {};
    EXPECT_EQ(os::ReadAt(made, 0, back, sizeof back), 6);
    EXPECT_EQ(std::string(back + 3, 3), "abc");
    EXPECT_TRUE(made.Close());
    // A second kCreateNew on the same name fails with EEXIST instead of opening the file.
    EXPECT_FALSE(dir_.OpenFile("new", os::FileAccess::kWrite, os::Creation::kCreateNew));
    EXPECT_EQ(errno, EEXIST);
    std::vector<std::string> names;
    ASSERT_TRUE(dir_.List(names));
    // Sorted because List gives no fixed order; the links are listed under their own names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dir-link", "file-link", "new"}));
}

}  // namespace
