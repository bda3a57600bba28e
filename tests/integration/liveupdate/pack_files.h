// Pack files built by the tests, with their own little-endian encoding
// (independent of the code under test): a data file and an index of a
// 136-byte header and 20-byte records. GameMerge plays a game update that
// grows a pack the way the launcher's merge does, so that the tests can
// make new trees a package is known to reach.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace testutil {

constexpr std::uint32_t kNotPresent = 0xFFFFFFFFu;

struct PackRecord {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::uint32_t c = 0;
    std::uint32_t d = 0;
};

struct Pack {
    std::string header = std::string(136, 'H');
    std::vector<PackRecord> records;
    std::string data;
};

inline void PutLE(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string RecordBytes(const PackRecord& r)
{
    std::string out;
    PutLE(out, r.offset, 4);
    PutLE(out, r.size, 4);
    PutLE(out, r.a, 2);
    PutLE(out, r.b, 2);
    PutLE(out, r.c, 4);
    PutLE(out, r.d, 4);
    return out;
}

inline std::string IndexBytes(const Pack& pack)
{
    std::string out = pack.header;
    for (const PackRecord& r : pack.records) out += RecordBytes(r);
    return out;
}

inline std::string RandomBytes(std::mt19937& rng, size_t size)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

inline PackRecord RandomAttributes(std::mt19937& rng, std::uint32_t offset, std::uint32_t size)
{
    return {offset, size, static_cast<std::uint16_t>(rng()), static_cast<std::uint16_t>(rng()),
            static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(rng())};
}

// Entries back to back, sizes up to maxEntry (some empty).
inline Pack RandomPack(std::mt19937& rng, int entries, std::uint32_t maxEntry)
{
    Pack pack;
    pack.header = RandomBytes(rng, 136);
    for (int i = 0; i < entries; ++i) {
        const std::uint32_t size = static_cast<std::uint32_t>(rng() % (maxEntry + 1));
        pack.records.push_back(RandomAttributes(rng, static_cast<std::uint32_t>(pack.data.size()), size));
        pack.data += RandomBytes(rng, size);
    }
    return pack;
}

// One entry's new content in a game update.
struct EntryChange {
    std::uint32_t slot;  // >= the record count: a new entry
    std::string bytes;
    PackRecord attributes;  // a, b, c, d
};

// The pack after a game update written the way the launcher merges: an
// entry that does not grow is rewritten in place, a grown one and a new one
// go after the end of the data file, in order.
inline Pack GameMerge(Pack pack, const std::vector<EntryChange>& changes)
{
    const size_t count = pack.records.size();
    for (const EntryChange& change : changes) {
        const auto size = static_cast<std::uint32_t>(change.bytes.size());
        PackRecord r = change.attributes;
        r.size = size;
        if (change.slot < count && size <= pack.records[change.slot].size &&
            pack.records[change.slot].offset != kNotPresent) {
            r.offset = pack.records[change.slot].offset;
            pack.data.replace(r.offset, size, change.bytes);
            pack.records[change.slot] = r;
        } else {
            r.offset = static_cast<std::uint32_t>(pack.data.size());
            pack.data += change.bytes;
            if (change.slot < count) {
                pack.records[change.slot] = r;
            } else {
                pack.records.push_back(r);
            }
        }
    }
    return pack;
}

}  // namespace testutil
