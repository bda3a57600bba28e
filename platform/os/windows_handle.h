// An owned Windows handle, closed on every path. Windows implementation
// files only.
#pragma once

#include <windows.h>

namespace os {

class WinHandle {
public:
    WinHandle() = default;
    // Both null and INVALID_HANDLE_VALUE stand for none, as the calls
    // that make handles return one or the other.
    explicit WinHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~WinHandle() { Reset(); }
    WinHandle(WinHandle&& other) noexcept : handle_(other.Release()) {}
    WinHandle& operator=(WinHandle&& other) noexcept
    {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    WinHandle(const WinHandle&) = delete;
    WinHandle& operator=(const WinHandle&) = delete;

    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    HANDLE Release()
    {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void Reset(HANDLE handle = nullptr)
    {
        if (handle_) CloseHandle(handle_);
        handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace os
