// The module's file names are UTF-8 text (its directory and the names
// under it); the standard library opens them through this path.
#pragma once

#include <filesystem>
#include <string>

namespace liveupdate {

// On POSIX the bytes themselves (names need not be valid UTF-8 there); on
// Windows the UTF-16 name they spell.
std::filesystem::path FilePath(const std::string& utf8);

// Makes the directory unless it exists, writable by its owner only (a
// module run as root hands no local user a place to plant files). False
// with the system's reason in error otherwise.
bool MakeOwnDirectory(const std::string& utf8, std::string& error);

}  // namespace liveupdate
