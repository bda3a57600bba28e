// The installation the crash tests cut short: an installed game at 1.0.1
// and the tree of the package that brings 1.0.2 (plain files replaced and
// new, a new directory whose special files are copied plainly, a "del.lst",
// a merge into "login.dat" with entries rewritten in place, grown and new,
// an index-only patch).
#pragma once

#include "support/temp_dir.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace crashtest {

inline void Write(const std::filesystem::path& path, const std::string& bytes,
                  std::filesystem::perms mode = std::filesystem::perms(0644))
{
    std::filesystem::create_directories(path.parent_path());
    testsupport::WriteFile(path, bytes);
    std::filesystem::permissions(path, mode);
}

inline std::string Le32(std::uint32_t v)
{
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
}

inline std::string Record(std::uint32_t offset, std::uint32_t size, std::uint32_t tag)
{
    return Le32(offset) + Le32(size) + Le32(tag) + Le32(tag * 7) + Le32(~tag);
}

inline std::string Header() { return std::string(136, 'H'); }

// Bytes that differ from entry to entry and from version to version.
inline std::string Filler(std::size_t size, unsigned seed)
{
    std::string out(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

inline void WriteInstalledGame(const std::filesystem::path& game)
{
    Write(game / "version.ini", "[Version]\nVersion=1.0.1\nLVersion=7\n");
    Write(game / "a.txt", "old a");
    Write(game / "keep.txt", "keep");
    Write(game / "sub/c.txt", "old c");
    Write(game / "sub/d.bin", Filler(150000, 1), std::filesystem::perms(0755));
    Write(game / "old1.txt", "obsolete");
    Write(game / "sub/old2.txt", "obsolete too");
    std::string data, index = Header();
    for (std::uint32_t slot = 0; slot < 20; ++slot) {
        index += Record(static_cast<std::uint32_t>(data.size()), 1000, slot);
        data += Filler(1000, 100 + slot);
    }
    index += Record(0xFFFFFFFFu, 500, 20);  // an entry not present locally
    Write(game / "login.dat", data);
    Write(game / "login.dat.i", index);
    std::string sound = Header();
    for (std::uint32_t slot = 0; slot < 10; ++slot) sound += Record(slot * 10, 10, slot);
    Write(game / "sound.dat.i", sound);
    Write(game / "sound.dat", Filler(100, 7));
}

inline void WritePackageTree(const std::filesystem::path& pkg)
{
    Write(pkg / "a.txt", "new a, longer than before");
    Write(pkg / "new.txt", "brand new");
    Write(pkg / "sub/c.txt", "new c");
    Write(pkg / "sub/d.bin", Filler(300000, 2), std::filesystem::perms(0644));
    Write(pkg / "newdir/x.txt", "x");
    Write(pkg / "newdir/login.dat", "plain pack data");
    Write(pkg / "newdir/login.dat.i", "plain pack index");
    Write(pkg / "newdir/del.lst", "keep.txt");
    Write(pkg / "newdir/deep/y.i", "plain index");
    Write(pkg / "del.lst", "old1.txt sub\\old2.txt missing.txt");
    struct Entry {
        std::uint32_t size, slot;
    } entries[] = {{1000, 1}, {600, 2}, {1800, 3}, {700, 100}, {900, 101}, {500, 20}, {1000, 7}};
    std::string patchData, patch = Header();
    for (const Entry& e : entries) {
        patch += Record(static_cast<std::uint32_t>(patchData.size()), e.size, 1000 + e.slot) + Le32(e.slot);
        patchData += Filler(e.size, 500 + e.slot);
    }
    Write(pkg / "login.dat", patchData);
    Write(pkg / "login.dat.i", patch);
    Write(pkg / "sound.dat.i", Header() + Record(5, 10, 1) + Le32(0) + Record(9, 20, 2) + Le32(3) +
                                   Record(1, 30, 3) + Le32(50));
}

}  // namespace crashtest
