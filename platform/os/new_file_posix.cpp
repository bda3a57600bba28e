/*
 * Opens the header's files on POSIX with close-on-exec set at open, through O_CLOEXEC or fopen's
 * "e" mode. kNewFileMode is the mode handed to open for files it creates.
 */
#include "platform/os/new_file.h"

#include "platform/os/file_handle.h"

#include <cerrno>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

constexpr mode_t kNewFileMode = 0644;

}  // namespace

std::FILE* CreateStreamFile(const NativeString& path, bool readBack)
{
    // O_TRUNC empties an existing file. Existing files keep their mode, because the mode argument
    // applies only to a file O_CREAT makes.
    const int fd = ::open(path.c_str(), (readBack ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, readBack ? "w+" : "w");
    if (!stream) {
        // close may overwrite errno, so fdopen's error is saved and restored for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

std::FILE* StreamOnDuplicate(const FileHandle& file, const char* mode)
{
    FileHandle copy(::fcntl(file.Get(), F_DUPFD_CLOEXEC, 0));
    std::FILE* stream = copy ? ::fdopen(copy.Get(), mode) : nullptr;
    // Once fdopen succeeds the stream owns the descriptor. The handle must let go of it, or it
    // would close the stream's descriptor.
    if (stream) copy.Release();
    return stream;
}

bool CreateEmptyFileIfMissing(const NativeString& path)
{
    const FileHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kNewFileMode));
    struct stat st {};
    return fd && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode);
}

std::FILE* OpenStreamFile(const NativeString& path, const char* mode)
{
    // "e": close-on-exec.
    return std::fopen(path.c_str(), (std::string(mode) + "e").c_str());
}

}  // namespace os
