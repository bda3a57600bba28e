#include "launcher/update/pack_merge.h"

#include "launcher/runlog.h"
#include "launcher/update/entry_copier.h"
#include "launcher/update/file_copy.h"
#include "launcher/update/pack_index.h"
#include "platform/os/file_range.h"

#include <wx/file.h>
#include <wx/filefn.h>

#include <algorithm>
#include <limits>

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

bool WriteIndexEdits(const PackIndex& index, const IndexEdits& edits)
{
    wxFile file;
    if (!file.Open(index.path, wxFile::read_write)) return false;
    if (edits.AnyChanged() &&
        !WriteRecords(file.fd(), edits.firstChanged, index.records.data() + edits.firstChanged,
                      std::size_t{edits.lastChanged} - edits.firstChanged + 1)) {
        return false;
    }
    return WriteRecords(file.fd(), index.count, edits.appended.data(), edits.appended.size());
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

bool ApplyPatch(const wxString& packageDataPath, const wxString& installedDataPath, const PatchIndex& patch,
                PackIndex& installed, const wxString& installedIndexPath, const wxString& packageIndexPath,
                InstallLog* log)
{
    wxFile packageData;
    wxFile installedData;
    if (!packageData.Open(packageDataPath, wxFile::read) || !installedData.Open(installedDataPath, wxFile::read_write)) {
        return false;
    }
    const wxFileOffset packageSize = packageData.Length();
    const wxFileOffset dataEnd = installedData.Length();
    if (packageSize < 0 || dataEnd < 0) return false;

    std::vector<CopyStep> steps;
    IndexEdits edits;
    if (!PlanMerge(patch, static_cast<std::uint64_t>(packageSize), static_cast<std::uint64_t>(dataEnd), installed,
                   steps, edits)) {
        if (log) {
            log->Error(LOCATED_TEXT("%s(%d): %s file or %s file load error ,may be the file format wrong! ",
                                    installedIndexPath, packageIndexPath));
        }
        return false;
    }
    OrderForWriting(steps, static_cast<std::uint64_t>(dataEnd));
    EntryCopier copier(packageData.fd(), static_cast<std::uint64_t>(packageSize), installedData.fd());
    for (const CopyStep& step : steps) {
        if (!copier.Copy(step.from, step.to, step.size)) return false;
    }
    if (!copier.Finish()) return false;
    // Data first: an interruption leaves the index on the old entries.
    return WriteIndexEdits(installed, edits);
}

}  // namespace

bool MergeDataFiles(const wxString& packageIndexPath, const wxString& installedIndexPath, InstallLog* log)
{
    const int packageDot = packageIndexPath.Find('.', true);
    const int installedDot = installedIndexPath.Find('.', true);
    if (packageDot == wxNOT_FOUND || installedDot == wxNOT_FOUND) return false;
    const wxString packageDataPath = packageIndexPath.Left(packageDot);
    const wxString installedDataPath = installedIndexPath.Left(installedDot);

    if (!wxFileExists(installedDataPath)) {
        if (install::ReplaceWithCopy(packageDataPath, installedDataPath) &&
            install::ReplaceWithCopy(packageIndexPath, installedIndexPath)) {
            return true;
        }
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
    if (!wxFileExists(installedIndexPath)) {
        if (log) log->Error(LOCATED_TEXT("%s(%d): %s file not exsited ", installedIndexPath));
        return false;
    }

    PackIndex installed;
    PatchIndex patch;
    if (!LoadPackIndex(installedDataPath + wxS(".i"), installed) || !LoadPatchIndex(packageDataPath + wxS(".i"), patch)) {
        if (log) {
            log->Error(LOCATED_TEXT("%s(%d): %s file or %s file load error ,may be the file format wrong! ",
                                    installedIndexPath, packageIndexPath));
        }
        return false;
    }
    return ApplyPatch(packageDataPath, installedDataPath, patch, installed, installedIndexPath, packageIndexPath, log);
}

bool PatchIndexFile(const wxString& packageIndexPath, const wxString& installedIndexPath)
{
    if (!wxFileExists(installedIndexPath)) {
        if (!install::ReplaceWithCopy(packageIndexPath, installedIndexPath)) return false;
        PackIndex copied;
        if (!LoadPackIndex(installedIndexPath, copied) || copied.count == 0) return true;
        IndexEdits edits;
        for (std::uint32_t slot = 0; slot < copied.count; ++slot) copied.records[slot].dataOffset = kNotPresent;
        edits.MarkChanged(0);
        edits.MarkChanged(copied.count - 1);
        return WriteIndexEdits(copied, edits);
    }
    if (!wxFileExists(packageIndexPath)) return false;
    PatchIndex patch;
    PackIndex installed;
    if (!LoadPatchIndex(packageIndexPath, patch) || !LoadPackIndex(installedIndexPath, installed)) return false;
    IndexEdits edits;
    for (const PatchIndexRecord& p : patch.records) {
        const PackIndexRecord marked = FromPatch(p.entry, kNotPresent);
        if (p.targetSlot < installed.count) {
            installed.records[p.targetSlot] = marked;
            edits.MarkChanged(p.targetSlot);
        } else {
            edits.appended.push_back(marked);
        }
    }
    return WriteIndexEdits(installed, edits);
}

}  // namespace pack
