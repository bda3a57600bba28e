#include "zip_writer.h"

#include <zip.h>

namespace updatetest {

bool WriteZip(const std::filesystem::path& path, const std::vector<ZipItem>& items)
{
    std::filesystem::create_directories(path.parent_path());
    // minizip's file functions take narrow names (the ANSI code page on
    // Windows); the tests' temporary paths are plain ASCII.
    zipFile zip = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const ZipItem& item : items) {
        const bool isDirectory = !item.name.empty() && item.name.back() == '/';
        zip_fileinfo info{};
        info.tmz_date = {0, 0, 12, 1, 5, 2024};
        // The Unix file type and mode in the high half, as the zip format
        // stores them for archives made on Unix.
        constexpr uLong kUnixDirectory = 0040000;
        constexpr uLong kUnixRegular = 0100000;
        info.external_fa = static_cast<uLong>((isDirectory ? kUnixDirectory : kUnixRegular) | item.mode) << 16;
        constexpr uLong kMadeByUnix = (3u << 8) | 20u;
        constexpr uLong kUtf8Names = 0x800;
        ok = ok && zipOpenNewFileInZip4_64(zip, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                           Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                           nullptr, 0, kMadeByUnix, kUtf8Names, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, item.content.data(), static_cast<unsigned>(item.content.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace updatetest
