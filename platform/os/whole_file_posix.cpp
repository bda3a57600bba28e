#include "whole_file.h"

#include "text_conv.h"
#include "file_handle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

bool ReadWholeFile(const std::wstring& path, FileBytes& bytes)
{
    bytes = FileBytes();
    // Non-blocking, so that opening a pipe does not wait for a writer.
    const FileHandle fd(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The size is a hint: a file that changes meanwhile is read as it is.
    // One byte more than the size, so that the end shows without a second read.
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
    auto data = std::make_unique_for_overwrite<char[]>(capacity + 1);
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2 + 1);
            std::memcpy(larger.get(), data.get(), size);
            data = std::move(larger);
            capacity *= 2;
        }
        const ssize_t n = ::read(fd.Get(), data.get() + size, capacity - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    data[size] = '\0';
    bytes.data_ = std::move(data);
    bytes.size_ = size;
    return true;
}

}  // namespace os
