// Wide paths of the launcher as std::filesystem paths: UTF-8 bytes on
// POSIX, UTF-16 on Windows (os::NativeString either way).
#pragma once

#include "platform/os/text_conv.h"

#include <wx/filename.h>
#include <wx/string.h>

#include <filesystem>

namespace install {

inline std::filesystem::path FsPath(const wxString& path) { return os::NativePath(path.ToStdWstring()); }

inline wxString FromFsPath(const std::filesystem::path& path) { return wxString(os::FromNativePath(path.native())); }

// The position of the last separator in path ('/', and on Windows also
// '\\'), or wxString::npos.
inline std::size_t LastSeparator(const wxString& path) { return path.find_last_of(wxFileName::GetPathSeparators()); }

// The directory part of path, without its last separator; empty when path
// has none.
inline wxString ParentOf(const wxString& path)
{
    const std::size_t at = LastSeparator(path);
    return at == wxString::npos ? wxString() : path.Left(at);
}

// Names inside packages may use either separator.
inline wxString ToPlatformSeparators(wxString name)
{
    name.Replace(wxS("\\"), wxS("/"));
    return name;
}

}  // namespace install
