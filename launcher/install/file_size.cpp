/*
 * wxFileExists decides whether the file is present, so a directory fails before
 * std::filesystem::file_size is asked. Every failure yields 1 instead of a size.
 */
#include "launcher/install/file_size.h"

#include "launcher/runlog.h"
#include "launcher/install/fs_path.h"

#include <wx/filefn.h>

#include <system_error>

namespace pack {

std::uint32_t FileSize(const wxString& path, InstallLog* log)
{
    if (!wxFileExists(path)) {
        if (log) log->Error(LOCATED_TEXT("%s(%d): pathList.xml %s error in update server", path));
        return 1;
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(install::FsPath(path), ec);
    if (ec) {
        if (log) {
            log->Error(LOCATED_TEXT("%s(%d): file %s read error,please check your update server config,eg pathList.xml and file dir whether exsits!", path));
        }
        return 1;
    }
    // A size such as 4294967296 would wrap in the 32-bit cast, so sizes above 0xFFFFFFFF also give
    // 1.
    if (size > 0xFFFFFFFFu) return 1;
    return static_cast<std::uint32_t>(size);
}

}  // namespace pack
