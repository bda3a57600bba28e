/*
 * Creates a unique directory with mkdtemp from a prefix and removes it with all its contents on
 * destruction, ignoring any errors there.
 */
#include "temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace e2e {

TempDir::TempDir(const std::string& prefix)
{
    // For example, prefix launcher with a temporary directory of /tmp gives the template
    // /tmp/launcher-XXXXXX, and mkdtemp replaces the X characters.
    const std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp rewrites the template in place, so it needs a writable, null-terminated buffer.
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    path_ = buf.data();
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Tests may leave read-only entries behind; open them up first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

}  // namespace e2e
