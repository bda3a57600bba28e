// Files the launcher and its tools create for writing through the C
// library's streams: readable by all, writable by the owner only whatever
// the umask the program was started with, and never inherited by programs
// it starts.
#pragma once

#include "platform/os/file_handle.h"
#include "platform/os/text_conv.h"

#include <cstdio>
#include <string>

namespace os {

// Creates path, or empties it when it exists, for writing ("w") or for
// writing and reading back (readBack, "w+"); mode 0644 for a new file
// (POSIX), not inherited by child processes. Null when it cannot be opened (errno says why).
std::FILE* CreateStreamFile(const NativeString& path, bool readBack);

// Opens the existing file path as a C stream with an fopen mode ("rb",
// "rb+"), not inherited by child processes. Null when it cannot be opened.
std::FILE* OpenStreamFile(const NativeString& path, const char* mode);

// A C stream on a second handle of the open file (closing the stream
// leaves file open), with an fopen mode; null when it cannot be made.
std::FILE* StreamOnDuplicate(const FileHandle& file, const char* mode);

// Creates path empty with mode 0644 unless it exists; true when a regular
// file is there afterwards.
bool CreateEmptyFileIfMissing(const NativeString& path);

}  // namespace os
