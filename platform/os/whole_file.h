// Reading a whole file into memory.
#pragma once

#include <string>

namespace os {

// The whole content of the regular file at path (as long as it is when it
// is read). False when there is none: the file is missing, unreadable or
// not a regular file (a directory or a pipe is never waited on).
bool ReadWholeFile(const std::wstring& path, std::string& bytes);

}  // namespace os
