#include "launcher/install/deletion_list.h"

#include "launcher/install/fs_path.h"

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace install {
namespace {

constexpr std::size_t kMaxNameBytes = 255;

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool IsSafeRelativeName(const wxString& name)
{
    if (name.empty() || name[0] == '/' || name.Find(':') != wxNOT_FOUND) return false;
    std::size_t start = 0;
    while (start <= name.length()) {
        std::size_t end = name.find('/', start);
        if (end == wxString::npos) end = name.length();
        if (name.substr(start, end - start) == wxS("..")) return false;
        start = end + 1;
    }
    return true;
}

// The listed names in list order, only those that may be deleted.
std::vector<std::string> ReadNames(const wxString& listPath)
{
    std::vector<std::string> names;
    std::ifstream list(FsPath(listPath), std::ios::binary);
    if (!list) return names;
    const auto take = [&](const std::string& token) {
        if (token.empty() || token.size() > kMaxNameBytes) return;
        const wxString name = ToPlatformSeparators(wxString::FromUTF8(token.data(), token.size()));
        if (IsSafeRelativeName(name)) names.push_back(RelativeName(name));
    };
    std::string token;
    for (int c = list.get(); c != std::char_traits<char>::eof(); c = list.get()) {
        if (IsBlank(c)) {
            take(token);
            token.clear();
        } else if (token.size() <= kMaxNameBytes) {
            // Longer tokens are only counted up to the point where they are
            // known to be too long, then skipped whole.
            token += static_cast<char>(c);
        }
    }
    take(token);
    return names;
}

// The directory holding relative when what relative names is a file (it
// may be a link: the link is removed, its target is not); else invalid.
os::Directory OpenVictimParent(const os::TreeRoot& root, const std::string& relative, std::string& leaf)
{
    os::Directory parent = root.OpenParent(relative, leaf);
    os::EntryStatus st;
    if (parent && parent.Status(leaf, st, true) && st.IsFile()) return parent;
    return {};
}

}  // namespace

bool ProcessDeletionList(const wxString& listPath, InstallDir& dir)
{
    // Only the names are kept between the passes: a directory stays open
    // only while its file goes, however long the list.
    std::vector<std::string> victims;
    std::string leaf;
    InstallJournal* journal = dir.Journal();
    for (std::string& name : ReadNames(listPath)) {
        const os::Directory parent = OpenVictimParent(dir.Root(), name, leaf);
        if (!parent) continue;
        if (journal) {
            victims.push_back(std::move(name));
        } else {
            parent.RemoveFile(leaf);
        }
    }
    if (!journal || victims.empty()) return true;
    std::vector<std::string> trashNames;
    if (!journal->BeforeMovingToTrash(victims, trashNames)) return false;
    const os::Directory& trash = journal->Trash();
    for (std::size_t i = 0; i < victims.size(); ++i) {
        const os::Directory parent = OpenVictimParent(dir.Root(), victims[i], leaf);
        if (!parent) continue;
        if (!parent.Rename(leaf, trash, trashNames[i]) && errno == EXDEV) {
            // Another file system mounted below the program directory: the
            // file cannot be kept, and installing again deletes it anyway.
            parent.RemoveFile(leaf);
        }
    }
    return true;
}

}  // namespace install
