/*
 * Removes a directory tree through std::filesystem, reporting a missing path as an error code.
 */
#include "launcher/install/delete_directory.h"

#include "launcher/install/fs_path.h"

#include <filesystem>

bool DeleteDirectory(const wxString& path, std::error_code* error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = install::FsPath(path);
    // symlink_status does not follow links, so a dangling link still counts as present and is
    // removed.
    if (!fs::exists(fs::symlink_status(target, ec))) {
        if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    } else {
        fs::remove_all(target, ec);
    }
    if (error) *error = ec;
    return !ec;
}
