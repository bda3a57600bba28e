// A game tree as the package builder sees it: every directory and regular
// file below a root, by relative path ('/' separators, UTF-8).
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace updatetool {

struct TreeEntry {
    bool directory = false;
    std::uint64_t size = 0;
    unsigned mode = 0;  // permission bits
    std::time_t mtime = 0;
};

class GameTree {
public:
    // Reads the tree below root. False, with every problem in errors, when
    // it holds what no package can carry: symbolic links, special files,
    // names that are not UTF-8 or hold a backslash.
    bool Scan(const std::string& root, std::vector<std::string>& errors);

    const std::string& root() const { return root_; }
    std::string PathOf(const std::string& relative) const { return root_ + "/" + relative; }
    // The entry at a relative path, or null.
    const TreeEntry* Find(const std::string& relative) const;
    // Names directly inside a directory ("" for the root), sorted.
    std::vector<std::string> Children(const std::string& directory) const;
    // Every file below a directory, as relative paths.
    std::vector<std::string> FilesBelow(const std::string& directory) const;
    const std::map<std::string, TreeEntry>& entries() const { return entries_; }

private:
    std::string root_;
    std::map<std::string, TreeEntry> entries_;
};

// Joins a directory's relative path and a name.
std::string JoinRelative(const std::string& directory, const std::string& name);

// Whether two files hold the same bytes (read in chunks).
bool SameContent(const std::string& a, const std::string& b, bool& same, std::string& error);

}  // namespace updatetool
