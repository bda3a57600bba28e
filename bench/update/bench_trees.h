// The two game trees of the whole-update benchmark: the old one holds a
// "login.dat" pack and a few files in each data directory; the new one
// adds `files` files of about totalBytes in all (half random bytes, half
// text that compresses well, as a game's data and scripts) to those
// directories, and changes pack entries the way the launcher's merge can
// bring them (rewritten in place, grown and appended, new ones appended).
#pragma once

#include <cstdint>
#include <filesystem>

namespace bench {

// False when a file cannot be written.
bool MakeUpdateTrees(const std::filesystem::path& oldTree, const std::filesystem::path& newTree,
                     std::uint32_t files, std::uint64_t totalBytes);

}  // namespace bench
