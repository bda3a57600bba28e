/*
 * Keeps the incomplete mark and the kept package as files in the program directory. The mark holds
 * an encoded PackageRecord, written through a replacement file and committed with content and name
 * durable. Readers treat a mark whose status cannot be read as standing. A mark they cannot decode
 * reads as an empty record. InstallationUnfinished combines the mark with the journal's state.
 */
#include "launcher/install/install_state.h"

#include "platform/os/file_range.h"
#include "platform/os/replace_file.h"

#include <cerrno>
#include <cstdio>

namespace install {
namespace {

// Larger marks are truncated, which fails the decode and yields an empty record.
constexpr std::size_t kMaxMarkBytes = 64 * 1024;

bool IsRegularEntry(const os::TreeRoot& root, const char* name)
{
    os::EntryStatus st;
    return root.Dir().Status(name, st) && st.IsFile();
}

}  // namespace

bool MarkIncomplete(const os::TreeRoot& root, const PackageRecord& package)
{
    os::ReplacementFile mark;
    return mark.Create(root.Dir(), kIncompleteName, std::string(kIncompleteName) + ".~new", 0600) &&
           mark.WriteAll(EncodePackageRecord(package)) && mark.Commit(os::Durability::kContentAndName);
}

bool ReadIncompleteMark(const os::TreeRoot& root, PackageRecord& package)
{
    package = PackageRecord{};
    const os::FileHandle fd = root.Dir().OpenFile(kIncompleteName, os::FileAccess::kRead);
    // Only ENOENT means no mark; any other open error counts as a standing mark.
    if (!fd) return errno != ENOENT;
    std::string bytes(kMaxMarkBytes, '\0');
    const std::int64_t got = os::ReadAt(fd, 0, bytes.data(), bytes.size());
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    // An empty record is completed by a full package.
    if (!DecodePackageRecord(bytes, package)) package = PackageRecord{};
    return true;
}

bool IsMarkedIncomplete(const os::TreeRoot& root)
{
    os::EntryStatus st;
    // Any status error other than ENOENT counts as marked, so doubt keeps the game from starting.
    return root.Dir().Status(kIncompleteName, st) || errno != ENOENT;
}

bool ClearIncompleteMark(const os::TreeRoot& root)
{
    // A mark already gone counts as cleared; the sync makes the removal durable.
    if (!root.Dir().RemoveFile(kIncompleteName)) return errno == ENOENT;
    return root.Dir().Sync();
}

bool InstallationUnfinished(const os::TreeRoot& root)
{
    if (IsMarkedIncomplete(root)) return true;
    JournalContents journal;
    switch (OpenJournal(root, journal)) {
    case JournalOpen::kMissing: return false;
    case JournalOpen::kOpened: return !journal.hasBegin || !journal.complete;
    // Any other OpenJournal result counts as unfinished.
    default: return true;
    }
}

bool KeepPackage(const os::TreeRoot& root, const os::NativeString& packageFile)
{
    return os::RenameInto(packageFile, root.Dir(), kKeptPackageName);
}

bool HasKeptPackage(const os::TreeRoot& root) { return IsRegularEntry(root, kKeptPackageName); }

void RemoveKeptPackage(const os::TreeRoot& root) { root.Dir().RemoveFile(kKeptPackageName); }

}  // namespace install
