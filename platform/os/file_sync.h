// Making written data survive a power loss: the calls and their order are
// the caller's design; these only wrap the system calls.
#pragma once

#include "platform/os/file_handle.h"

namespace os {

// Flushes the file's data and metadata (for a directory use
// Directory::Sync). On Windows FlushFileBuffers, which needs the file open
// for writing.
bool SyncFile(const FileHandle& file);
// Flushes everything written to the file system that holds the open
// file or directory, in one call (cheaper than flushing thousands of files
// one by one). Windows can flush a volume only for an administrator, so
// there callers must flush each file they wrote before relying on it;
// this call then only reports success.
bool SyncFileSystem(const FileHandle& file);
// Starts writing the file's dirty pages to disk without waiting, so that a
// later flush finds little left to do. On Windows nothing starts early; the
// file is written through when it is flushed.
void StartWriteback(const FileHandle& file);

}  // namespace os
