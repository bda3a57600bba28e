/*
 * Builds the old and new game trees of the update benchmark from one fixed-seed generator, so
 * every call makes the same bytes. A Pack is filled and written into the old tree. It is then
 * changed through Replace and Add and written again into the new tree. The new tree also gets the
 * generated data files, spread over kDirectories directories.
 */
#include "bench_trees.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kDirectories = 30;

class Random {
public:
    // The seed is scrambled so that close seeds start apart. The state must not be zero, since
    // these shifts keep a zero state at zero.
    explicit Random(std::uint64_t seed) : x_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t Next()
    {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 7;
        x_ ^= x_ << 17;
        return x_;
    }
    std::string Bytes(std::size_t size)
    {
        std::string bytes(size, '\0');
        // Each Next gives 8 bytes, lowest first; size 10 takes two words and keeps two bytes of
        // the second.
        for (std::size_t at = 0; at < size; at += 8) {
            const std::uint64_t word = Next();
            for (std::size_t k = 0; k < 8 && at + k < size; ++k) bytes[at + k] = static_cast<char>(word >> (8 * k));
        }
        return bytes;
    }

private:
    std::uint64_t x_;
};

bool Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void Put(std::string& out, std::uint32_t value, int width)
{
    // Little-endian: value 0x1234 with width 2 appends 0x34 then 0x12.
    for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A pack as the merge lays it out: entries that do not grow are rewritten
// in place, grown and new ones are appended after the end of the data.
struct Pack {
    std::string data;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;  // offset, size

    void Add(const std::string& payload)
    {
        entries.emplace_back(static_cast<std::uint32_t>(data.size()), static_cast<std::uint32_t>(payload.size()));
        data += payload;
    }
    void Replace(std::size_t slot, const std::string& payload)
    {
        auto& [offset, size] = entries[slot];
        if (payload.size() > size) {
            offset = static_cast<std::uint32_t>(data.size());
            data += payload;
        } else {
            // A payload no longer than the old one overwrites it from its offset. The old entry's
            // tail bytes stay in data, but the new size ends before them.
            data.replace(offset, payload.size(), payload);
        }
        size = static_cast<std::uint32_t>(payload.size());
    }
    bool Write(const fs::path& tree) const
    {
        // The index is the 4-byte tag and 132 zero bytes, then 20 bytes per entry (4+4+2+2+4+4),
        // so 68 entries make 1496 bytes.
        std::string index = "PACK" + std::string(132, '\0');
        for (std::size_t slot = 0; slot < entries.size(); ++slot) {
            Put(index, entries[slot].first, 4);
            Put(index, entries[slot].second, 4);
            Put(index, static_cast<std::uint32_t>(slot), 2);
            Put(index, 1, 2);
            Put(index, 0x1000 + static_cast<std::uint32_t>(slot), 4);
            Put(index, 0, 4);
        }
        return bench::Write(tree / "login.dat", data) && bench::Write(tree / "login.dat.i", index);
    }
};

std::string Text(std::uint32_t i, std::size_t size)
{
    const std::string line = "entry " + std::to_string(i) + " = value, value, value;\n";
    std::string text;
    text.reserve(size);
    while (text.size() < size) text += line;
    text.resize(size);
    return text;
}

// Files cycle over the directories, so file 31 goes to data/d1.
std::string DataDirectory(std::uint32_t i) { return "data/d" + std::to_string(i % kDirectories); }

}  // namespace

bool MakeUpdateTrees(const fs::path& oldTree, const fs::path& newTree, std::uint32_t files, std::uint64_t totalBytes)
{
    Random random(20261214);
    Pack pack;
    // 64 entries of 150000 to 249999 bytes each.
    for (int i = 0; i < 64; ++i) pack.Add(random.Bytes(150000 + random.Next() % 100000));
    bool ok = pack.Write(oldTree);
    for (std::uint32_t d = 0; d < kDirectories; ++d) {
        const std::string keep = DataDirectory(d) + "/index.txt";
        ok = ok && Write(oldTree / keep, Text(d, 2000)) && Write(newTree / keep, Text(d, 2000));
    }

    // Slots 0-7 keep their size and are rewritten in place. Slots 8-11 grow by 20000 and move to
    // the end, and four 120000-byte entries are appended.
    for (std::size_t slot = 0; slot < 8; ++slot) pack.Replace(slot, random.Bytes(pack.entries[slot].second));
    for (std::size_t slot = 8; slot < 12; ++slot) pack.Replace(slot, random.Bytes(pack.entries[slot].second + 20000));
    for (int i = 0; i < 4; ++i) pack.Add(random.Bytes(120000));
    ok = ok && pack.Write(newTree);

    // A files of 0 is counted as 1 so the division is defined; 500 MiB over 3000 files gives
    // 174762 bytes each.
    const std::uint64_t fileSize = totalBytes / std::max<std::uint32_t>(files, 1);
    for (std::uint32_t i = 0; ok && i < files; ++i) {
        const fs::path path = newTree / DataDirectory(i) / ("file" + std::to_string(i) + ".bin");
        // Even files are random bytes and odd ones text; the loop stops at the first failed write.
        ok = Write(path, i % 2 == 0 ? random.Bytes(fileSize) : Text(i, fileSize));
    }
    return ok;
}

}  // namespace bench
