// Pack index files: a 136-byte opaque header followed by fixed-size
// little-endian records. The installed index ("login.dat.i" and the other
// ".i" files) holds 20-byte PackIndexRecords; a patch index inside an
// update package holds 24-byte PatchIndexRecords (the same six fields and
// the installed slot they replace). The launcher and the operator's package
// builder both read and write the format through this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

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

    bool operator==(const PackIndexRecord&) const = default;
};

struct PatchIndexRecord {
    PackIndexRecord entry;
    std::uint32_t targetSlot = 0;
};

// On a little-endian host the records are laid out in memory as they are
// stored, so whole tables are read and written without converting them.
static_assert(sizeof(PackIndexRecord) == kPackRecordSize && std::is_trivially_copyable_v<PackIndexRecord>);
static_assert(sizeof(PatchIndexRecord) == kPatchRecordSize && offsetof(PatchIndexRecord, targetSlot) == kTargetSlot);

inline std::uint16_t Get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t Get32(const unsigned char* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

inline void Put16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void Put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Little-endian encoding of one 20-byte record, on any host.
inline void EncodeRecord(const PackIndexRecord& r, unsigned char out[kPackRecordSize])
{
    Put32(out + kDataOffset, r.dataOffset);
    Put32(out + kDataSize, r.dataSize);
    Put16(out + kAttrA, r.attrA);
    Put16(out + kAttrB, r.attrB);
    Put32(out + kAttrC, r.attrC);
    Put32(out + kAttrD, r.attrD);
}

inline PackIndexRecord DecodeRecord(const unsigned char* in)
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

// Little-endian encoding of one 24-byte patch record.
inline void EncodePatchRecord(const PatchIndexRecord& r, unsigned char out[kPatchRecordSize])
{
    EncodeRecord(r.entry, out);
    Put32(out + kTargetSlot, r.targetSlot);
}

}  // namespace pack
