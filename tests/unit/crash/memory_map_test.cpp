// DBGHELP.DLL's reading of a process: its mappings as /proc/PID/maps lists
// them, and the loaded ELF images found there with their build ids, read
// from a fake process memory.
#include "modules/dbghelp/loaded_modules.h"
#include "modules/dbghelp/memory_map.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using minidump::FindLoadedModules;
using minidump::LoadedModule;
using minidump::Mapping;
using minidump::ParseMaps;

// Six lines give five mappings, because a line that is not a mapping is skipped. A " (deleted)"
// suffix is cut from the path and sets deleted, paths may contain spaces, and a bracketed name
// such as [stack] is not FileBacked.
TEST(MemoryMap, ReadsTheSystemsLines)
{
    const auto maps = ParseMaps(
        "00400000-00452000 r-xp 00000000 08:02 173521      /usr/bin/dbus-daemon\n"
        "7f3c0000a000-7f3c0000b000 rw-p 00000000 00:00 0 \n"
        "7f3c0000b000-7f3c0000c000 r--p 00002000 fd:01 42          /opt/my game/launcher (deleted)\n"
        "7ffd5f0e0000-7ffd5f101000 rw-p 00000000 00:00 0                          [stack]\n"
        "not a mapping\n"
        "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0                  [vsyscall]");
    ASSERT_EQ(maps.size(), 5u);
    EXPECT_EQ(maps[0].start, 0x400000u);
    EXPECT_EQ(maps[0].end, 0x452000u);
    EXPECT_TRUE(maps[0].readable && maps[0].executable);
    EXPECT_EQ(maps[0].inode, 173521u);
    EXPECT_EQ(maps[0].path, "/usr/bin/dbus-daemon");
    EXPECT_TRUE(maps[1].path.empty());
    EXPECT_EQ(maps[2].path, "/opt/my game/launcher");
    EXPECT_TRUE(maps[2].deleted);
    EXPECT_EQ(maps[2].offset, 0x2000u);
    EXPECT_EQ(maps[3].path, "[stack]");
    EXPECT_FALSE(maps[3].FileBacked());
    EXPECT_FALSE(maps[4].readable);

    // The end address is exclusive: 0x452000, where the first mapping ends, lies in no mapping.
    EXPECT_EQ(minidump::FindMapping(maps, 0x7ffd5f0e0010), &maps[3]);
    EXPECT_EQ(minidump::FindMapping(maps, 0x452000), nullptr);
}

TEST(MemoryMap, StackOfAStackPointer)
{
    // A pointer counts as being in a stack when it is in a guard page directly below an anonymous
    // mapping, or anywhere in the unmapped gap below [stack], the main stack's growth area. A
    // guard page with a gap above it matches nothing, and neither does a pointer below a file
    // mapping.
    const auto maps = ParseMaps(
        "7f1000000000-7f1000001000 ---p 00000000 00:00 0 \n"   // a thread's guard page
        "7f1000001000-7f1000801000 rw-p 00000000 00:00 0 \n"   // its stack
        "7f2000000000-7f2000001000 ---p 00000000 00:00 0 \n"   // a guard page with a gap above
        "7f2000002000-7f2000003000 rw-p 00000000 00:00 0 \n"
        "7f3000000000-7f3000001000 r--p 00000000 08:01 5 /usr/lib/libc.so.6\n"
        "7ffd5f000000-7ffd5f800000 rw-p 00000000 00:00 0 [stack]\n");
    const struct {
        const char* what;
        std::uint64_t sp;
        const Mapping* expected;
    } cases[] = {
        {"inside a thread's stack", 0x7f1000400000, &maps[1]},
        {"in a thread's guard page", 0x7f1000000f80, &maps[1]},
        {"in a guard page with nothing right above", 0x7f2000000800, nullptr},
        {"inside the main thread's stack", 0x7ffd5f7ff000, &maps[5]},
        {"below the main thread's stack (an overflow)", 0x7ffd5effff40, &maps[5]},
        {"far below the main thread's stack", 0x7ffd00000000, &maps[5]},
        {"below a mapping that is no stack", 0x7f2fffffff00, nullptr},
        {"above every mapping", 0x7fffffff0000, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(minidump::StackMapping(maps, c.sp), c.expected) << c.what;
}

// A process memory of a few ELF headers, program headers and notes.
class FakeMemory {
public:
    // Stores the bytes one address at a time in a sparse map, so images far apart need no large
    // buffers.
    void Put(std::uint64_t address, const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) bytes_[address + i] = p[i];
    }
    // Copies up to size bytes and stops at the first address never written, returning the count
    // copied, so gaps read as short reads.
    std::size_t Read(std::uint64_t address, void* buffer, std::size_t size) const
    {
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::size_t i = 0; i < size; ++i) {
            const auto it = bytes_.find(address + i);
            if (it == bytes_.end()) return i;
            out[i] = it->second;
        }
        return size;
    }
    // An image mapped at base whose first segment has address firstVaddr;
    // its build id note (after another note) is at firstVaddr + 0x200.
    void PutImage(std::uint64_t base, std::uint64_t firstVaddr, const std::vector<std::uint8_t>& buildId)
    {
        // A minimal 64-bit header: only magic, class and the program header table are set, and
        // every other field stays zero.
        Elf64_Ehdr ehdr{};
        std::memcpy(ehdr.e_ident, ELFMAG, SELFMAG);
        ehdr.e_ident[EI_CLASS] = ELFCLASS64;
        ehdr.e_phoff = sizeof ehdr;
        ehdr.e_phentsize = sizeof(Elf64_Phdr);
        ehdr.e_phnum = 2;
        Put(base, &ehdr, sizeof ehdr);
        // One page of PT_LOAD at firstVaddr, which makes base minus firstVaddr the load bias, so
        // the note at firstVaddr + 0x200 lives at base + 0x200.
        Elf64_Phdr load{};
        load.p_type = PT_LOAD;
        load.p_vaddr = firstVaddr;
        load.p_memsz = 0x1000;
        // The ABI tag note comes first, so the build id is found only after stepping over a whole
        // note.
        std::vector<std::uint8_t> notes = Note(NT_GNU_ABI_TAG, {0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0});
        const std::vector<std::uint8_t> id = Note(NT_GNU_BUILD_ID, buildId);
        notes.insert(notes.end(), id.begin(), id.end());
        Elf64_Phdr note{};
        note.p_type = PT_NOTE;
        note.p_vaddr = firstVaddr + 0x200;
        note.p_memsz = notes.size();
        Put(base + sizeof ehdr, &load, sizeof load);
        Put(base + sizeof ehdr + sizeof load, &note, sizeof note);
        Put(base + 0x200, notes.data(), notes.size());
    }

private:
    // Builds one GNU note: a 12-byte header with name size 4, then "GNU" and its terminating zero,
    // then desc padded to a multiple of 4. For example, an 8-byte id gives 12 + 4 + 8 = 24 bytes.
    static std::vector<std::uint8_t> Note(std::uint32_t type, const std::vector<std::uint8_t>& desc)
    {
        const Elf64_Nhdr header{4, static_cast<Elf64_Word>(desc.size()), type};
        std::string note(reinterpret_cast<const char*>(&header), sizeof header);
        note.append("GNU", 4);
        note.append(desc.begin(), desc.end());
        // Adding 3 and clearing the low two bits rounds up to a multiple of 4; 37 becomes 40, and
        // 36 stays 36.
        note.resize((note.size() + 3) & ~std::size_t{3}, '\0');
        std::vector<std::uint8_t> out(note.begin(), note.end());
        return out;
    }

    std::map<std::uint64_t, std::uint8_t> bytes_;
};

