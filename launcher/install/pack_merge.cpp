#include "launcher/install/pack_merge.h"

#include "launcher/runlog.h"
#include "launcher/install/entry_copier.h"
#include "launcher/install/file_copy.h"
#include "launcher/install/fs_path.h"
#include "launcher/install/pack_index.h"
#include "platform/os/file_range.h"
#include "platform/os/file_sync.h"

#include <wx/filefn.h>

#include <algorithm>
#include <limits>
#include <zlib.h>

namespace pack {
namespace {

// One entry's bytes to move from the package data file into the installed
// one.
struct CopyStep {
    std::uint64_t from;
    std::uint64_t to;
    std::uint64_t size;
};

// Changes to an installed index, applied in memory and written in one pass.
// The file ends up byte for byte as if every changed field had been written
// at its own position: untouched records are re-encoded from their loaded
// bytes, and new records follow the last whole record. The records as
// loaded are kept for the undo.
struct IndexEdits {
    std::uint32_t firstChanged = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t lastChanged = 0;
    std::vector<PackIndexRecord> appended;
    std::vector<std::pair<std::uint32_t, PackIndexRecord>> originals;
    std::vector<bool> seen;

    void MarkChanged(std::uint32_t slot, const PackIndexRecord& original)
    {
        if (seen.size() <= slot) seen.resize(std::size_t{slot} + 1);
        if (!seen[slot]) originals.emplace_back(slot, original);
        seen[slot] = true;
        firstChanged = std::min(firstChanged, slot);
        lastChanged = std::max(lastChanged, slot);
    }
    bool AnyChanged() const { return firstChanged <= lastChanged; }
};

// Writes count records from firstSlot on; checksum accumulates the CRC-32
// of the bytes written.
bool WriteRecords(const os::FileHandle& fd, std::uint32_t firstSlot, const PackIndexRecord* records, std::size_t count,
                  std::uint32_t* checksum = nullptr)
{
    // Batches keep the encoding small on a host that needs one.
    constexpr std::size_t kBatch = std::size_t{1} << 16;
    std::vector<unsigned char> scratch;
    uLong crc = checksum ? *checksum : 0;
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, kBatch);
        const unsigned char* bytes = StoredBytes(records + done, n, scratch);
        const std::uint64_t position = PackIndex::FieldPosition(static_cast<std::uint32_t>(firstSlot + done), kDataOffset);
        if (!os::WriteAt(fd, position, bytes, n * kPackRecordSize)) return false;
        if (checksum) crc = crc32_z(crc, bytes, n * kPackRecordSize);
        done += n;
    }
    if (checksum) *checksum = static_cast<std::uint32_t>(crc);
    return true;
}

