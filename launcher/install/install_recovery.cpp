#include "launcher/install/install_recovery.h"

#include "launcher/install/install_state.h"
#include "platform/os/file_range.h"
#include "platform/os/file_sync.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

namespace install {
namespace {

bool Is(const os::JournalRecord& record, RecordType type) { return record.type == static_cast<std::uint8_t>(type); }

std::string NameOf(const os::JournalRecord& record)
{
    std::string name;
    os::RecordParser(record.payload).Bytes(name);
    return name;
}

std::string Failure(const std::string& what, const std::string& relative)
{
    return what + " " + relative + ": " + std::strerror(errno);
}

// Whether the file is still as the journal's last change left it; a file
// changed by anyone since keeps its content.
bool StillAsLeft(const os::TreeRoot& root, const FileUndo& lastUndo, const FileDone* lastDone)
{
    std::string leaf;
    const os::Directory parent = root.OpenParent(lastUndo.relative, leaf);
    const os::FileHandle fd = parent ? parent.OpenFile(leaf, os::FileAccess::kRead) : os::FileHandle();
    os::EntryStatus st;
    if (!fd || !os::StatusOf(fd, st) || st.identity.volume != lastUndo.device) return false;
    // Without a record of the finished change the change itself was cut
    // short: nobody else wrote the file since.
    if (!lastDone) return st.identity.file == lastUndo.inode;
    std::uint32_t checksum = 0;
    return st.size == lastDone->size && st.identity.file == lastDone->inode &&
           ChecksumRange(fd, lastDone->checkFrom, lastDone->checkTo, checksum) && checksum == lastDone->checksum;
}

// The files whose undo must be left out, decided once before anything is
// undone and kept in the journal, so that an undo cut short is repeated
// the same way.
std::set<std::string> FilesLeftAlone(const os::TreeRoot& root, const std::vector<os::JournalRecord>& records)
{
    std::map<std::string, FileUndo> lastUndo;
    std::map<std::string, FileDone> lastDone;
    for (const os::JournalRecord& record : records) {
        if (Is(record, RecordType::kFileUndo)) {
            FileUndo undo;
            if (!DecodeFileUndo(record.payload, undo)) continue;
            lastDone.erase(undo.relative);
            lastUndo[undo.relative] = std::move(undo);
        } else if (Is(record, RecordType::kFileDone)) {
            FileDone done;
            if (DecodeFileDone(record.payload, done)) lastDone[done.relative] = std::move(done);
        }
    }
    std::set<std::string> leftAlone;
    for (const auto& [relative, undo] : lastUndo) {
        const auto done = lastDone.find(relative);
        if (!StillAsLeft(root, undo, done == lastDone.end() ? nullptr : &done->second)) leftAlone.insert(relative);
    }
    return leftAlone;
}

bool ApplyUndo(const os::TreeRoot& root, const FileUndo& undo)
{
    std::string leaf;
    const os::Directory parent = root.OpenParent(undo.relative, leaf);
    const os::FileHandle fd = parent ? parent.OpenFile(leaf, os::FileAccess::kReadWrite) : os::FileHandle();
    if (!fd) return errno == ENOENT;
    for (const FileUndo::Region& region : undo.regions) {
        if (!os::WriteAt(fd, region.offset, region.bytes.data(), region.bytes.size())) return false;
    }
    return os::Truncate(fd, undo.size);
}

bool RemoveEntry(const os::TreeRoot& root, const std::string& relative, bool tree)
{
    std::string leaf;
    const os::Directory parent = root.OpenParent(relative, leaf);
    if (!parent) return errno == ENOENT;
    if (tree) return os::RemoveTree(parent, leaf);
    return parent.RemoveFile(leaf) || errno == ENOENT;
}

// Puts a file that "del.lst" removed, or an entry a full package moved aside,
// back, unless its name was taken since.
bool RestoreDeleted(const os::TreeRoot& root, const os::Directory& trash, const os::JournalRecord& record)
{
    std::string relative, trashName;
    if (!os::RecordParser(record.payload).Bytes(relative).Bytes(trashName).Ok() || !trash) return true;
    os::EntryStatus st;
    if (!trash.Status(trashName, st)) return true;
    std::string leaf;
    const os::Directory parent = root.OpenParent(relative, leaf);
    if (parent && !parent.Status(leaf, st) && errno == ENOENT) return trash.Rename(trashName, parent, leaf);
    return os::RemoveTree(trash, trashName);
}

void RollBack(const os::TreeRoot& root, const std::vector<os::JournalRecord>& records,
              const std::set<std::string>& leftAlone, RecoveryReport& report)
{
    const os::Directory trash = root.Dir().OpenSubdirectory(kTrashName);
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const os::JournalRecord& record = *it;
        switch (static_cast<RecordType>(record.type)) {
        case RecordType::kTempCreated:
        case RecordType::kFileCreated:
            if (!RemoveEntry(root, NameOf(record), false)) report.failures.push_back(Failure("remove", NameOf(record)));
            break;
        case RecordType::kDirCreated:
            if (!RemoveEntry(root, NameOf(record), true)) report.failures.push_back(Failure("remove", NameOf(record)));
            break;
        case RecordType::kDeleted:
            if (!RestoreDeleted(root, trash, record)) report.failures.push_back(Failure("restore", NameOf(record)));
            break;
        case RecordType::kFileUndo: {
            FileUndo undo;
            if (!DecodeFileUndo(record.payload, undo) || leftAlone.count(undo.relative)) break;
            if (!ApplyUndo(root, undo)) report.failures.push_back(Failure("restore", undo.relative));
            break;
        }
        default: break;
        }
    }
}

}  // namespace

