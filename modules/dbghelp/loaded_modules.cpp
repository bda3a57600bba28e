/*
 * Finds the ELF images in a process's parsed mappings. FindLoadedModules treats each readable,
 * file-backed mapping at offset 0 that starts with the ELF magic as an image's first mapping. It
 * extends the image over the mappings that follow it. ReadBuildId then reads the ELF and program
 * headers through the caller's MemoryReader and works out the load bias. It scans PT_NOTE segments
 * with FindBuildIdInNotes for the GNU build id. All reads go through the reader, so memory that
 * cannot be read yields an empty id rather than an error.
 */
#include "loaded_modules.h"

#include <elf.h>

#include <cstring>

namespace minidump {
namespace {

// Note segments larger than this are skipped, not read.
constexpr std::size_t kMaxNoteBytes = 64 * 1024;

template <typename T>
bool ReadRecord(const MemoryReader& read, std::uint64_t address, T& out)
{
    // A partial read counts as failure.
    return read(address, &out, sizeof out) == sizeof out;
}

bool IsElfImage(const Mapping& m, const MemoryReader& read)
{
    // Device memory is never read: reading it may have effects.
    if (!m.FileBacked() || m.offset != 0 || !m.readable || m.path.rfind("/dev/", 0) == 0) return false;
    unsigned char magic[SELFMAG];
    return read(m.start, magic, sizeof magic) == sizeof magic && std::memcmp(magic, ELFMAG, SELFMAG) == 0;
}

std::vector<std::uint8_t> FindBuildIdInNotes(const std::vector<std::uint8_t>& notes)
{
    std::size_t at = 0;
    while (at + sizeof(Elf64_Nhdr) <= notes.size()) {
        Elf64_Nhdr header;
        std::memcpy(&header, notes.data() + at, sizeof header);
        at += sizeof header;
        // Name and descriptor are each padded to 4 bytes: a name size of 5 takes 8 bytes, while 4
        // and a 20-byte id stay as they are.
        const std::size_t nameSize = (header.n_namesz + 3) & ~std::size_t{3};
        const std::size_t descSize = (header.n_descsz + 3) & ~std::size_t{3};
        // Compares against the bytes left, using subtraction so that huge sizes cannot overflow; a
        // truncated note ends the scan.
        if (nameSize > notes.size() - at || descSize > notes.size() - at - nameSize) break;
        // An n_namesz of 4 includes the NUL, so the 4-byte compare matches "GNU" plus its
        // terminator.
        const bool gnu = header.n_namesz == 4 && std::memcmp(notes.data() + at, "GNU", 4) == 0;
        if (gnu && header.n_type == NT_GNU_BUILD_ID) {
            const auto* desc = notes.data() + at + nameSize;
            // Returns the unpadded descriptor length.
            return std::vector<std::uint8_t>(desc, desc + header.n_descsz);
        }
        at += nameSize + descSize;
    }
    return {};
}

// The build id note of the 64-bit image whose header is mapped at base.
std::vector<std::uint8_t> ReadBuildId(std::uint64_t base, const MemoryReader& read)
{
    Elf64_Ehdr ehdr;
    // Rejects 32-bit images, unexpected header sizes, and header counts of zero or PN_XNUM (where
    // the real count is stored elsewhere).
    if (!ReadRecord(read, base, ehdr) || ehdr.e_ident[EI_CLASS] != ELFCLASS64 ||
        ehdr.e_phentsize != sizeof(Elf64_Phdr) || ehdr.e_phnum == 0 || ehdr.e_phnum >= PN_XNUM)
        return {};
    std::vector<Elf64_Phdr> phdrs(ehdr.e_phnum);
    const std::size_t phdrBytes = phdrs.size() * sizeof(Elf64_Phdr);
    if (read(base + ehdr.e_phoff, phdrs.data(), phdrBytes) != phdrBytes) return {};
    // The load bias: base holds file offset 0, which the segment at offset 0 maps.
    std::uint64_t bias = base;
    for (const Elf64_Phdr& p : phdrs) {
        if (p.p_type == PT_LOAD && p.p_offset == 0) {
            // A library linked at 0 and mapped at 0x7f0000000000 has bias 0x7f0000000000; an
            // executable linked at 0x400000 and mapped there has bias 0.
            bias = base - p.p_vaddr;
            break;
        }
    }
    for (const Elf64_Phdr& p : phdrs) {
        if (p.p_type != PT_NOTE || p.p_memsz == 0 || p.p_memsz > kMaxNoteBytes) continue;
        std::vector<std::uint8_t> notes(p.p_memsz);
        // A note segment that cannot be read is skipped, and the next one is tried.
        if (read(bias + p.p_vaddr, notes.data(), notes.size()) != notes.size()) continue;
        std::vector<std::uint8_t> id = FindBuildIdInNotes(notes);
        if (!id.empty()) return id;
    }
    return {};
}

}  // namespace

std::vector<LoadedModule> FindLoadedModules(const std::vector<Mapping>& maps, const MemoryReader& read)
{
    std::vector<LoadedModule> modules;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        if (!IsElfImage(maps[i], read)) continue;
        LoadedModule module;
        module.path = maps[i].path;
        module.base = maps[i].start;
        std::uint64_t end = maps[i].end;
        // The image's further mappings and the anonymous memory right after
        // its last one (its zero-filled data).
        bool afterFileMapping = true;
        for (std::size_t k = i + 1; k < maps.size(); ++k) {
            const Mapping& m = maps[k];
            // Mappings of the same path and inode at a nonzero offset extend the image. One
            // anonymous mapping starting exactly at the current end is also taken, but only right
            // after a file mapping. Anything else ends the walk. Example: text at [A,B), data at
            // [B,C) and anonymous memory at [C,D) give size D-A.
            if (m.path == maps[i].path && m.inode == maps[i].inode && m.offset != 0) {
                afterFileMapping = true;
            } else if (afterFileMapping && m.path.empty() && m.start == end) {
                afterFileMapping = false;
            } else {
                break;
            }
            // The end comes from the last mapping taken, so any gaps between the image's mappings
            // count toward its size.
            end = m.end;
        }
        module.size = end - module.base;
        module.buildId = ReadBuildId(module.base, read);
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace minidump
