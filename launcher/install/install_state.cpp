#include "launcher/install/install_state.h"

#include "platform/os/file_sync.h"
#include "platform/os/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace install {
namespace {

constexpr std::size_t kMaxMarkBytes = 64 * 1024;

bool IsRegularEntry(const os::TreeRoot& root, const char* name)
{
    struct stat st {};
    return ::fstatat(root.Fd(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool MarkIncomplete(const os::TreeRoot& root, const PackageRecord& package)
{
    os::ReplacementFile mark;
    return mark.Create(root.Fd(), kIncompleteName, std::string(kIncompleteName) + ".~new", 0600) &&
           mark.WriteAll(EncodePackageRecord(package)) && mark.Commit(os::Durability::kContentAndName);
}

bool ReadIncompleteMark(const os::TreeRoot& root, PackageRecord& package)
{
    package = PackageRecord{};
    const os::UniqueFd fd(::openat(root.Fd(), kIncompleteName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return errno != ENOENT;
    std::string bytes(kMaxMarkBytes, '\0');
    const ssize_t got = ::read(fd.Get(), bytes.data(), bytes.size());
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (!DecodePackageRecord(bytes, package)) package = PackageRecord{};
    return true;
}

bool IsMarkedIncomplete(const os::TreeRoot& root)
{
    struct stat st {};
    return ::fstatat(root.Fd(), kIncompleteName, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

bool ClearIncompleteMark(const os::TreeRoot& root)
{
    if (::unlinkat(root.Fd(), kIncompleteName, 0) != 0) return errno == ENOENT;
    return os::SyncFile(root.Fd());
}

bool InstallationUnfinished(const os::TreeRoot& root)
{
    if (IsMarkedIncomplete(root)) return true;
    JournalContents journal;
    switch (OpenJournal(root, journal)) {
    case JournalOpen::kMissing: return false;
    case JournalOpen::kOpened: return !journal.hasBegin || !journal.complete;
    default: return true;
    }
}

bool KeepPackage(const os::TreeRoot& root, const std::string& packageFile)
{
    return ::renameat(AT_FDCWD, packageFile.c_str(), root.Fd(), kKeptPackageName) == 0;
}

bool HasKeptPackage(const os::TreeRoot& root) { return IsRegularEntry(root, kKeptPackageName); }

void RemoveKeptPackage(const os::TreeRoot& root) { ::unlinkat(root.Fd(), kKeptPackageName, 0); }

}  // namespace install
