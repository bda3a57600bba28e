/*
 * POSIX versions of the path helpers: paths take the UTF-8 bytes unchanged, and directories are
 * made with mkdir.
 */
#include "file_path.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace liveupdate {

std::filesystem::path FilePath(const std::string& utf8)
{
    return std::filesystem::path(utf8);
}

bool MakeOwnDirectory(const std::string& utf8, std::string& error)
{
    // An existing entry counts as success.
    if (::mkdir(utf8.c_str(), 0755) == 0 || errno == EEXIST) return true;
    error = std::strerror(errno);
    return false;
}

}  // namespace liveupdate
