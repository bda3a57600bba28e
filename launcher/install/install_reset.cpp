#include "launcher/install/install_reset.h"

#include "launcher/install/fs_path.h"

#include <wx/dir.h>

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace install {
namespace {

bool IsLaunchersOwn(const std::string& name) { return name == "temp" || name.rfind("install.", 0) == 0; }

bool EndsWithIndexSuffix(const std::string& name)
{
    return name.size() > 2 && name[name.size() - 2] == '.' && (name.back() == 'i' || name.back() == 'I');
}

// The top-level names of the installation the package replaces as a whole.
std::set<std::string> NamesToReset(const wxString& unpackDir)
{
    std::set<std::string> names{"data"};
    wxDir list;
    if (!list.Open(unpackDir)) return names;
    wxString entry;
    for (bool more = list.GetFirst(&entry, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = list.GetNext(&entry)) {
        const std::string name = RelativeName(entry);
        struct stat st {};
        if (::lstat(FsPath(unpackDir + wxS("/") + entry).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            names.insert(name);
        } else if (EndsWithIndexSuffix(name)) {
            names.insert(name);
            names.insert(name.substr(0, name.size() - 2));
        }
    }
    return names;
}

}  // namespace

bool ResetForFullPackage(InstallDir& dir, const wxString& unpackDir)
{
    const int rootFd = dir.Root().Fd();
    std::vector<std::string> present;
    for (const std::string& name : NamesToReset(unpackDir)) {
        struct stat st {};
        if (!IsLaunchersOwn(name) && ::fstatat(rootFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            present.push_back(name);
    }
    InstallJournal* journal = dir.Journal();
    if (!journal) {
        for (const std::string& name : present) {
            if (!os::RemoveTree(rootFd, name)) return false;
        }
        return true;
    }
    if (present.empty()) return true;
    std::vector<std::string> trashNames;
    if (!journal->BeforeMovingToTrash(present, trashNames)) return false;
    const int trash = journal->TrashFd();
    for (std::size_t i = 0; i < present.size(); ++i) {
        if (::renameat(rootFd, present[i].c_str(), trash, trashNames[i].c_str()) != 0 && errno != ENOENT) return false;
    }
    return true;
}

}  // namespace install
