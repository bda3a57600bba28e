/*
 * Deletes the files that a whitespace-separated list names below the program directory.
 * ProcessDeletionList reads the list byte by byte into tokens and hands each finished token to
 * DeleteListed. DeleteListed rejects over-long, absolute, colon-bearing or dot-dot names. It then
 * resolves the name's directory and checks that it stays under the canonical program directory
 * before removing a regular file. All errors are swallowed.
 */
#include "launcher/update/deletion_list.h"

#include "launcher/update/fs_path.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

namespace install {
namespace {

constexpr std::size_t kMaxNameBytes = 255;

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool IsSafeRelativeName(const wxString& name)
{
    if (name.empty() || name[0] == '/' || name.Find(':') != wxNOT_FOUND) return false;
    std::size_t start = 0;
    // The loop runs up to start == length, so a trailing empty component is also checked. For
    // example, "a/../b" splits into "a", "..", "b" and fails on the second.
    while (start <= name.length()) {
        std::size_t end = name.find('/', start);
        if (end == wxString::npos) end = name.length();
        if (name.substr(start, end - start) == wxS("..")) return false;
        start = end + 1;
    }
    return true;
}

// True when path's directory, with every symbolic link resolved, lies in root.
bool StaysInside(const std::filesystem::path& root, const std::filesystem::path& path)
{
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::weakly_canonical(path.parent_path(), ec);
    if (ec) return false;
    // The comparison is by path components, so /opt/app does not count as containing
    // /opt/application.
    return std::mismatch(root.begin(), root.end(), parent.begin(), parent.end()).first == root.end();
}

void DeleteListed(const std::string& token, const wxString& programDir, const std::filesystem::path& root)
{
    if (token.size() > kMaxNameBytes) return;
    const wxString name = ToPlatformSeparators(wxString::FromUTF8(token.data(), token.size()));
    if (!IsSafeRelativeName(name)) return;
    const std::filesystem::path path = FsPath(programDir + name);
    if (!StaysInside(root, path)) return;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
}

}  // namespace

void ProcessDeletionList(const wxString& listPath, const wxString& programDir)
{
    std::ifstream list(FsPath(listPath), std::ios::binary);
    if (!list) return;
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::canonical(FsPath(programDir), ec);
    if (ec) return;

    std::string token;
    for (int c = list.get(); c != std::char_traits<char>::eof(); c = list.get()) {
        if (IsBlank(c)) {
            if (!token.empty()) DeleteListed(token, programDir, root);
            token.clear();
        } else if (token.size() <= kMaxNameBytes) {
            // Longer tokens are only counted up to the point where they are
            // known to be too long, then skipped whole.
            token += static_cast<char>(c);
        }
    }
    if (!token.empty()) DeleteListed(token, programDir, root);
}

}  // namespace install
