#include "launcher/update/pack_merge.h"

#include "launcher/runlog.h"
#include "launcher/update/entry_copier.h"
#include "launcher/update/file_copy.h"
#include "launcher/update/fs_path.h"
#include "launcher/update/pack_index.h"
#include "platform/os/file_range.h"
#include "platform/os/file_sync.h"

#include <wx/filefn.h>

#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace pack {
namespace {

// One entry's bytes to move from the package data file into the installed one.
struct CopyStep {
    std::uint64_t from;
    std::uint64_t to;
    std::uint32_t size;
};

// Changes to an installed index, applied in memory and written in one pass.
// The file ends up byte for byte as if every changed field had been written
// at its own position: untouched records are re-encoded from their loaded
// bytes, and new records follow the last whole record.
struct IndexEdits {
    std::uint32_t firstChanged = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t lastChanged = 0;
    std::vector<PackIndexRecord> appended;

    void MarkChanged(std::uint32_t slot)
    {
        firstChanged = std::min(firstChanged, slot);
        lastChanged = std::max(lastChanged, slot);
    }
    bool AnyChanged() const { return firstChanged <= lastChanged; }
};

bool WriteRecords(int fd, std::uint32_t firstSlot, const PackIndexRecord* records, std::size_t count)
{
    constexpr std::size_t kBatch = 4096;
    std::vector<unsigned char> buffer(std::min(count, kBatch) * kPackRecordSize);
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, kBatch);
        for (std::size_t i = 0; i < n; ++i) EncodeRecord(records[done + i], buffer.data() + i * kPackRecordSize);
        const std::uint64_t position = PackIndex::FieldPosition(static_cast<std::uint32_t>(firstSlot + done), kDataOffset);
        if (!os::WriteAt(fd, position, buffer.data(), n * kPackRecordSize)) return false;
        done += n;
    }
    return true;
}

bool WriteIndexEdits(int fd, const PackIndex& index, const IndexEdits& edits)
{
    if (edits.AnyChanged() &&
        !WriteRecords(fd, edits.firstChanged, index.records.data() + edits.firstChanged,
                      std::size_t{edits.lastChanged} - edits.firstChanged + 1)) {
        return false;
    }
    return WriteRecords(fd, index.count, edits.appended.data(), edits.appended.size());
}

PackIndexRecord FromPatch(const PackIndexRecord& patch, std::uint32_t dataOffset)
{
    PackIndexRecord r = patch;
    r.dataOffset = dataOffset;
    return r;
}

// Plans the merge of patch into installed: every entry's destination in
// the installed data file (ending at dataEnd) and the index changes. False
// when a patch entry lies outside the package data file or the installed
// data file would outgrow 32-bit offsets; nothing has been written then.
bool PlanMerge(const PatchIndex& patch, std::uint64_t packageSize, std::uint64_t dataEnd, PackIndex& installed,
               std::vector<CopyStep>& steps, IndexEdits& edits)
{
    steps.reserve(patch.records.size());
    for (const PatchIndexRecord& p : patch.records) {
        const PackIndexRecord& e = p.entry;
        if (std::uint64_t{e.dataOffset} + e.dataSize > packageSize) return false;
        std::uint64_t to = 0;
        if (p.targetSlot < installed.count) {
            // The slot's current record, so that a slot named twice ends
            // with the later entry and an index that matches the data.
            PackIndexRecord& t = installed.records[p.targetSlot];
            if (e.dataSize > t.dataSize || t.dataOffset == kNotPresent) {
                to = dataEnd;
                dataEnd += e.dataSize;
            } else {
                // An index pointing past the end of the data file makes the
                // file grow here; later entries are appended after that.
                to = t.dataOffset;
                dataEnd = std::max(dataEnd, to + e.dataSize);
            }
            t = FromPatch(e, static_cast<std::uint32_t>(to));
            edits.MarkChanged(p.targetSlot);
        } else {
            to = dataEnd;
            dataEnd += e.dataSize;
            edits.appended.push_back(FromPatch(e, static_cast<std::uint32_t>(to)));
        }
        if (dataEnd >= kNotPresent) return false;
        if (e.dataSize > 0) steps.push_back(CopyStep{e.dataOffset, to, e.dataSize});
    }
    return true;
}

