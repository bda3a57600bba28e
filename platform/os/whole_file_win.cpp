#include "whole_file.h"

#include "entry_status.h"
#include "file_handle.h"
#include "text_conv.h"
#include "win_error.h"

#include <cstring>

namespace os {

bool ReadWholeFile(const std::wstring& path, FileBytes& bytes)
{
    bytes = FileBytes();
    const FileHandle file(::CreateFileW(NativePath(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    EntryStatus st;
    // A named pipe or a device is no regular file either: neither has a
    // file index, and its type is not FILE_TYPE_DISK.
    if (!file || ::GetFileType(file.Get()) != FILE_TYPE_DISK || !StatusOf(file, st) || !st.IsFile()) return false;
    // The size is a hint: a file that changes meanwhile is read as it is.
    std::size_t capacity = static_cast<std::size_t>(st.size) + 1;
    auto data = std::make_unique_for_overwrite<char[]>(capacity + 1);
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2 + 1);
            std::memcpy(larger.get(), data.get(), size);
            data = std::move(larger);
            capacity *= 2;
        }
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(capacity - size, 1u << 30));
        if (!::ReadFile(file.Get(), data.get() + size, want, &got, nullptr)) return FailWithLastError();
        if (got == 0) break;
        size += got;
    }
    data[size] = '\0';
    bytes.data_ = std::move(data);
    bytes.size_ = size;
    return true;
}

}  // namespace os
