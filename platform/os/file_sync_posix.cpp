/*
 * POSIX versions of the file_sync.h calls: fsync retried on EINTR, syncfs, and sync_file_range,
 * which starts writeback without waiting.
 */
#include "file_sync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace os {

bool SyncFile(const FileHandle& file)
{
    int rc = 0;
    do {
        rc = ::fsync(file.Get());
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool SyncFileSystem(const FileHandle& file) { return ::syncfs(file.Get()) == 0; }

// Offset 0 with length 0 covers the file from its start to its end.
void StartWriteback(const FileHandle& file) { ::sync_file_range(file.Get(), 0, 0, SYNC_FILE_RANGE_WRITE); }

}  // namespace os
