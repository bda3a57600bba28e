// The module's file names are UTF-8 text (its directory and the names
// under it); the standard library opens them through this path.
#pragma once

#include <filesystem>
#include <string>

namespace liveupdate {

// On POSIX the bytes themselves (names need not be valid UTF-8 there); on
// Windows the UTF-16 name they spell.
std::filesystem::path FilePath(const std::string& utf8);

}  // namespace liveupdate
