/*
 * Builds the two kinds of index patch an update package carries, and proves by replaying the
 * install on the old pack that the result equals the new pack. BuildMergePatch decides for each
 * changed entry whether it is rewritten in place or appended at the data file's end, simulates
 * that placement, and refuses unless every entry lands where the new index has it, the merged
 * index equals the new one byte for byte, and every byte no write touches is unchanged.
 * BuildIndexPatch covers indexes whose data is not shipped: changed entries are marked not
 * present, and the result must again equal the new index. Records, WriteRecord and
 * AppendPatchRecord are the byte-level helpers both share.
 */
#include "pack_patch.h"

#include "launcher/install/pack_format.h"

#include "modules/liveupdate/file_path.h"
#include "platform/os/file_range.h"
#include "platform/os/directory.h"
#include "platform/os/entry_status.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace updatetool {
namespace {

using pack::kHeaderSize;
using pack::kNotPresent;
using pack::kPackRecordSize;
using Record = pack::PackIndexRecord;

// The whole records of an index (a trailing partial record is no record).
std::vector<Record> Records(const std::string& index)
{
    // Records follow the kHeaderSize-byte header, kPackRecordSize each; an index holding the
    // header plus 2.5 records yields 2.
    std::vector<Record> records;
    const auto* bytes = reinterpret_cast<const unsigned char*>(index.data());
    for (std::uint64_t at = kHeaderSize; at + kPackRecordSize <= index.size(); at += kPackRecordSize)
        records.push_back(pack::DecodeRecord(bytes + at));
    return records;
}

// Writes a record at its slot the way the launcher does: in place, or
// extending the file after its last whole record.
void WriteRecord(std::string& index, std::uint64_t slot, const Record& r)
{
    // Slot k sits at kHeaderSize + k * kPackRecordSize; writing past the end zero-fills up to the
    // end of the new record.
    const std::uint64_t at = kHeaderSize + kPackRecordSize * slot;
    if (index.size() < at + kPackRecordSize) index.resize(at + kPackRecordSize, '\0');
    pack::EncodeRecord(r, reinterpret_cast<unsigned char*>(index.data() + at));
}

void AppendPatchRecord(std::string& patch, const Record& r, std::uint32_t slot)
{
    // Patch records go back to back at the end of patch, each pairing a record with its slot
    // number.
    const std::uint64_t at = patch.size();
    patch.resize(at + pack::kPatchRecordSize);
    pack::EncodePatchRecord({r, slot}, reinterpret_cast<unsigned char*>(patch.data() + at));
}

std::string Describe(std::uint32_t slot) { return "entry " + std::to_string(slot); }

class DataFile {
public:
    bool Open(const std::string& path, std::string& why)
    {
        // The handle and the size from the same stat serve the ranged reads below; a failure
        // reports errno's text.
        fd_ = os::OpenFileForReading(liveupdate::FilePath(path).native());
        os::EntryStatus st;
        if (!fd_ || !os::StatusOf(fd_, st)) {
            why = "cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
        size_ = st.size;
        return true;
    }
    const os::FileHandle& fd() const { return fd_; }
    std::uint64_t size() const { return size_; }

private:
    os::FileHandle fd_;
    std::uint64_t size_ = 0;
};

// Ranges are read 1 MiB at a time, so large data files need not fit in memory.
constexpr std::uint64_t kChunk = 1 << 20;

// Compares a range of two files; a range past either end is unequal.
bool RangesEqual(const DataFile& a, std::uint64_t atA, const DataFile& b, std::uint64_t atB, std::uint64_t size,
                 bool& equal, std::string& why)
{
    // A range past either end is unequal without any read; the loop ends at the first differing
    // chunk because equal turns false.
    equal = atA + size <= a.size() && atB + size <= b.size();
    std::unique_ptr<char[]> bufA(new char[kChunk]), bufB(new char[kChunk]);
    for (std::uint64_t done = 0; equal && done < size; done += kChunk) {
        const std::uint64_t n = std::min(kChunk, size - done);
        // A short read is reported as a failure, apart from content that differs.
        if (os::ReadAt(a.fd(), atA + done, bufA.get(), n) != static_cast<std::int64_t>(n) ||
            os::ReadAt(b.fd(), atB + done, bufB.get(), n) != static_cast<std::int64_t>(n)) {
            why = "cannot read a pack data file";
            return false;
        }
        equal = std::memcmp(bufA.get(), bufB.get(), n) == 0;
    }
    return true;
}

bool AllZero(const DataFile& file, std::uint64_t at, std::uint64_t size, bool& zero, std::string& why)
{
    std::unique_ptr<char[]> buf(new char[kChunk]);
    zero = true;
    for (std::uint64_t done = 0; zero && done < size; done += kChunk) {
        const std::uint64_t n = std::min(kChunk, size - done);
        if (os::ReadAt(file.fd(), at + done, buf.get(), n) != static_cast<std::int64_t>(n)) {
            why = "cannot read a pack data file";
            return false;
        }
        zero = std::all_of(buf.get(), buf.get() + n, [](char c) { return c == 0; });
    }
    return true;
}

// appended says whether the merge moves the entry to the end of the data file.
struct PlannedEntry {
    std::uint32_t slot;
    Record entry;  // as in the new index
    bool appended;
};

// The bytes of the data file that no write of the merge touches must be the
// same in the new pack as in the old one (or zeros where the file grows
// over a gap).
bool UntouchedBytesMatch(const DataFile& oldData, const DataFile& newData, std::vector<FileRange> writes,
                         std::string& why)
{
    // writes holds the (offset, size) ranges the merge writes; sorted by offset so the gaps
    // between them can be walked upward from byte 0.
    std::sort(writes.begin(), writes.end(), [](const FileRange& x, const FileRange& y) { return x.offset < y.offset; });
    std::uint64_t at = 0;
    // checkGap checks bytes from at to end: the part inside the old file must equal the old bytes
    // at the same offset, the part beyond it must be zeros. E.g. old size 100 and a gap 80 to 120:
    // bytes 80 to 100 are compared, bytes 100 to 120 must be zero.
    auto checkGap = [&](std::uint64_t end) {
        while (at < end) {
            const bool inOld = at < oldData.size();
            const std::uint64_t stop = inOld ? std::min(end, oldData.size()) : end;
            bool same = false;
            if (inOld ? !RangesEqual(oldData, at, newData, at, stop - at, same, why)
                      : !AllZero(newData, at, stop - at, same, why))
                return false;
            if (!same) {
                why = "bytes " + std::to_string(at) + " to " + std::to_string(stop) +
                      " of the data file changed outside every changed entry";
                return false;
            }
            at = stop;
        }
        return true;
    };
    for (const FileRange& w : writes) {
        if (!checkGap(w.offset)) return false;
        // max keeps at from moving backward when writes overlap.
        at = std::max(at, w.offset + w.size);
    }
    // The last gap runs to the new data file's end.
    return checkGap(newData.size());
}

}  // namespace

bool BuildMergePatch(const std::string& oldDataPath, const std::string& oldIndex, const std::string& newDataPath,
                     const std::string& newIndex, PackPatch& patch, std::string& why)
{
    patch = PackPatch{};
    if (oldIndex.size() < kHeaderSize || newIndex.size() < kHeaderSize) {
        why = "an index is shorter than its 136-byte header";
        return false;
    }
    // The merge keeps the old header, so a changed header could not be reproduced.
    if (oldIndex.compare(0, kHeaderSize, newIndex, 0, kHeaderSize) != 0) {
        why = "the index header changed; the merge never rewrites it";
        return false;
    }
    DataFile oldData, newData;
    if (!oldData.Open(oldDataPath, why) || !newData.Open(newDataPath, why)) return false;
    const std::vector<Record> oldRecords = Records(oldIndex);
    const std::vector<Record> newRecords = Records(newIndex);
    // Slots are never removed, so the new index needs at least the old count.
    if (newRecords.size() < oldRecords.size()) {
        why = "the new index has fewer entries; the merge never removes one";
        return false;
    }

    // Which entries change, and whether the merge rewrites each in place or
    // appends it.
    std::vector<PlannedEntry> inPlace, appended;
    for (std::uint32_t slot = 0; slot < newRecords.size(); ++slot) {
        const Record& n = newRecords[slot];
        // An entry with data must lie inside the new data file; the offset is widened to 64 bits
        // so offset plus size cannot wrap.
        if (n.dataSize > 0 && (n.dataOffset == kNotPresent || std::uint64_t{n.dataOffset} + n.dataSize > newData.size())) {
            why = Describe(slot) + " of the new index lies outside its data file";
            return false;
        }
        if (slot < oldRecords.size()) {
            const Record& o = oldRecords[slot];
            // Records equal in every field may still hide changed data bytes, so those bytes are
            // compared as well.
            bool same = o == n;
            if (same && n.dataSize > 0 && n.dataOffset != kNotPresent &&
                !RangesEqual(oldData, o.dataOffset, newData, n.dataOffset, n.dataSize, same, why))
                return false;
            if (same) continue;
            // An entry that grows, or had no data before, cannot fit its old place and goes to the
            // end; any other change is rewritten where it was. Slots past the old count are always
            // appended.
            const bool grows = n.dataSize > o.dataSize || o.dataOffset == kNotPresent;
            (grows ? appended : inPlace).push_back({slot, n, grows});
        } else {
            appended.push_back({slot, n, true});
        }
    }
    // Appended entries follow each other in patch order: the order of their
    // places in the new data file.
    std::stable_sort(appended.begin(), appended.end(),
                     [](const PlannedEntry& x, const PlannedEntry& y) { return x.entry.dataOffset < y.entry.dataOffset; });
    // In-place entries come first, then appended ones, in the order the patch lists them.
    std::vector<PlannedEntry> order = inPlace;
    order.insert(order.end(), appended.begin(), appended.end());

    // The merge as the launcher does it, on the old pack.
    std::vector<Record> installed = oldRecords;
    const std::uint32_t count = static_cast<std::uint32_t>(oldRecords.size());
    std::vector<Record> added;
    // dataEnd tracks the data file's end as the merge proceeds; patchData is where the next
    // entry's bytes begin in the patch data.
    std::uint64_t dataEnd = oldData.size();
    std::uint64_t patchData = 0;
    std::vector<FileRange> writes;
    patch.index = newIndex.substr(0, kHeaderSize);
    for (const PlannedEntry& p : order) {
        std::uint64_t to = 0;
        if (p.slot < count) {
            const Record& t = installed[p.slot];
            // The same rule as above, on the installed record: e.g. an old entry at 500 of size 40
            // with new size 30 is written at 500; with new size 60 it goes to dataEnd, say 1000,
            // and dataEnd becomes 1060.
            if (p.entry.dataSize > t.dataSize || t.dataOffset == kNotPresent) {
                to = dataEnd;
                dataEnd += p.entry.dataSize;
            } else {
                to = t.dataOffset;
                dataEnd = std::max(dataEnd, to + p.entry.dataSize);
            }
        } else {
            to = dataEnd;
            dataEnd += p.entry.dataSize;
        }
        // kNotPresent marks an entry without data, so no offset may reach it.
        if (dataEnd >= kNotPresent || patchData + p.entry.dataSize >= kNotPresent) {
            why = "the pack would pass 4 GiB, beyond the index's 32-bit offsets";
            return false;
        }
        // The planned place must be where the new pack already has the entry, or installing would
        // not reproduce the new data file.
        if (p.entry.dataSize > 0 && to != p.entry.dataOffset) {
            why = Describe(p.slot) + " would land at byte " + std::to_string(to) + " of the data file, the new pack has it at " +
                  std::to_string(p.entry.dataOffset);
            return false;
        }
        Record placed = p.entry;
        placed.dataOffset = static_cast<std::uint32_t>(to);
        if (p.slot < count) {
            installed[p.slot] = placed;
        } else {
            added.push_back(placed);
        }
        if (p.entry.dataSize > 0) writes.push_back({to, p.entry.dataSize});
        // In the patch, the record's offset is where its bytes sit in the patch data; patch.data
        // says where to copy them from in the new data file.
        Record carried = p.entry;
        carried.dataOffset = static_cast<std::uint32_t>(patchData);
        AppendPatchRecord(patch.index, carried, p.slot);
        patch.data.push_back({p.entry.dataOffset, p.entry.dataSize});
        patchData += p.entry.dataSize;
    }
    // The appended new slots must come out in slot order with matching fields; offsets are left
    // out because they were checked above.
    if (added.size() + count != newRecords.size() ||
        !std::equal(added.begin(), added.end(), newRecords.begin() + count, [](const Record& x, const Record& y) {
            return x.dataSize == y.dataSize && x.attrA == y.attrA && x.attrB == y.attrB && x.attrC == y.attrC &&
                   x.attrD == y.attrD;
        })) {
        why = "new entries are not laid out in the order of their slots after the old end of the data file";
        return false;
    }

    // Only changed records are written, so bytes after the last record stay as in the old index
    // and must already match the new one.
    std::string merged = oldIndex;
    for (std::uint32_t slot = 0; slot < count; ++slot) {
        if (!(installed[slot] == oldRecords[slot])) WriteRecord(merged, slot, installed[slot]);
    }
    for (size_t k = 0; k < added.size(); ++k) WriteRecord(merged, count + k, added[k]);
    if (merged != newIndex) {
        why = "the merged index would differ from the new one (bytes after the last entry, or entries without data "
              "that changed)";
        return false;
    }
    // The merged data file is as long as its furthest write or the old size; e.g. old size 1000
    // and a write at 1000 of 60 bytes give 1060.
    std::uint64_t mergedSize = oldData.size();
    for (const FileRange& w : writes) mergedSize = std::max(mergedSize, w.offset + w.size);
    if (mergedSize != newData.size()) {
        why = "the merged data file would be " + std::to_string(mergedSize) + " bytes, the new one is " +
              std::to_string(newData.size()) + " (the merge never shortens it)";
        return false;
    }
    // Last, every byte outside the writes is compared.
    if (!UntouchedBytesMatch(oldData, newData, writes, why)) return false;
    patch.entries = order.size();
    return true;
}

bool BuildIndexPatch(const std::string* oldIndex, const std::string& newIndex, std::string& shipped, std::string& why)
{
    const std::string advice = "; a .tre package ships the index whole";
    // Without an old index the new one is shipped whole; it is accepted only if every entry's
    // offset is already kNotPresent, the state the launcher installs.
    if (!oldIndex) {
        // The launcher copies the file and marks every entry as not present.
        std::string marked = newIndex;
        const std::vector<Record> records = Records(newIndex);
        for (size_t slot = 0; slot < records.size(); ++slot) {
            Record r = records[slot];
            r.dataOffset = kNotPresent;
            WriteRecord(marked, slot, r);
        }
        if (marked != newIndex) {
            why = "the new index has entries with local data, but the launcher installs a new index with every entry "
                  "marked as not present" + advice;
            return false;
        }
        shipped = newIndex;
        return true;
    }
    if (oldIndex->size() < kHeaderSize || newIndex.size() < kHeaderSize) {
        why = "an index is shorter than its 136-byte header, so the launcher's index patch fails on it" + advice;
        return false;
    }
    const std::vector<Record> oldRecords = Records(*oldIndex);
    const std::vector<Record> newRecords = Records(newIndex);
    std::string patched = *oldIndex;
    // The shipped patch is the new header followed by a patch record for each changed or added
    // slot.
    shipped = newIndex.substr(0, kHeaderSize);
    for (std::uint32_t slot = 0; slot < newRecords.size(); ++slot) {
        if (slot < oldRecords.size() && oldRecords[slot] == newRecords[slot]) continue;
        // The simulated install marks the changed entry not present, while the shipped record
        // keeps the new offset.
        Record marked = newRecords[slot];
        marked.dataOffset = kNotPresent;
        WriteRecord(patched, slot, marked);
        AppendPatchRecord(shipped, newRecords[slot], slot);
    }
    // E.g. a changed entry whose new offset is not kNotPresent, or a changed header, makes the two
    // differ.
    if (patched != newIndex) {
        why = "the launcher's index patch would not give the new index (it keeps the header and every old entry, and "
              "marks the entries it changes as not present)" + advice;
        return false;
    }
    return true;
}

}  // namespace updatetool
