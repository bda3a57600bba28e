#include "launcher/update/self_update_recovery.h"

#include "platform/os/file_range.h"
#include "platform/os/staged_replace.h"
#include "programs/launcherupdate/self_update_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace install {
namespace {

using selfupdate::kDownloadDir;
constexpr const char* kSelfUpdateProgram = "launcherupdate.exe";

using Dir = std::unique_ptr<DIR, int (*)(DIR*)>;

Dir List(const os::TreeRoot& root, const std::string& relative)
{
    os::UniqueFd fd = root.OpenDirectory(relative);
    DIR* dir = fd ? ::fdopendir(fd.Get()) : nullptr;
    if (dir) fd.Release();
    return Dir(dir, ::closedir);
}

bool SameContent(const os::TreeRoot& root, const std::string& a, const std::string& b)
{
    std::string leafA, leafB;
    const os::UniqueFd parentA = root.OpenParent(a, leafA), parentB = root.OpenParent(b, leafB);
    const os::UniqueFd fileA(parentA ? ::openat(parentA.Get(), leafA.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1);
    const os::UniqueFd fileB(parentB ? ::openat(parentB.Get(), leafB.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1);
    struct stat stA {}, stB {};
    if (!fileA || !fileB || ::fstat(fileA.Get(), &stA) != 0 || ::fstat(fileB.Get(), &stB) != 0 ||
        stA.st_size != stB.st_size) {
        return false;
    }
    std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
    for (std::uint64_t at = 0; at < static_cast<std::uint64_t>(stA.st_size); at += bufferA.size()) {
        const std::int64_t n = os::ReadAt(fileA.Get(), at, bufferA.data(), bufferA.size());
        if (n <= 0 || os::ReadAt(fileB.Get(), at, bufferB.data(), static_cast<std::uint64_t>(n)) != n ||
            !std::equal(bufferA.begin(), bufferA.begin() + n, bufferB.begin())) {
            return false;
        }
    }
    return true;
}

bool Installed(const os::TreeRoot& root, const std::string& source, const std::string& below)
{
    const std::string dirName = below.empty() ? source : source + "/" + below;
    Dir dir = List(root, dirName);
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string relative = below.empty() ? name : below + "/" + name;
        struct stat st {};
        if (!root.StatEntry(source + "/" + relative, st)) return false;
        // launcherupdate.exe installs directories and regular files only.
        if (S_ISDIR(st.st_mode) && !Installed(root, source, relative)) return false;
        if (S_ISREG(st.st_mode) && !SameContent(root, source + "/" + relative, relative)) return false;
    }
    return true;
}

}  // namespace

bool TreeInstalled(const os::TreeRoot& root, const std::string& source) { return Installed(root, source, {}); }

SelfUpdateState RecoverSelfUpdate(const os::TreeRoot& root)
{
    SelfUpdateState state = SelfUpdateState::kNothing;
    switch (os::RecoverStagedReplace(root, selfupdate::kJournalName, selfupdate::kStageSuffix)) {
    case os::StagedRecovery::kBusy: return SelfUpdateState::kBusy;
    case os::StagedRecovery::kFailed: return SelfUpdateState::kFailed;
    case os::StagedRecovery::kRolledForward: state = SelfUpdateState::kCompleted; break;
    case os::StagedRecovery::kNothing:
    case os::StagedRecovery::kRolledBack: break;
    }
    Dir downloads = List(root, kDownloadDir);
    while (downloads && state != SelfUpdateState::kNotInstalled) {
        const dirent* entry = ::readdir(downloads.get());
        if (!entry) break;
        const std::string name = entry->d_name;
        const std::string package = std::string(kDownloadDir) + "/" + name;
        struct stat st {};
        if (name == "." || name == ".." || !root.StatEntry(package + "/" + kSelfUpdateProgram, st)) continue;
        if (!TreeInstalled(root, package)) state = SelfUpdateState::kNotInstalled;
    }
    return state;
}

}  // namespace install
