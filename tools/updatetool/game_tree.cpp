/*
 * Walks a game directory into a sorted map keyed by slash-separated relative paths, holding mode,
 * modification time and, for files, size. Names that are not UTF-8, names holding a backslash,
 * symbolic links and special files are reported as errors and left out, and the walk goes on.
 * Children and FilesBelow answer from that map by prefix ranges, so Scan must run first.
 * SameContent compares two files byte by byte.
 */
#include "game_tree.h"

#include "modules/liveupdate/file_path.h"
#include "platform/os/file_range.h"
#include "platform/os/directory.h"
#include "platform/os/entry_status.h"

#include <cerrno>
#include <cstring>

#include <memory>

namespace updatetool {
namespace {

// Accepts 0xC2–0xDF, 0xE0–0xEF and 0xF0–0xF4 as lead bytes followed by 1, 2 or 3 continuation
// bytes; 0x80–0xC1 and 0xF5 upward are refused as leads.
bool IsUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        if (c >= 0x80) {
            if (c >= 0xC2 && c <= 0xDF) extra = 1;
            else if (c >= 0xE0 && c <= 0xEF) extra = 2;
            else if (c >= 0xF0 && c <= 0xF4) extra = 3;
            else return false;
        }
        // The lead and its continuations must all fit: a lone "\xC3" has size 1, i 0 and extra 1,
        // so 1 <= 1 rejects it.
        if (s.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

void ScanDirectory(const std::string& root, const std::string& relative, std::map<std::string, TreeEntry>& entries,
                   std::vector<std::string>& errors)
{
    // relative is empty only for the root itself, so the root is never keyed.
    const std::string path = relative.empty() ? root : root + "/" + relative;
    const os::Directory dir = os::Directory::OpenPath(liveupdate::FilePath(path).native());
    std::vector<std::string> names;
    if (!dir || !dir.List(names)) {
        errors.push_back("cannot read the directory " + path + ": " + std::strerror(errno));
        return;
    }
    std::vector<std::string> subdirectories;
    for (const std::string& name : names) {
        const std::string child = JoinRelative(relative, name);
        const std::string full = root + "/" + child;
        if (!IsUtf8(name)) {
            errors.push_back(full + ": the name is not UTF-8");
            continue;
        }
        if (name.find('\\') != std::string::npos) {
            errors.push_back(full + ": the launcher reads a backslash in a name as a separator");
            continue;
        }
        os::EntryStatus st;
        if (!os::PathStatus(liveupdate::FilePath(full).native(), st)) {
            errors.push_back("cannot read " + full + ": " + std::strerror(errno));
            continue;
        }
        TreeEntry entry;
        entry.mode = st.permissions;
        entry.mtime = st.modified;
        if (st.IsDirectory()) {
            entry.directory = true;
            subdirectories.push_back(child);
        } else if (st.IsFile()) {
            entry.size = st.size;
        } else if (st.IsLink()) {
            errors.push_back(full + " is a symbolic link: the launcher installs regular files only");
            continue;
        } else {
            errors.push_back(full + " is neither a regular file nor a directory");
            continue;
        }
        // A directory's own entry goes in before any of its children.
        entries[child] = entry;
    }
    // Recursion happens after this level is listed, with the child's relative path as the new
    // prefix.
    for (const std::string& sub : subdirectories) ScanDirectory(root, sub, entries, errors);
}

}  // namespace

std::string JoinRelative(const std::string& directory, const std::string& name)
{
    return directory.empty() ? name : directory + "/" + name;
}

bool GameTree::Scan(const std::string& root, std::vector<std::string>& errors)
{
    // Trailing slashes are trimmed, but a lone "/" is kept.
    root_ = root;
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    entries_.clear();
    os::EntryStatus st;
    if (!os::PathStatus(liveupdate::FilePath(root_).native(), st, true) || !st.IsDirectory()) {
        errors.push_back(root_ + " is not a directory");
        return false;
    }
    // Only errors added by this scan count; earlier ones in the caller's vector do not fail it,
    // and entries found before an error stay in the map.
    const size_t before = errors.size();
    ScanDirectory(root_, "", entries_, errors);
    return errors.size() == before;
}

const TreeEntry* GameTree::Find(const std::string& relative) const
{
    auto it = entries_.find(relative);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> GameTree::Children(const std::string& directory) const
{
    std::vector<std::string> names;
    const std::string prefix = directory.empty() ? "" : directory + "/";
    // Keys starting with the prefix sort together, so the walk starts at lower_bound and stops at
    // the first key without it; for entries "a", "a/b", "a/b/c", "c", Children("") gives a and c
    // and Children("a") gives b.
    for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
         ++it) {
        const std::string rest = it->first.substr(prefix.size());
        if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
    }
    return names;
}

// Unlike Children, this lists files at every depth below directory and leaves out the directories
// themselves.
std::vector<std::string> GameTree::FilesBelow(const std::string& directory) const
{
    std::vector<std::string> files;
    const std::string prefix = directory + "/";
    for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
         ++it) {
        if (!it->second.directory) files.push_back(it->first);
    }
    return files;
}

bool SameContent(const std::string& a, const std::string& b, bool& same, std::string& error)
{
    const os::FileHandle fa = os::OpenFileForReading(liveupdate::FilePath(a).native());
    const os::FileHandle fb = os::OpenFileForReading(liveupdate::FilePath(b).native());
    if (!fa || !fb) {
        // If fa opened then fb is the one that failed, so the message names the file that could
        // not be opened.
        error = "cannot read " + (fa ? b : a) + ": " + std::strerror(errno);
        return false;
    }
    constexpr size_t kChunk = 1 << 20;
    std::unique_ptr<char[]> bufA(new char[kChunk]), bufB(new char[kChunk]);
    // Both files are read in step, 1 MiB at a time, at the same offset.
    for (std::uint64_t at = 0;; at += kChunk) {
        const std::int64_t na = os::ReadAt(fa, at, bufA.get(), kChunk);
        const std::int64_t nb = os::ReadAt(fb, at, bufB.get(), kChunk);
        if (na < 0 || nb < 0) {
            error = "cannot read " + (na < 0 ? a : b);
            return false;
        }
        // Different read lengths mean different sizes, so the files differ without comparing
        // further.
        if (na != nb || std::memcmp(bufA.get(), bufB.get(), static_cast<size_t>(na)) != 0) {
            same = false;
            return true;
        }
        // A short read marks the end of both files; two 3 MiB files end with a fourth read of 0
        // bytes each, which compare equal.
        if (na < static_cast<std::int64_t>(kChunk)) break;
    }
    same = true;
    return true;
}

}  // namespace updatetool