// Writes the edits; rewritten receives the CRC-32 of the rewritten records
// (those from the first to the last changed one).
bool WriteIndexEdits(const os::FileHandle& fd, const PackIndex& index, const IndexEdits& edits, std::uint32_t* rewritten = nullptr)
{
    if (rewritten) *rewritten = 0;
    if (edits.AnyChanged() &&
        !WriteRecords(fd, edits.firstChanged, index.records.data() + edits.firstChanged,
                      std::size_t{edits.lastChanged} - edits.firstChanged + 1, rewritten)) {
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
    edits.originals.reserve(std::min<std::size_t>(patch.records.size(), installed.count));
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
            edits.MarkChanged(p.targetSlot, t);
            t = FromPatch(e, static_cast<std::uint32_t>(to));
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
// patch order (their places follow each other, so they are gathered), and
// the ones rewritten in place follow in the order of their places, which
// the page cache and the file system handle far faster than scattered
// writes. Returns where the ones rewritten in place begin; steps.size()
// when places overlap and the patch order is kept.
std::size_t OrderForWriting(std::vector<CopyStep>& steps, std::uint64_t appendStart)
{
    std::vector<CopyStep> ordered;
    ordered.reserve(steps.size());
    for (const CopyStep& step : steps) {
        if (step.to >= appendStart) ordered.push_back(step);
    }
    const std::size_t inPlace = ordered.size();
    for (const CopyStep& step : steps) {
        if (step.to < appendStart) ordered.push_back(step);
    }
    const auto appended = ordered.begin();
    const auto rewritten = ordered.begin() + static_cast<std::ptrdiff_t>(inPlace);
    std::sort(rewritten, ordered.end(), [](const CopyStep& a, const CopyStep& b) { return a.to < b.to; });
    // Each part is in the order of its places (appended ones follow each
    // other unless an index pointed past the end of the data file), and the
    // last one in place ends before the first appended one (unless its
    // index claimed more than the file held).
    const auto overlapping = [](const CopyStep& a, const CopyStep& b) { return a.to + a.size > b.to; };
    if (std::adjacent_find(appended, rewritten, overlapping) != rewritten ||
        std::adjacent_find(rewritten, ordered.end(), overlapping) != ordered.end() ||
        (appended != rewritten && rewritten != ordered.end() && overlapping(ordered.back(), ordered.front()))) {
        return steps.size();
    }
    steps = std::move(ordered);
    return inPlace;
}

// An installed pack file opened below the program directory, never through
// a link in its own name.
struct OpenPackFile {
    std::string relative;
    os::FileHandle fd;
    os::EntryStatus st;

    bool Open(const install::InstallDir& dir, const std::string& name)
    {
        relative = name;
        fd = dir.Root().OpenFile(name, os::FileAccess::kReadWrite);
        return fd && os::StatusOf(fd, st) && st.IsFile();
    }
};

install::FileUndo UndoOf(const OpenPackFile& file)
{
    install::FileUndo undo;
    undo.relative = file.relative;
    undo.device = file.st.identity.volume;
    undo.inode = file.st.identity.file;
    undo.size = file.st.size;
    return undo;
}

// Keeps the original bytes from..to (cut at the original end) for the undo.
bool SaveRegion(const OpenPackFile& file, std::uint64_t from, std::uint64_t to, install::FileUndo& undo)
{
    to = std::min<std::uint64_t>(to, file.st.size);
    if (from >= to) return true;
    install::FileUndo::Region& region = undo.regions.emplace_back();
    region.offset = from;
    region.bytes.resize(static_cast<std::size_t>(to - from));
    return os::ReadAt(file.fd, from, region.bytes.data(), to - from) == static_cast<std::int64_t>(to - from);
}

// Records what undoes the index edits: the records they rewrite (as
// loaded; a run of neighbouring slots is one region), the bytes the
// appended records cover (a trailing partial record), the length.
bool RecordIndexUndo(install::InstallJournal& journal, const OpenPackFile& file, const PackIndex& index,
                     const IndexEdits& edits)
{
    install::FileUndo whole = UndoOf(file);
    install::FileUndoEncoder undo(whole);
    std::vector<unsigned char> scratch;
    for (const auto& [slot, record] : edits.originals) {
        undo.Add(PackIndex::FieldPosition(slot, kDataOffset), StoredBytes(&record, 1, scratch), kPackRecordSize);
    }
    if (!edits.appended.empty()) {
        if (!SaveRegion(file, PackIndex::FieldPosition(index.count, kDataOffset), whole.size, whole)) return false;
        for (const install::FileUndo::Region& region : whole.regions) {
            undo.Add(region.offset, region.bytes.data(), region.bytes.size());
        }
    }
    return journal.Undo(undo);
}

// Records the state a change left the file in (see install::FileDone): its
// length, and the checksum of the bytes from..to it rewrote.
bool RecordDone(install::InstallJournal& journal, const OpenPackFile& file, std::uint64_t from, std::uint64_t to,
                std::uint32_t checksum)
{
    os::EntryStatus st;
    if (!os::StatusOf(file.fd, st)) return false;
    install::FileDone done;
    done.relative = file.relative;
    done.inode = st.identity.file;
    done.size = st.size;
    done.checkFrom = from;
    done.checkTo = to;
    done.checksum = checksum;
    return journal.Done(done);
}

bool RecordIndexDone(install::InstallJournal& journal, const OpenPackFile& index, const IndexEdits& edits,
                     std::uint32_t checksum)
{
    if (!edits.AnyChanged()) return RecordDone(journal, index, 0, 0, 0);
    return RecordDone(journal, index, PackIndex::FieldPosition(edits.firstChanged, kDataOffset),
                      PackIndex::FieldPosition(edits.lastChanged + 1, kDataOffset), checksum);
}

bool WriteIndex(install::InstallDir& dir, const OpenPackFile& index, const PackIndex& loaded, const IndexEdits& edits)
{
    install::InstallJournal* journal = dir.Journal();
    if (journal && (!RecordIndexUndo(*journal, index, loaded, edits) || !journal->Sync())) return false;
    std::uint32_t checksum = 0;
    if (!WriteIndexEdits(index.fd, loaded, edits, &checksum)) return false;
    if (journal) os::StartWriteback(index.fd);
    return !journal || RecordIndexDone(*journal, index, edits, checksum);
}

// After the load error record: a package index whose length fits whole
// index records (20 bytes) and not patch records (24 bytes) is a whole
// index where the merge needs a patch.
void WarnOfWholeIndex(InstallLog* log, const wxString& packageIndexPath)
{
    os::EntryStatus st;
    if (!log || !os::PathStatus(install::FsPath(packageIndexPath).native(), st, true) || st.size < kHeaderSize) return;
    const std::uint64_t records = st.size - kHeaderSize;
    if (records % kPackRecordSize != 0 || records % kPatchRecordSize == 0) return;
    log->Warning(LOCATED_TEXT("%s(%d): %s holds whole index records, not a patch: a package made from an empty tree "
                              "(a full package) was installed over an installation, or a \".tre\" package was named "
                              "\".upd\"",
                              packageIndexPath));
}

bool ApplyPatch(install::InstallDir& dir, const wxString& packageDataPath, const OpenPackFile& data,
                const OpenPackFile& index, const PatchIndex& patch, PackIndex& installed,
                const wxString& installedIndexPath, const wxString& packageIndexPath, InstallLog* log)
{
    const os::FileHandle packageData = os::OpenFileForReading(install::FsPath(packageDataPath).native());
    os::EntryStatus packageSt;
    if (!packageData || !os::StatusOf(packageData, packageSt)) return false;
    const std::uint64_t packageSize = packageSt.size;
    const std::uint64_t dataEnd = data.st.size;

    std::vector<CopyStep> steps;
    IndexEdits edits;
    if (!PlanMerge(patch, packageSize, dataEnd, installed, steps, edits)) {
        if (log) {
            log->Error(LOCATED_TEXT("%s(%d): %s file or %s file load error ,may be the file format wrong! ",
                                    installedIndexPath, packageIndexPath));
        }
        WarnOfWholeIndex(log, packageIndexPath);
        return false;
    }
    // Entries rewritten in place are written again, byte for byte, when
    // the package is installed again; the data file's undo is its length.
    install::InstallJournal* journal = dir.Journal();
    const bool rewritesInPlace =
        std::any_of(steps.begin(), steps.end(), [&](const CopyStep& step) { return step.to < dataEnd; });
    if (journal && (!journal->Undo(UndoOf(data)) || !RecordIndexUndo(*journal, index, installed, edits) ||
                    !journal->Sync() || (rewritesInPlace && !journal->BeforeUnrevertedWrite()))) {
        return false;
    }
    const std::size_t inPlace = OrderForWriting(steps, dataEnd);
    EntryCopier copier(packageData, packageSize, data.fd);
    for (std::size_t i = 0; i < steps.size();) {
        // Entries that follow each other in both files move as one.
        CopyStep stretch = steps[i];
        for (++i; i < steps.size() && i != inPlace && steps[i].from == stretch.from + stretch.size &&
                  steps[i].to == stretch.to + stretch.size;
             ++i) {
            stretch.size += steps[i].size;
        }
        if (!(i <= inPlace ? copier.Copy(stretch.from, stretch.to, stretch.size)
                           : copier.CopyDirect(stretch.from, stretch.to, stretch.size))) {
            return false;
        }
    }
    if (!copier.Finish()) return false;
    // The installation flushes everything at its end; writing starts now
    // (on Windows, which flushes no whole file system, it is flushed here).
    if (journal) os::StartWriteback(data.fd);
    // Data first: an interruption leaves the index on the old entries.
    std::uint32_t checksum = 0;
    if (!WriteIndexEdits(index.fd, installed, edits, &checksum)) return false;
    // The data file is known by its length: a checksum of what was
    // appended would read it all back.
    return !journal || (RecordDone(*journal, data, 0, 0, 0) && RecordIndexDone(*journal, index, edits, checksum));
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
    const std::size_t slash = install::LastSeparator(path);
    dir.Open(slash == wxString::npos ? wxString(wxS("./")) : path.Left(slash + 1));
    relative = install::RelativeName(slash == wxString::npos ? path : path.Mid(slash + 1));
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

    os::EntryStatus st;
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
    if (!data.Open(dir, dataRelative) || !index.Open(dir, indexRelative) || !LoadPackIndex(index.fd, installed) ||
        !LoadPatchIndex(packageDataPath + wxS(".i"), patch)) {
        if (log) {
            log->Error(LOCATED_TEXT("%s(%d): %s file or %s file load error ,may be the file format wrong! ",
                                    installedIndexPath, packageIndexPath));
        }
        WarnOfWholeIndex(log, packageIndexPath);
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
    os::EntryStatus st;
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
        if (!LoadPackIndex(index.fd, installed) || installed.count == 0) return true;
        for (PackIndexRecord& record : installed.records) record.dataOffset = kNotPresent;
        edits.firstChanged = 0;
        edits.lastChanged = installed.count - 1;
        // Created by this installation: undone by removing it.
        return WriteIndexEdits(index.fd, installed, edits);
    }
    if (!wxFileExists(packageIndexPath)) return false;
    PatchIndex patch;
    if (!LoadPatchIndex(packageIndexPath, patch) || !index.Open(dir, indexRelative) ||
        !LoadPackIndex(index.fd, installed)) {
        return false;
    }
    for (const PatchIndexRecord& p : patch.records) {
        const PackIndexRecord marked = FromPatch(p.entry, kNotPresent);
        if (p.targetSlot < installed.count) {
            edits.MarkChanged(p.targetSlot, installed.records[p.targetSlot]);
            installed.records[p.targetSlot] = marked;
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
