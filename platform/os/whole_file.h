// Reading a whole file into memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace os {

// A file's content, followed by a NUL as a std::string's is (readers may
// stop there), in a buffer that is not cleared before the file fills it.
class FileBytes {
public:
    FileBytes() : data_(new char[1]{}) {}
    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_.get(), size_}; }

private:
    friend bool ReadWholeFile(const std::wstring& path, FileBytes& bytes);
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

// The whole content of the regular file at path (as long as it is when it
// is read). False when there is none: the file is missing, unreadable or
// not a regular file (a directory or a pipe is never waited on); bytes are
// then empty.
bool ReadWholeFile(const std::wstring& path, FileBytes& bytes);

}  // namespace os
