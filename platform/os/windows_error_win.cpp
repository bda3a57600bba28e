/*
 * Formats a Windows error code as "error N" and appends the system's message when FormatMessageW
 * yields one, converted to UTF-8.
 */
#include "windows_error.h"

#include "text_conv.h"

#include <windows.h>

namespace os {

std::string DescribeWindowsError(std::uint32_t code)
{
    std::string text = "error " + std::to_string(code);
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (length > 0 && message) {
        std::wstring wide(message, length);
        while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) wide.pop_back();
        if (!wide.empty()) text += ": " + ToUtf8(wide);
    }
    LocalFree(message);
    return text;
}

}  // namespace os
