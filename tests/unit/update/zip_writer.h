// Update packages for the tests, written with minizip's zip writer: names
// as given (UTF-8 flag set), Unix permission bits.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace updatetest {

struct ZipItem {
    std::string name;  // a trailing "/" makes a directory entry
    std::string content;
    unsigned mode = 0644;
};

// False when the archive could not be written.
bool WriteZip(const std::filesystem::path& path, const std::vector<ZipItem>& items);

}  // namespace updatetest
