/*
 * Splits path at its last '\' or '/' into a parent and a UTF-8 name; a leading separator becomes
 * the parent itself, and an empty name fails with EISDIR.
 */
#include "replace_file.h"

#include "win_names.h"

#include <cerrno>

namespace os {

Directory OpenParentDirectory(const NativeString& path, std::string& name)
{
    const std::size_t cut = path.find_last_of(L"\\/");
    const std::wstring dirPath = cut == std::wstring::npos ? L"." : path.substr(0, cut == 0 ? 1 : cut);
    name = Utf8Name(cut == std::wstring::npos ? path : path.substr(cut + 1));
    if (name.empty()) {
        errno = EISDIR;
        return {};
    }
    return Directory::OpenPath(dirPath);
}

}  // namespace os
