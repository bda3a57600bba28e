/*
 * Replaces a file with a copy of another through a temporary sibling and a rename. The source must
 * be a regular file. Its mode is kept, and the old target's execute bits are added.
 */
#include "launcher/update/file_copy.h"

#include "launcher/update/fs_path.h"

#include <system_error>

namespace install {

bool ReplaceWithCopy(const wxString& from, const wxString& to)
{
    namespace fs = std::filesystem;
    const fs::path source = FsPath(from);
    const fs::path target = FsPath(to);
    std::error_code ec;
    const fs::file_status sourceStatus = fs::status(source, ec);
    if (ec || !fs::is_regular_file(sourceStatus)) return false;

    // The copy is made with the source's mode; executable bits of the file
    // it replaces are added.
    const fs::perms sourceMode = sourceStatus.permissions();
    fs::perms mode = sourceMode;
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::is_regular_file(old)) {
        mode |= old.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    }

    fs::path temporary = target;
    temporary += ".~install";
    // A leftover temporary from an earlier run is overwritten. On failure the partial copy is
    // removed.
    if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(temporary, ec);
        return false;
    }
    // For example, a 0644 source over an old 0755 target gives 0755. A failing permissions change
    // does not stop the rename.
    if (mode != sourceMode) fs::permissions(temporary, mode, ec);
    fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace install
