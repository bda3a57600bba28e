/*
 * Reads pack and patch index files into memory and converts records between their little-endian
 * stored bytes and the record structs. Loading opens the file, requires a complete header and
 * derives the record count from the file length. It then reads the records in batches of up to
 * 4096, decoding each with the same field offsets EncodeRecord writes. A patch record decodes as a
 * pack record followed by its target slot.
 */
#include "launcher/update/pack_index.h"

#include <wx/file.h>

#include <algorithm>

namespace pack {
namespace {

// Byte 0 is the least significant, so bytes 0x34 0x12 read as 0x1234.
std::uint16_t Get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t Get32(const unsigned char* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

void Put16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Opens the file, checks the header and yields the record count for the
// given record size; records are then read in batches by the caller.
bool OpenIndex(const wxString& path, std::uint32_t recordSize, wxFile& file, std::uint32_t& count)
{
    if (!wxFile::Exists(path) || !file.Open(path, wxFile::read)) return false;
    unsigned char header[kHeaderSize];
    if (file.Read(header, kHeaderSize) != static_cast<ssize_t>(kHeaderSize)) return false;
    const wxFileOffset length = file.Length();
    if (length < static_cast<wxFileOffset>(kHeaderSize)) return false;
    // Any trailing partial record is dropped. For example, a 186-byte file with 20-byte records
    // gives (186 − 136) / 20 = 2, and the last 10 bytes are ignored.
    count = static_cast<std::uint32_t>(static_cast<std::uint64_t>(length) - kHeaderSize) / recordSize;
    return true;
}

// Reads count records of recordSize bytes after the header, handing each
// one to decode; bytes missing at the end read as zero.
template <typename Decode>
void ReadRecords(wxFile& file, std::uint32_t count, std::uint32_t recordSize, Decode decode)
{
    constexpr std::uint32_t kBatch = 4096;
    // The buffer holds one batch at most. When count is 0, it is empty and the loop never runs.
    std::vector<unsigned char> buffer(std::size_t{std::min(count, kBatch)} * recordSize);
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(count - done, kBatch);
        const std::size_t bytes = std::size_t{n} * recordSize;
        // Zeroing before each read makes a short read at the end of the file leave zeros rather
        // than the previous batch's bytes. The byte count Read returns is not checked.
        std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(bytes), 0);
        file.Read(buffer.data(), bytes);
        for (std::uint32_t i = 0; i < n; ++i) decode(buffer.data() + std::size_t{i} * recordSize);
        done += n;
    }
}

}  // namespace

// Only the six 20-byte fields are written, at the offsets DecodeRecord reads.
void EncodeRecord(const PackIndexRecord& r, unsigned char out[kPackRecordSize])
{
    Put32(out + kDataOffset, r.dataOffset);
    Put32(out + kDataSize, r.dataSize);
    Put16(out + kAttrA, r.attrA);
    Put16(out + kAttrB, r.attrB);
    Put32(out + kAttrC, r.attrC);
    Put32(out + kAttrD, r.attrD);
}

PackIndexRecord DecodeRecord(const unsigned char* in)
{
    PackIndexRecord r;
    r.dataOffset = Get32(in + kDataOffset);
    r.dataSize = Get32(in + kDataSize);
    r.attrA = Get16(in + kAttrA);
    r.attrB = Get16(in + kAttrB);
    r.attrC = Get32(in + kAttrC);
    r.attrD = Get32(in + kAttrD);
    return r;
}

bool LoadPackIndex(const wxString& path, PackIndex& out)
{
    wxFile file;
    std::uint32_t count = 0;
    // On failure, out is left untouched, because it is cleared only after the file opens.
    if (!OpenIndex(path, kPackRecordSize, file, count)) return false;
    out.path = path;
    out.count = count;
    out.records.clear();
    out.records.reserve(count);
    ReadRecords(file, count, kPackRecordSize, [&](const unsigned char* p) { out.records.push_back(DecodeRecord(p)); });
    return true;
}

bool LoadPatchIndex(const wxString& path, PatchIndex& out)
{
    wxFile file;
    std::uint32_t count = 0;
    if (!OpenIndex(path, kPatchRecordSize, file, count)) return false;
    out.path = path;
    out.count = count;
    out.records.clear();
    out.records.reserve(count);
    // The first 20 bytes decode as an ordinary pack record, and bytes 20 to 23 hold the target
    // slot.
    ReadRecords(file, count, kPatchRecordSize, [&](const unsigned char* p) {
        out.records.push_back(PatchIndexRecord{DecodeRecord(p), Get32(p + kTargetSlot)});
    });
    return true;
}

}  // namespace pack