// Entries whose places in the installed file do not overlap can be written
// in any order with the same result. Then the appended ones go first, in
// patch order (their bytes follow each other), and the ones rewritten in
// place follow in file order, which the page cache and the file system
// handle several times faster than scattered writes.
void OrderForWriting(std::vector<CopyStep>& steps, std::uint64_t appendStart)
{
    std::vector<CopyStep> byPlace = steps;
    std::sort(byPlace.begin(), byPlace.end(), [](const CopyStep& a, const CopyStep& b) { return a.to < b.to; });
    for (std::size_t i = 1; i < byPlace.size(); ++i) {
        if (byPlace[i - 1].to + byPlace[i - 1].size > byPlace[i].to) return;
    }
    const auto inPlace = std::stable_partition(steps.begin(), steps.end(),
                                               [&](const CopyStep& step) { return step.to >= appendStart; });
    std::sort(inPlace, steps.end(), [](const CopyStep& a, const CopyStep& b) { return a.to < b.to; });
}

// An installed pack file opened below the program directory, never through
// a link in its own name.
struct OpenPackFile {
    std::string relative;
    os::UniqueFd fd;
    struct stat st {};

    bool Open(const install::InstallDir& dir, const std::string& name)
    {
        relative = name;
        std::string leaf;
        const os::UniqueFd parent = dir.Root().OpenParent(name, leaf);
        fd = os::UniqueFd(parent ? ::openat(parent.Get(), leaf.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC) : -1);
        return fd && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode);
    }
};

install::FileUndo UndoOf(const OpenPackFile& file)
{
    install::FileUndo undo;
    undo.relative = file.relative;
    undo.device = file.st.st_dev;
    undo.inode = file.st.st_ino;
    undo.size = static_cast<std::uint64_t>(file.st.st_size);
    return undo;
}

// Keeps the original bytes from..to (cut at the original end) for the undo.
bool SaveRegion(const OpenPackFile& file, std::uint64_t from, std::uint64_t to, install::FileUndo& undo)
{
    to = std::min<std::uint64_t>(to, static_cast<std::uint64_t>(file.st.st_size));
    if (from >= to) return true;
    install::FileUndo::Region& region = undo.regions.emplace_back();
    region.offset = from;
    region.bytes.resize(static_cast<std::size_t>(to - from));
    return os::ReadAt(file.fd.Get(), from, region.bytes.data(), to - from) == static_cast<std::int64_t>(to - from);
}

// The first index byte the edits change, or the end when none.
std::uint64_t FirstEditedByte(const PackIndex& index, const IndexEdits& edits, std::uint64_t end)
{
    std::uint64_t first = end;
    if (edits.AnyChanged()) first = PackIndex::FieldPosition(edits.firstChanged, kDataOffset);
    if (!edits.appended.empty()) first = std::min(first, PackIndex::FieldPosition(index.count, kDataOffset));
    return first;
}

// Records what undoes the index edits: the records they rewrite, the
// bytes the appended records cover (a trailing partial record), the length.
bool RecordIndexUndo(install::InstallJournal& journal, const OpenPackFile& file, const PackIndex& index,
                     const IndexEdits& edits)
{
    install::FileUndo undo = UndoOf(file);
    if (edits.AnyChanged() &&
        !SaveRegion(file, PackIndex::FieldPosition(edits.firstChanged, kDataOffset),
                    PackIndex::FieldPosition(edits.lastChanged + 1, kDataOffset), undo)) {
        return false;
    }
    if (!edits.appended.empty() &&
        !SaveRegion(file, PackIndex::FieldPosition(index.count, kDataOffset), undo.size, undo)) {
        return false;
    }
    return journal.Undo(undo);
}

// Records the state a change left the file in (see install::FileDone).
bool RecordDone(install::InstallJournal& journal, const OpenPackFile& file, std::uint64_t checkFrom)
{
    struct stat st {};
    install::FileDone done;
    done.relative = file.relative;
    if (::fstat(file.fd.Get(), &st) != 0) return false;
    done.inode = st.st_ino;
    done.size = static_cast<std::uint64_t>(st.st_size);
    done.checkFrom = std::min(checkFrom, done.size);
    return install::ChecksumRange(file.fd.Get(), done.checkFrom, done.size, done.checksum) && journal.Done(done);
}

