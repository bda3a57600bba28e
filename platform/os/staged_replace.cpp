/*
 * Replaces a set of files in a tree as one change that a crash cannot leave half done: each new
 * file is written beside its target under a suffix, and a journal decides later whether staged
 * files are renamed in or removed. Calls go Plan, MakeDirectories, Stage for each planned file,
 * then Commit or Abandon; the destructor abandons a planned change left open. Commit syncs the
 * parent directories and writes the commit record before any rename. RecoverStagedReplace, run on
 * a later start, rolls forward when a commit record follows the plan and back otherwise.
 */
#include "staged_replace.h"

#include "file_range.h"
#include "file_sync.h"
#include "journal_file.h"
#include "replace_file.h"

#include <algorithm>
#include <cerrno>
#include <set>

namespace os {
namespace {

// The plan is always the first journal record and the commit record the second.
enum RecordType : std::uint8_t { kPlanRecord = 1, kCommitRecord = 2 };

struct ChangePlan {
    std::vector<std::string> directories;
    std::vector<std::string> files;
    // Set only when the whole plan record parsed; committed also requires a commit record right
    // after it.
    bool valid = false;
    bool committed = false;
};

std::string EncodePlan(const std::vector<std::string>& directories, const std::vector<std::string>& files)
{
    RecordBuilder record;
    record.U32(static_cast<std::uint32_t>(directories.size()));
    for (const std::string& d : directories) record.Bytes(d);
    record.U32(static_cast<std::uint32_t>(files.size()));
    for (const std::string& f : files) record.Bytes(f);
    return record.Data();
}

ChangePlan DecodePlan(const std::vector<JournalRecord>& records)
{
    ChangePlan plan;
    // No records, or a first record that is not a plan, leaves an empty invalid plan, so recovery
    // has nothing to undo and only removes the journal.
    if (records.empty() || records[0].type != kPlanRecord) return plan;
    RecordParser parser(records[0].payload);
    std::uint32_t count = 0;
    parser.U32(count);
    // The Ok check stops the loop at the first failed read, so a count larger than the payload
    // cannot run on.
    for (std::uint32_t i = 0; parser.Ok() && i < count; ++i) parser.Bytes(plan.directories.emplace_back());
    parser.U32(count);
    for (std::uint32_t i = 0; parser.Ok() && i < count; ++i) parser.Bytes(plan.files.emplace_back());
    plan.valid = parser.Ok();
    plan.committed = plan.valid && records.size() > 1 && records[1].type == kCommitRecord;
    return plan;
}

std::string ParentOf(const std::string& relative)
{
    std::string_view parent, leaf;
    SplitLast(relative, parent, leaf);
    return std::string(parent);
}

bool SyncDirectories(const TreeRoot& root, const std::set<std::string>& directories)
{
    bool ok = true;
    for (const std::string& dir : directories) {
        const Directory opened = root.OpenDirectory(dir);
        // A directory removed meanwhile was synced through its parent.
        if (!opened && errno == ENOENT) continue;
        // Each directory is tried even after a failure, since ok is tested last.
        ok = opened && opened.Sync() && ok;
    }
    return ok;
}

// Removes every staged file and the directories the change created (when
// they are empty: nothing else may be lost).
bool RollBack(const TreeRoot& root, const std::string& suffix, const ChangePlan& plan)
{
    bool ok = true;
    std::set<std::string> touched;
    for (const std::string& file : plan.files) {
        std::string leaf;
        const Directory parent = root.OpenParent(file, leaf);
        if (!parent) continue;
        // A staged name that is missing (ENOENT) was never staged and is no failure.
        if (parent.RemoveFile(leaf + suffix)) {
            touched.insert(ParentOf(file));
        } else if (errno != ENOENT) {
            ok = false;
        }
    }
    // Reverse order, so a directory planned after its parent is removed before the parent is
    // tried.
    for (auto it = plan.directories.rbegin(); it != plan.directories.rend(); ++it) {
        std::string leaf;
        const Directory parent = root.OpenParent(*it, leaf);
        // A directory that is not empty stays and counts as no failure.
        if (parent && parent.RemoveEmptyDirectory(leaf)) touched.insert(ParentOf(*it));
    }
    return SyncDirectories(root, touched) && ok;
}

// Renames every staged file that is still there over its target.
bool RollForward(const TreeRoot& root, const std::string& suffix, const ChangePlan& plan)
{
    bool ok = true;
    std::set<std::string> touched;
    for (const std::string& file : plan.files) {
        std::string leaf;
        const Directory parent = root.OpenParent(file, leaf);
        // Unlike rolling back, a missing parent here is a failure, since a committed file has to
        // land.
        if (!parent) {
            ok = false;
            continue;
        }
        // A missing staged name is skipped, so recovery after a partial roll forward goes on where
        // it stopped.
        if (parent.Rename(leaf + suffix, parent, leaf)) {
            touched.insert(ParentOf(file));
        } else if (errno != ENOENT) {
            ok = false;
        }
    }
    return SyncDirectories(root, touched) && ok;
}

}  // namespace

StagedReplace::StagedReplace(const TreeRoot& root, std::string journalName, std::string stageSuffix)
    : root_(root), journalName_(std::move(journalName)), suffix_(std::move(stageSuffix))
{
}

StagedReplace::~StagedReplace()
{
    if (planned_ && !done_) Abandon();
}

bool StagedReplace::Plan(const std::vector<std::string>& newDirectories, const std::vector<std::string>& files)
{
    // A second Plan fails, and so does one whose journal cannot be created.
    if (planned_ || !journal_.Create(root_.Dir(), journalName_)) return false;
    planned_ = true;
    directories_ = newDirectories;
    files_ = files;
    // The plan is synced before anything is staged; a failure abandons, which also removes the
    // journal.
    if (!journal_.Append(kPlanRecord, EncodePlan(directories_, files_)) || !journal_.Sync()) {
        Abandon();
        return false;
    }
    return true;
}

bool StagedReplace::MakeDirectories()
{
    for (const std::string& dir : directories_) {
        std::string leaf;
        const Directory parent = root_.OpenParent(dir, leaf);
        // A directory that already exists is accepted.
        if (!parent || (!parent.MakeDirectory(leaf, 0755) && errno != EEXIST)) return false;
    }
    return true;
}

bool StagedReplace::Stage(const std::string& relative, const FileHandle& source, std::uint32_t mode)
{
    // Only files named in the plan may be staged, since only those are undone or renamed from the
    // journal.
    if (std::find(files_.begin(), files_.end(), relative) == files_.end()) return false;
    std::string leaf;
    const Directory parent = root_.OpenParent(relative, leaf);
    EntryStatus sourceStatus, target;
    if (!parent || !StatusOf(source, sourceStatus)) return false;
    // A directory in the target's place could never be renamed over.
    if (parent.Status(leaf, target) && target.IsDirectory()) {
        errno = EISDIR;
        return false;
    }
    ReplacementFile staged;
    return staged.Create(parent, leaf, leaf + suffix_, mode) &&
           CopyFileRange(source, 0, staged.File(), 0, sourceStatus.size) &&
           staged.Keep(Durability::kContent);
}

bool StagedReplace::Commit()
{
    if (!planned_ || done_) return false;
    // Every staged name and new directory is on disk before the commit
    // record can be.
    std::set<std::string> parents;
    for (const std::string& dir : directories_) parents.insert(ParentOf(dir));
    for (const std::string& file : files_) parents.insert(ParentOf(file));
    // A failure here leaves done_ unset, so Abandon or the destructor can still roll back.
    if (!SyncDirectories(root_, parents) || !journal_.Append(kCommitRecord, {}) || !journal_.Sync()) return false;
    ChangePlan plan;
    plan.files = files_;
    // Set before the renames, so that neither Abandon nor the destructor rolls back a change whose
    // commit record is on disk.
    done_ = true;
    // A rename that fails leaves the journal for the recovery to finish.
    return RollForward(root_, suffix_, plan) && journal_.Remove();
}

bool StagedReplace::Abandon()
{
    if (!planned_ || done_) return false;
    done_ = true;
    ChangePlan plan;
    plan.directories = directories_;
    plan.files = files_;
    return RollBack(root_, suffix_, plan) && journal_.Remove();
}

StagedRecovery RecoverStagedReplace(const TreeRoot& root, const std::string& journalName,
                                    const std::string& stageSuffix)
{
    JournalFile journal;
    switch (journal.OpenExisting(root.Dir(), journalName)) {
    case JournalFile::OpenResult::kMissing: return StagedRecovery::kNothing;
    case JournalFile::OpenResult::kBusy: return StagedRecovery::kBusy;
    case JournalFile::OpenResult::kFailed: return StagedRecovery::kFailed;
    case JournalFile::OpenResult::kOpened: break;
    }
    std::vector<JournalRecord> records;
    bool damaged = false;
    // Only a read failure stops recovery here; damaged is not consulted, so a record torn off at
    // the end counts as never written.
    if (!journal.ReadAll(records, damaged)) return StagedRecovery::kFailed;
    // Without a whole plan record nothing was staged yet: staging starts
    // only once the plan is on disk.
    const ChangePlan plan = DecodePlan(records);
    if (plan.committed) {
        if (!RollForward(root, stageSuffix, plan) || !journal.Remove()) return StagedRecovery::kFailed;
        return StagedRecovery::kRolledForward;
    }
    // Also taken for a plan without a commit record, the state after a crash between Plan and
    // Commit.
    if (!RollBack(root, stageSuffix, plan) || !journal.Remove()) return StagedRecovery::kFailed;
    return StagedRecovery::kRolledBack;
}

}  // namespace os
