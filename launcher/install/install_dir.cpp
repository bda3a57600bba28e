/*
 * Maps between full paths and UTF-8 relative names of the program directory, and opens its tree
 * root. Open must come first: it gives path_ the trailing separator that FullPath and Relative
 * rely on.
 */
#include "launcher/install/install_dir.h"

#include "launcher/install/fs_path.h"

#include <wx/filename.h>

namespace install {

std::string RelativeName(const wxString& name) { return os::ToUtf8(ToPlatformSeparators(name).ToStdWstring()); }

bool InstallDir::Open(const wxString& programDir)
{
    path_ = programDir;
    // Windows names may end in either separator.
    if (path_.empty() || wxFileName::GetPathSeparators().Find(path_.Last()) == wxNOT_FOUND) path_ += wxS("/");
    return root_.Open(FsPath(path_).native());
}

wxString InstallDir::FullPath(const std::string& relative) const
{
    return path_ + wxString::FromUTF8(relative.data(), relative.size());
}

std::string InstallDir::Relative(const wxString& path) const
{
    // The directory's own path names no entry below it, so it also yields empty.
    if (!path.StartsWith(path_) || path.length() == path_.length()) return {};
    return RelativeName(path.Mid(path_.length()));
}

bool InstallDir::InUse(const os::EntryStatus& file)
{
    if (!inUse_) inUse_ = os::FilesInUse();
    return inUse_->count(os::FileId(file.identity.volume, file.identity.file)) > 0;
}

}  // namespace install