bool CommitJournal(const os::TreeRoot& root, JournalContents& journal)
{
    // The saved version is on disk before the journal that could undo its
    // installation goes; the trash goes before the journal, which alone
    // knows of it.
    if (!root.Dir().Sync() || !os::RemoveTree(root.Dir(), kTrashName)) return false;
    RemoveKeptPackage(root);
    return ClearIncompleteMark(root) && journal.file.Remove();
}

bool CommitInstalledPackages(const os::TreeRoot& root)
{
    JournalContents journal;
    switch (OpenJournal(root, journal)) {
    case JournalOpen::kMissing: return true;
    case JournalOpen::kBusy:
    case JournalOpen::kFailed: return false;
    case JournalOpen::kOpened: break;
    }
    return journal.hasBegin && journal.complete && CommitJournal(root, journal);
}

RecoveryReport RecoverInstall(const os::TreeRoot& root, const std::string& currentVersion,
                              const std::function<bool(const std::string& version)>& saveVersion)
{
    RecoveryReport report;
    JournalContents journal;
    switch (OpenJournal(root, journal)) {
    case JournalOpen::kMissing:
        // A package file moved beside a journal that was never written.
        if (!IsMarkedIncomplete(root)) RemoveKeptPackage(root);
        return report;
    case JournalOpen::kBusy: report.outcome = RecoveryOutcome::kBusy; return report;
    case JournalOpen::kFailed: report.outcome = RecoveryOutcome::kFailed; return report;
    case JournalOpen::kOpened: break;
    }
    report.damaged = journal.damaged;
    report.startVersion = journal.beginVersion;
    if (journal.hasBegin && journal.complete) {
        if (currentVersion != journal.beginVersion) {
            report.outcome = CommitJournal(root, journal) ? RecoveryOutcome::kCommitted : RecoveryOutcome::kFailed;
            return report;
        }
        // Installed and on disk: only the version step was cut short.
        const std::string reached = journal.packages.empty() ? std::string() : journal.packages.back().version;
        if (!reached.empty()) {
            report.reachedVersion = reached;
            report.outcome = saveVersion(reached) && CommitJournal(root, journal) ? RecoveryOutcome::kRolledForward
                                                                                  : RecoveryOutcome::kFailed;
            return report;
        }
    }

    if (!journal.hasBegin) {
        // Nothing in it can be read with confidence; and no change is made
        // before the first record is on disk, so a torn one means none was.
        if (!IsMarkedIncomplete(root)) RemoveKeptPackage(root);
        const bool removed = os::RemoveTree(root.Dir(), kTrashName) && journal.file.Remove();
        report.outcome = removed ? RecoveryOutcome::kDiscarded : RecoveryOutcome::kFailed;
        return report;
    }
    // Written files the undo leaves: installing the package again completes
    // them, from the kept package when there is one, else from a full
    // package. The mark is on disk before the journal that knows it goes.
    if (journal.unrevertedWrites) {
        PackageRecord completing;
        if (journal.packages.size() == 1 && journal.packages.front().keptPackage &&
            !journal.packages.front().version.empty() && HasKeptPackage(root)) {
            completing = journal.packages.front();
        } else {
            RemoveKeptPackage(root);
        }
        if (!MarkIncomplete(root, completing)) {
            report.outcome = RecoveryOutcome::kFailed;
            return report;
        }
    }
    std::vector<os::JournalRecord>& records = journal.records;
    std::set<std::string> leftAlone;
    const auto rollback = std::find_if(records.begin(), records.end(),
                                       [](const os::JournalRecord& r) { return Is(r, RecordType::kRollback); });
    if (rollback != records.end()) {
        os::RecordParser parser(rollback->payload);
        std::uint32_t count = 0;
        parser.U32(count);
        for (std::uint32_t i = 0; parser.Ok() && i < count; ++i) {
            std::string name;
            if (parser.Bytes(name).Ok()) leftAlone.insert(name);
        }
        records.erase(rollback, records.end());
    } else {
        leftAlone = FilesLeftAlone(root, records);
        os::RecordBuilder payload;
        payload.U32(static_cast<std::uint32_t>(leftAlone.size()));
        for (const std::string& name : leftAlone) payload.Bytes(name);
        if (!journal.file.Append(static_cast<std::uint8_t>(RecordType::kRollback), payload.Data()) ||
            !journal.file.Sync()) {
            report.outcome = RecoveryOutcome::kFailed;
            return report;
        }
    }
    report.leftAlone.assign(leftAlone.begin(), leftAlone.end());
    RollBack(root, records, leftAlone, report);
    // The undone state is on disk before the version that goes with it.
    const bool flushed = os::SyncFileSystem(root.Dir().Handle());
    const bool versionRestored = currentVersion == journal.beginVersion || saveVersion(journal.beginVersion);
    if (!report.failures.empty() || !flushed || !versionRestored || !os::RemoveTree(root.Dir(), kTrashName)) {
        report.outcome = RecoveryOutcome::kFailed;
        return report;
    }
    // Undone exactly (and not marked before): the kept package has served.
    const bool marked = IsMarkedIncomplete(root);
    if (!marked) RemoveKeptPackage(root);
    if (!journal.file.Remove()) {
        report.outcome = RecoveryOutcome::kFailed;
        return report;
    }
    report.outcome = marked ? RecoveryOutcome::kIncomplete : RecoveryOutcome::kRolledBack;
    return report;
}

}  // namespace install
