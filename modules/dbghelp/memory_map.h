// The mappings of a process as /proc/PID/maps lists them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace minidump {

struct Mapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool readable = false;
    bool executable = false;
    std::uint64_t offset = 0;
    std::uint64_t inode = 0;
    std::string path;  // empty for anonymous memory; "[stack]" and the like for the kernel's names
    bool deleted = false;  // the file was removed or replaced after it was mapped

    bool Contains(std::uint64_t address) const { return address >= start && address < end; }
    bool FileBacked() const { return !path.empty() && path[0] == '/'; }
};

// Lines that cannot be read are left out.
std::vector<Mapping> ParseMaps(std::string_view text);

// The mapping holding address, or null.
const Mapping* FindMapping(const std::vector<Mapping>& maps, std::uint64_t address);

// The stack a thread's stack pointer belongs to, or null: the readable
// mapping holding it; for a pointer run into a thread's guard page, the
// mapping just above that; for a pointer run below the main thread's
// stack (into the unmapped gap the kernel keeps for it to grow into), the
// "[stack]" mapping above it.
const Mapping* StackMapping(const std::vector<Mapping>& maps, std::uint64_t sp);

}  // namespace minidump