TEST(LoadedModules, ImagesWithRangeAndBuildIdReadFromMemory)
{
    FakeMemory memory;
    const std::vector<std::uint8_t> launcherId = {0x79, 0x3b, 0xc5, 0xc1, 0xef, 0xe1, 0xa5, 0x7f};
    const std::vector<std::uint8_t> libraryId = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // Position independent: the first segment's address is 0, so image addresses are offsets from
    // the mapping base.
    memory.PutImage(0x55d0a0000000, 0, launcherId);  // position independent
    memory.PutImage(0x400000, 0x400000, libraryId);  // fixed address
    const char font[] = "OTTO";
    memory.Put(0x7f0000000000, font, 4);
    memory.Put(0x7f0000020000, "\177ELF", 4);  // a device mapping is never read as an image

    // libfixed.so spans two mappings from 0x400000 to 0x403000, hence size 0x3000. The launcher's
    // four file mappings end at 0x55d0a0007000, and the two adjacent anonymous ones extend it to
    // 0x55d0a000a000, hence 0x9000. The heap further up is not counted, and the font file has no
    // ELF magic.
    const auto maps = ParseMaps(
        "00400000-00401000 r--p 00000000 08:01 300 /usr/lib/libfixed.so\n"
        "00401000-00403000 r-xp 00001000 08:01 300 /usr/lib/libfixed.so\n"
        "00500000-00501000 rw-p 00000000 00:00 0 \n"
        "55d0a0000000-55d0a0001000 r--p 00000000 08:01 100 /game/launcher (deleted)\n"
        "55d0a0001000-55d0a0005000 r-xp 00001000 08:01 100 /game/launcher (deleted)\n"
        "55d0a0005000-55d0a0006000 ---p 00005000 08:01 100 /game/launcher (deleted)\n"
        "55d0a0006000-55d0a0007000 rw-p 00005000 08:01 100 /game/launcher (deleted)\n"
        "55d0a0007000-55d0a0009000 rw-p 00000000 00:00 0 \n"
        "55d0a0009000-55d0a000a000 rw-p 00000000 00:00 0 \n"
        "55d0a1000000-55d0a1100000 rw-p 00000000 00:00 0 [heap]\n"
        "7f0000000000-7f0000001000 r--p 00000000 08:01 200 /usr/share/fonts/a font.otf\n"
        "7f0000020000-7f0000021000 rw-s 00000000 00:05 7 /dev/dri/card0\n");

    // The callback is FindLoadedModules' only view of process memory and returns the count of
    // bytes it read.
    const std::vector<LoadedModule> modules =
        FindLoadedModules(maps, [&memory](std::uint64_t a, void* b, std::size_t n) { return memory.Read(a, b, n); });

    // Modules follow the order of the maps, and the deleted launcher's path comes without its
    // suffix.
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].path, "/usr/lib/libfixed.so");
    EXPECT_EQ(modules[0].base, 0x400000u);
    EXPECT_EQ(modules[0].size, 0x3000u);
    EXPECT_EQ(modules[0].buildId, libraryId);
    EXPECT_EQ(modules[1].path, "/game/launcher");
    EXPECT_EQ(modules[1].base, 0x55d0a0000000u);
    // Its file mappings and the zero-filled memory right after them.
    EXPECT_EQ(modules[1].size, 0x9000u);
    EXPECT_EQ(modules[1].buildId, launcherId);
}

}  // namespace