bool WriteIndex(install::InstallDir& dir, const OpenPackFile& index, const PackIndex& loaded, const IndexEdits& edits)
{
    install::InstallJournal* journal = dir.Journal();
    if (journal && (!RecordIndexUndo(*journal, index, loaded, edits) || !journal->Sync())) return false;
    if (!WriteIndexEdits(index.fd.Get(), loaded, edits)) return false;
    const std::uint64_t end = static_cast<std::uint64_t>(index.st.st_size);
    return !journal || RecordDone(*journal, index, FirstEditedByte(loaded, edits, end));
}

bool ApplyPatch(install::InstallDir& dir, const wxString& packageDataPath, const OpenPackFile& data,
                const OpenPackFile& index, const PatchIndex& patch, PackIndex& installed,
                const wxString& installedIndexPath, const wxString& packageIndexPath, InstallLog* log)
{
    const os::UniqueFd packageData(::open(install::FsPath(packageDataPath).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat packageSt {};
    if (!packageData || ::fstat(packageData.Get(), &packageSt) != 0) return false;
    const std::uint64_t packageSize = static_cast<std::uint64_t>(packageSt.st_size);
    const std::uint64_t dataEnd = static_cast<std::uint64_t>(data.st.st_size);

    std::vector<CopyStep> steps;
    IndexEdits edits;
    if (!PlanMerge(patch, packageSize, dataEnd, installed, steps, edits)) {
        if (log) {
            log->Error(LOCATED_TEXT("%s(%d): %s file or %s file load error ,may be the file format wrong! ",
                                    installedIndexPath, packageIndexPath));
        }
        return false;
    }
    // Entries rewritten in place are written again, byte for byte, when
    // the package is installed again; the data file's undo is its length.
    install::InstallJournal* journal = dir.Journal();
    if (journal && (!journal->Undo(UndoOf(data)) || !RecordIndexUndo(*journal, index, installed, edits) ||
                    !journal->Sync())) {
        return false;
    }
    OrderForWriting(steps, dataEnd);
    EntryCopier copier(packageData.Get(), packageSize, data.fd.Get());
    for (const CopyStep& step : steps) {
        if (!copier.Copy(step.from, step.to, step.size)) return false;
    }
    if (!copier.Finish()) return false;
    if (journal) os::StartWriteback(data.fd.Get());
    // Data first: an interruption leaves the index on the old entries.
    if (!WriteIndexEdits(index.fd.Get(), installed, edits)) return false;
    const std::uint64_t indexEnd = static_cast<std::uint64_t>(index.st.st_size);
    // The data file is known by its length: a checksum of what was
    // appended would read it all back.
    return !journal || (RecordDone(*journal, data, std::numeric_limits<std::uint64_t>::max()) &&
                        RecordDone(*journal, index, FirstEditedByte(installed, edits, indexEnd)));
}

// The pack is not installed yet: the package's data and index are copied.
bool InstallNewPack(install::InstallDir& dir, const wxString& packageDataPath, const wxString& packageIndexPath,
                    const std::string& dataRelative, const std::string& indexRelative)
{
    if (install::InstallJournal* journal = dir.Journal()) {
        OpenPackFile oldIndex;
        bool recorded = journal->FileCreated(dataRelative);
        if (oldIndex.Open(dir, indexRelative)) {
            install::FileUndo undo = UndoOf(oldIndex);
            recorded = recorded && SaveRegion(oldIndex, 0, undo.size, undo) && journal->Undo(undo) && journal->Sync();
        } else {
            recorded = recorded && journal->FileCreated(indexRelative);
        }
        if (!recorded) return false;
    }
    return install::ReplaceWithCopy(dir, packageDataPath, dataRelative, install::Replace::kInPlaceAllowed) &&
           install::ReplaceWithCopy(dir, packageIndexPath, indexRelative, install::Replace::kInPlaceAllowed);
}

// The relative name cut at its last ".", which must lie in its last
// component; empty when there is none.
std::string DataName(const std::string& indexRelative)
{
    const std::size_t dot = indexRelative.rfind('.');
    if (dot == std::string::npos || indexRelative.find('/', dot) != std::string::npos) return {};
    return indexRelative.substr(0, dot);
}

install::InstallDir ParentAsDir(const wxString& path, std::string& relative)
{
    install::InstallDir dir;
    const int slash = path.Find('/', true);
    dir.Open(slash == wxNOT_FOUND ? wxString(wxS("./")) : path.Left(static_cast<std::size_t>(slash) + 1));
    relative = install::RelativeName(slash == wxNOT_FOUND ? path : path.Mid(static_cast<std::size_t>(slash) + 1));
    return dir;
}

}  // namespace

bool MergeDataFiles(install::InstallDir& dir, const wxString& packageIndexPath, const std::string& indexRelative,
                    InstallLog* log)
{
    const int packageDot = packageIndexPath.Find('.', true);
    const std::string dataRelative = DataName(indexRelative);
    if (packageDot == wxNOT_FOUND || dataRelative.empty()) return false;
    const wxString packageDataPath = packageIndexPath.Left(static_cast<std::size_t>(packageDot));
    const wxString installedIndexPath = dir.FullPath(indexRelative);

    struct stat st {};
    if (!dir.Root().StatEntry(dataRelative, st)) {
        if (InstallNewPack(dir, packageDataPath, packageIndexPath, dataRelative, indexRelative)) return true;
        if (log) {
            log->Error(LOCATED_TEXT("%s(%d):  in pathList.xml %s may be config error! or %s file not exsited ",
                                    packageDataPath, packageIndexPath));
        }
        return false;
    }
    if (!wxFileExists(packageIndexPath)) {
        if (log) log->Error(LOCATED_TEXT("%s(%d):   %s file not exsited ", packageIndexPath));
        return false;
    }
    if (!dir.Root().StatEntry(indexRelative, st)) {
        if (log) log->Error(LOCATED_TEXT("%s(%d): %s file not exsited ", installedIndexPath));
        return false;
    }

    OpenPackFile data, index;
    PackIndex installed;
    PatchIndex patch;
    if (!data.Open(dir, dataRelative) || !index.Open(dir, indexRelative) || !LoadPackIndex(index.fd.Get(), installed) ||
        !LoadPatchIndex(packageDataPath + wxS(".i"), patch)) {
        if (log) {
            log->Error(LOCATED_TEXT("%s(%d): %s file or %s file load error ,may be the file format wrong! ",
                                    installedIndexPath, packageIndexPath));
        }
        return false;
    }
    installed.path = installedIndexPath;
    return ApplyPatch(dir, packageDataPath, data, index, patch, installed, installedIndexPath, packageIndexPath, log);
}

bool MergeDataFiles(const wxString& packageIndexPath, const wxString& installedIndexPath, InstallLog* log)
{
    std::string relative;
    install::InstallDir dir = ParentAsDir(installedIndexPath, relative);
    return MergeDataFiles(dir, packageIndexPath, relative, log);
}

bool PatchIndexFile(install::InstallDir& dir, const wxString& packageIndexPath, const std::string& indexRelative)
{
    struct stat st {};
    OpenPackFile index;
    PackIndex installed;
    IndexEdits edits;
    if (!dir.Root().StatEntry(indexRelative, st)) {
        if (dir.Journal() && !dir.Journal()->FileCreated(indexRelative)) return false;
        if (!install::ReplaceWithCopy(dir, packageIndexPath, indexRelative, install::Replace::kInPlaceAllowed) ||
            !index.Open(dir, indexRelative)) {
            return false;
        }
        // A copy that cannot be loaded keeps its bytes.
        if (!LoadPackIndex(index.fd.Get(), installed) || installed.count == 0) return true;
        for (PackIndexRecord& record : installed.records) record.dataOffset = kNotPresent;
        edits.MarkChanged(0);
        edits.MarkChanged(installed.count - 1);
        // Created by this installation: undone by removing it.
        return WriteIndexEdits(index.fd.Get(), installed, edits);
    }
    if (!wxFileExists(packageIndexPath)) return false;
    PatchIndex patch;
    if (!LoadPatchIndex(packageIndexPath, patch) || !index.Open(dir, indexRelative) ||
        !LoadPackIndex(index.fd.Get(), installed)) {
        return false;
    }
    for (const PatchIndexRecord& p : patch.records) {
        const PackIndexRecord marked = FromPatch(p.entry, kNotPresent);
        if (p.targetSlot < installed.count) {
            installed.records[p.targetSlot] = marked;
            edits.MarkChanged(p.targetSlot);
        } else {
            edits.appended.push_back(marked);
        }
    }
    return WriteIndex(dir, index, installed, edits);
}

bool PatchIndexFile(const wxString& packageIndexPath, const wxString& installedIndexPath)
{
    std::string relative;
    install::InstallDir dir = ParentAsDir(installedIndexPath, relative);
    return PatchIndexFile(dir, packageIndexPath, relative);
}

}  // namespace pack
