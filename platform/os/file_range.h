// Copying a byte range between two open files.
#pragma once

#include "platform/os/file_handle.h"

#include <cstddef>
#include <cstdint>

namespace os {

// Copies length bytes of the file from at fromOffset into the file to at
// toOffset (the file positions are not used). Done inside the kernel where
// the system and the file systems allow it, otherwise through a bounded
// buffer. False when the source ends early or a read or write fails.
bool CopyFileRange(const FileHandle& from, std::uint64_t fromOffset, const FileHandle& to, std::uint64_t toOffset,
                   std::uint64_t length);

// Reads up to size bytes at offset, fewer only at the end of the file.
// Returns the number read, or -1 when reading fails.
std::int64_t ReadAt(const FileHandle& file, std::uint64_t offset, void* data, std::uint64_t size);

// A piece of memory to write.
struct ByteSpan {
    const void* data;
    std::size_t size;
};

// Writes the spans one after the other starting at offset, in few calls.
bool WriteSpansAt(const FileHandle& file, std::uint64_t offset, const ByteSpan* spans, std::size_t count);

// A read-only view of a part of a file, mapped into memory while it lives.
class FileView {
public:
    FileView() = default;
    ~FileView();
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    // Maps length bytes at offset (any offset); false when that fails or
    // the range passes the end of the file.
    bool Map(const FileHandle& file, std::uint64_t offset, std::uint64_t length);
    void Reset();
    const char* data() const { return data_; }

private:
    void* mapping_ = nullptr;
    std::size_t mappingLength_ = 0;
#ifdef _WIN32
    // The file mapping object the view belongs to.
    FileHandle section_;
#endif
    const char* data_ = nullptr;
};

// Writes all of size bytes at offset; false on a failed or short write.
bool WriteAt(const FileHandle& file, std::uint64_t offset, const void* data, std::uint64_t size);

}  // namespace os
