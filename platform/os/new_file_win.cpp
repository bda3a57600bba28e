#include "platform/os/new_file.h"

#include "platform/os/entry_status.h"
#include "platform/os/win_error.h"

#include <fcntl.h>
#include <io.h>

namespace os {
namespace {

// A C stream on the handle, which the stream then owns.
std::FILE* StreamOwning(FileHandle handle, const char* mode, int flags)
{
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.Get()), flags | _O_BINARY);
    if (fd < 0) return nullptr;
    handle.Release();
    std::FILE* stream = ::_fdopen(fd, mode);
    if (!stream) ::_close(fd);
    return stream;
}

}  // namespace

// Permission bits have no meaning on Windows; handles are not inherited
// unless asked for, so a child program never gets the file.
std::FILE* CreateStreamFile(const NativeString& path, bool readBack)
{
    FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE | (readBack ? GENERIC_READ : 0),
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    if (!file) {
        FailWithLastError();
        return nullptr;
    }
    return StreamOwning(std::move(file), readBack ? "w+b" : "wb", readBack ? _O_RDWR : _O_WRONLY);
}

std::FILE* StreamOnDuplicate(const FileHandle& file, const char* mode)
{
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), file.Get(), ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        FailWithLastError();
        return nullptr;
    }
    return StreamOwning(FileHandle(copy), mode, _O_WRONLY);
}

bool CreateEmptyFileIfMissing(const NativeString& path)
{
    const FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    EntryStatus st;
    return file && StatusOf(file, st) && st.IsFile();
}

std::FILE* OpenStreamFile(const NativeString& path, const char* mode)
{
    // "N": not inherited.
    std::wstring wideMode;
    for (const char* c = mode; *c; ++c) wideMode += static_cast<wchar_t>(*c);
    return _wfopen(path.c_str(), (wideMode + L"N").c_str());
}

}  // namespace os
