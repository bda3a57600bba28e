// Making written data survive a power loss: the calls and their order are
// the caller's design; these only wrap the system calls.
#pragma once

namespace os {

// Flushes the file's data and metadata (for a directory: its entries, so
// that a rename or a new name in it is on disk). fd must not be O_PATH.
bool SyncFile(int fd);
// Flushes everything written to the file system that holds fd, in one call
// (cheaper than flushing thousands of files one by one).
bool SyncFileSystem(int fd);
// Starts writing the file's dirty pages to disk without waiting, so that a
// later flush finds little left to do.
void StartWriteback(int fd);

}  // namespace os
