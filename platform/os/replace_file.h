// Replacing a file's whole content so that readers and a crash see either
// the old or the new content, never a mix.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Writes bytes to a new sibling file of path, flushes it to disk and renames
// it over path. The file keeps its permissions (a new one gets 0644). On any
// failure the sibling is removed, path is untouched and the result is false.
bool ReplaceFileContent(const std::wstring& path, std::string_view bytes);

}  // namespace os
