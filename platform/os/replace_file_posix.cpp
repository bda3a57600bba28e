/*
 * Splits path at its last '/' into a parent ("." when there is none, "/" at the root) and a name,
 * then opens the parent path-only; a trailing slash leaves the name empty and fails with EISDIR.
 */
#include "replace_file.h"

#include <cerrno>
#include <fcntl.h>

namespace os {

Directory OpenParentDirectory(const NativeString& path, std::string& name)
{
    const std::size_t cut = path.rfind('/');
    const std::string dirPath = cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
    name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty()) {
        errno = EISDIR;
        return {};
    }
    return Directory(FileHandle(::open(dirPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
}

}  // namespace os
