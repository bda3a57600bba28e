// Reads one entry of a zip file (a package), for the checks of what a
// launcher package ships.
#pragma once

#include <cstddef>
#include <string>

namespace updatetool {

// The entry named name (exact, '/' separators) of the zip at zipPath, of at
// most maxBytes bytes. False, with error, when the zip cannot be read or
// the entry is larger; found tells whether the entry exists.
bool ReadZipEntry(const std::string& zipPath, const std::string& name, size_t maxBytes, std::string& bytes, bool& found,
                  std::string& error);

}  // namespace updatetool
