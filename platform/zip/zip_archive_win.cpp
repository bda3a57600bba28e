#include "zip_archive.h"

#include <windows.h>

#include <iowin32.h>

namespace platform_zip {
namespace {

// minizip's own file functions open narrow names in the ANSI code page;
// these take the UTF-16 name as it is.
unzFile OpenWide(const std::wstring& path)
{
    zlib_filefunc64_def io{};
    fill_win32_filefunc64W(&io);
    return unzOpen2_64(path.c_str(), &io);
}

}  // namespace

ZipArchive::ZipArchive(const os::NativeString& path) : handle_(OpenWide(path)) {}

}  // namespace platform_zip
