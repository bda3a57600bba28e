// A directory tree as one comparable value: every entry's name, kind,
// permission bits and content, for checks that an installation ends byte
// for byte as expected.
#pragma once

#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace installtest {

using Tree = std::map<std::string, std::string>;

// Names in skip (relative to root) are left out, with all below them.
inline Tree Snapshot(const std::filesystem::path& root, const std::vector<std::string>& skip = {})
{
    namespace fs = std::filesystem;
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), root).generic_string();
        const bool skipped = std::any_of(skip.begin(), skip.end(), [&](const std::string& s) {
            return name == s || name.rfind(s + "/", 0) == 0;
        });
        if (skipped) continue;
        const fs::file_status st = it->symlink_status();
        const std::string mode = std::to_string(static_cast<unsigned>(st.permissions() & fs::perms::all));
        if (fs::is_symlink(st)) {
            tree[name] = "link " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(st)) {
            tree[name] = "dir " + mode;
        } else {
            tree[name] = "file " + mode + " " + testsupport::ReadFile(it->path());
        }
    }
    return tree;
}

// The entries that differ, for a failure message; empty when none.
inline std::string Difference(const Tree& actual, const Tree& expected)
{
    std::string out;
    for (const auto& [name, value] : expected) {
        const auto it = actual.find(name);
        if (it == actual.end()) {
            out += "  missing " + name + "\n";
        } else if (it->second != value) {
            out += "  differs " + name + "\n";
        }
    }
    for (const auto& [name, value] : actual) {
        if (!expected.count(name)) out += "  extra " + name + "\n";
    }
    return out;
}

}  // namespace installtest
