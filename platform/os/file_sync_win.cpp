#include "file_sync.h"

#include "win_error.h"

namespace os {

bool SyncFile(const FileHandle& file) { return ::FlushFileBuffers(file.Get()) != 0 || FailWithLastError(); }

// Flushing a whole volume (FlushFileBuffers on "\\.\C:") needs an
// administrator. Instead StartWriteback flushes each file as soon as it is
// written, so that by the time a caller asks for the whole file system
// every file it wrote is on disk already; what is left are renames and
// new names, which NTFS journals itself.
bool SyncFileSystem(const FileHandle&) { return true; }

void StartWriteback(const FileHandle& file) { ::FlushFileBuffers(file.Get()); }

}  // namespace os
