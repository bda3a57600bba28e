// An owned open file or directory of the system: a descriptor on POSIX, a
// HANDLE on Windows. Closed when it goes out of scope; Close() reports the
// result, so that a failed write-back is seen.
#pragma once

#include <utility>

namespace os {

class FileHandle {
public:
#ifdef _WIN32
    using Native = void*;
    // INVALID_HANDLE_VALUE; some calls answer null instead, which is no
    // handle either.
    static Native Invalid() { return reinterpret_cast<Native>(static_cast<long long>(-1)); }
    static bool IsValid(Native handle) { return handle != nullptr && handle != Invalid(); }
#else
    using Native = int;
    static constexpr Native Invalid() { return -1; }
    static bool IsValid(Native handle) { return handle >= 0; }
#endif

    FileHandle() = default;
    explicit FileHandle(Native handle) : handle_(handle) {}
    ~FileHandle() { Reset(); }
    FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, Invalid())) {}
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, Invalid());
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    Native Get() const { return handle_; }
    explicit operator bool() const { return IsValid(handle_); }
    void Reset() { CloseNative(std::exchange(handle_, Invalid())); }
    // Hands the handle over to the caller.
    Native Release() { return std::exchange(handle_, Invalid()); }
    bool Close() { return CloseNative(std::exchange(handle_, Invalid())); }

private:
    // True for an empty handle too.
    static bool CloseNative(Native handle);

    Native handle_ = Invalid();
};

}  // namespace os
