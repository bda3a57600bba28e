// Files the launcher and its tools create for writing through the C
// library's streams: readable by all, writable by the owner only whatever
// the umask the program was started with, and never inherited by programs
// it starts.
#pragma once

#include <cstdio>
#include <string>

namespace os {

// Creates path, or empties it when it exists, for writing ("w") or for
// writing and reading back (readBack, "w+"); mode 0644 for a new file,
// close-on-exec. Null when it cannot be opened (errno says why).
std::FILE* CreateStreamFile(const std::string& path, bool readBack);

// Creates path empty with mode 0644 unless it exists; true when a regular
// file is there afterwards.
bool CreateEmptyFileIfMissing(const std::string& path);

}  // namespace os
