#include "file_path.h"

#include "platform/os/text_conv.h"

#include <system_error>
#include <windows.h>

namespace liveupdate {

std::filesystem::path FilePath(const std::string& utf8)
{
    return std::filesystem::path(os::FromUtf8(utf8));
}

// Permission bits have no meaning here: the directory inherits the access
// rules of the program directory.
bool MakeOwnDirectory(const std::string& utf8, std::string& error)
{
    if (CreateDirectoryW(FilePath(utf8).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
    error = std::system_category().message(static_cast<int>(GetLastError()));
    return false;
}

}  // namespace liveupdate
