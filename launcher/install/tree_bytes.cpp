/*
 * Sums file sizes while walking the tree; any error code stops the walk and makes the result
 * false.
 */
#include "tree_bytes.h"

#include "launcher/install/fs_path.h"

#include <filesystem>
#include <system_error>

namespace install {

bool TreeBytes(const wxString& dir, std::uint64_t& bytes)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    bytes = 0;
    for (fs::recursive_directory_iterator it(FsPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
        // is_regular_file follows links, hence the is_symlink test.
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) bytes += it->file_size(ec);
    }
    return !ec;
}

}  // namespace install
