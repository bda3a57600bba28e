/*
 * Copies a directory tree recursively, overwriting existing files and copying links as links.
 * Returns false when the source is not a directory or any step fails.
 */
#include "launcher/update/folder_copy.h"

#include "launcher/update/fs_path.h"

#include <system_error>

namespace install {

bool CopyFolder(const wxString& source, const wxString& destination)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(FsPath(source), ec)) return false;
    fs::copy(FsPath(source), FsPath(destination),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks, ec);
    return !ec;
}

}  // namespace install
