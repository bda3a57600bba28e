// Started by the shell tests as the launcher starts programs on Windows:
// writes the files its handles name ("handle VALUE PATH", inherited ones
// among them) to the file given as its first argument, complete once that
// name appears.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <string>

namespace {

std::string Utf8(const std::wstring& text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The path a handle value names when it is a handle on a disk file.
std::wstring FileOf(HANDLE handle)
{
    if (GetFileType(handle) != FILE_TYPE_DISK) return {};
    wchar_t path[4096];
    const DWORD n = GetFinalPathNameByHandleW(handle, path, 4096, FILE_NAME_NORMALIZED);
    return n > 0 && n < 4096 ? std::wstring(path, n) : std::wstring();
}

}  // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 2;
    // Handle values are multiples of four; a process that inherited nothing
    // holds a few dozen.
    std::string report;
    for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
        const std::wstring path = FileOf(reinterpret_cast<HANDLE>(value));
        if (!path.empty()) report += "handle " + std::to_string(value) + " " + Utf8(path) + "\n";
    }
    const std::wstring target = argv[1];
    const std::wstring part = target + L".part";
    HANDLE out = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    const bool wrote = WriteFile(out, report.data(), static_cast<DWORD>(report.size()), &written, nullptr) &&
                       written == report.size();
    CloseHandle(out);
    if (!wrote) return 4;
    return MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
}
