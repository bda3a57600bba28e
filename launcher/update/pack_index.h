// Pack index files: a 136-byte opaque header followed by fixed-size
// little-endian records. The installed index ("login.dat.i" and the other
// ".i" files) holds 20-byte PackIndexRecords; a patch index inside an
// update package holds 24-byte PatchIndexRecords (the same six fields and
// the installed slot they replace).
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace pack {

constexpr std::uint32_t kHeaderSize = 136;
constexpr std::uint32_t kPackRecordSize = 20;
constexpr std::uint32_t kPatchRecordSize = 24;
// dataOffset of an entry whose bytes are not in the local data file.
constexpr std::uint32_t kNotPresent = 0xFFFFFFFFu;

// Field offsets inside a record.
enum Field : std::uint32_t {
    kDataOffset = 0,
    kDataSize = 4,
    kAttrA = 8,
    kAttrB = 10,
    kAttrC = 12,
    kAttrD = 16,
    kTargetSlot = 20,
};

struct PackIndexRecord {
    std::uint32_t dataOffset = 0;
    std::uint32_t dataSize = 0;
    std::uint16_t attrA = 0;
    std::uint16_t attrB = 0;
    std::uint32_t attrC = 0;
    std::uint32_t attrD = 0;
};

struct PatchIndexRecord {
    PackIndexRecord entry;
    std::uint32_t targetSlot = 0;
};

// On a little-endian host the records are laid out in memory as they are
// stored, so whole tables are read and written without converting them.
static_assert(sizeof(PackIndexRecord) == kPackRecordSize && std::is_trivially_copyable_v<PackIndexRecord>);
static_assert(sizeof(PatchIndexRecord) == kPatchRecordSize && offsetof(PatchIndexRecord, targetSlot) == kTargetSlot);

struct PackIndex {
    wxString path;
    std::uint32_t count = 0;
    std::vector<PackIndexRecord> records;

    // Absolute file position of one field of a slot.
    static std::uint64_t FieldPosition(std::uint32_t slot, Field field)
    {
        return kHeaderSize + std::uint64_t{kPackRecordSize} * slot + field;
    }
};

struct PatchIndex {
    wxString path;
    std::uint32_t count = 0;
    std::vector<PatchIndexRecord> records;
};

// Both fail when the file cannot be opened or read, or is shorter than the
// header. A trailing partial record is ignored.
bool LoadPackIndex(const wxString& path, PackIndex& out);
// The same through an open file (out.path is left as it is).
bool LoadPackIndex(int fd, PackIndex& out);
bool LoadPatchIndex(const wxString& path, PatchIndex& out);

// Little-endian encoding of one 20-byte record, on any host.
void EncodeRecord(const PackIndexRecord& record, unsigned char out[kPackRecordSize]);
PackIndexRecord DecodeRecord(const unsigned char* in);
// The stored bytes of count records: the records themselves where the host
// is little-endian, else their encoding in scratch.
const unsigned char* StoredBytes(const PackIndexRecord* records, std::size_t count,
                                 std::vector<unsigned char>& scratch);

}  // namespace pack
