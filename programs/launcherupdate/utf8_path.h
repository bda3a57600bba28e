// The program keeps its paths as UTF-8 text; these turn them into file
// system paths and back on every system (a std::string given to
// std::filesystem directly is taken in the ANSI code page on Windows).
#pragma once

#include "platform/os/text_conv.h"

#include <filesystem>
#include <string>

namespace selfupdate {

inline std::filesystem::path Utf8Path(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// With '/' separators, as the relative names of os::TreeRoot are.
inline std::string Utf8Text(const std::filesystem::path& path)
{
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// A path of the system's own (os::TreeRoot::Path()) as UTF-8 text.
inline std::string NativeText(const os::NativeString& path) { return os::ToUtf8(os::FromNativePath(path)); }

}  // namespace selfupdate
