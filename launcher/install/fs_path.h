// Wide paths of the launcher as std::filesystem paths: UTF-8 bytes on
// POSIX, UTF-16 on Windows (os::NativeString either way).
#pragma once

#include "platform/os/text_conv.h"

#include <wx/string.h>

#include <filesystem>

namespace install {

inline std::filesystem::path FsPath(const wxString& path) { return os::NativePath(path.ToStdWstring()); }

inline wxString FromFsPath(const std::filesystem::path& path) { return wxString(os::FromNativePath(path.native())); }

// Names inside packages may use either separator.
inline wxString ToPlatformSeparators(wxString name)
{
    name.Replace(wxS("\\"), wxS("/"));
    return name;
}

}  // namespace install
