/*
 * Thin wrappers over fsync, syncfs and sync_file_range for a raw descriptor; only fsync is retried
 * when interrupted.
 */
#include "file_sync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace os {

bool SyncFile(int fd)
{
    int rc = 0;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool SyncFileSystem(int fd) { return ::syncfs(fd) == 0; }

// Offset 0 with length 0 covers the whole file.
void StartWriteback(int fd) { ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

}  // namespace os
