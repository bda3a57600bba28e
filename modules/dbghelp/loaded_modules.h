// The ELF images a process has loaded, found in its mappings: where each
// lies, how large it is and its build id, read from the mapped image itself
// (the file on disk may have been replaced since).
#pragma once

#include "memory_map.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace minidump {

struct LoadedModule {
    std::string path;
    std::uint64_t base = 0;  // where the ELF header is mapped
    std::uint64_t size = 0;  // up to the end of the image's last mapping
    std::vector<std::uint8_t> buildId;  // empty when the image has none
};

// Reads up to size bytes of the process at address; the count read.
using MemoryReader = std::function<std::size_t(std::uint64_t address, void* buffer, std::size_t size)>;

std::vector<LoadedModule> FindLoadedModules(const std::vector<Mapping>& maps, const MemoryReader& read);

}  // namespace minidump
