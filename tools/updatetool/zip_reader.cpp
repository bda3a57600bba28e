/*
 * Reads one named entry of a zip into memory: it opens the archive, finds the entry by exact name,
 * checks its uncompressed size against maxBytes, reads the entry whole and closes it to verify it.
 * A missing entry still succeeds, with found false. bytes is empty on every false return.
 */
#include "zip_reader.h"

#include "modules/liveupdate/file_path.h"
#include "platform/zip/zip_archive.h"

namespace updatetool {

bool ReadZipEntry(const std::string& zipPath, const std::string& name, size_t maxBytes, std::string& bytes, bool& found,
                  std::string& error)
{
    bytes.clear();
    found = false;
    const platform_zip::ZipArchive zip(liveupdate::FilePath(zipPath).native());
    if (!zip.get()) {
        error = zipPath + " is not a zip file the launcher can unpack";
        return false;
    }
    // The lookup is case-sensitive (1). A missing entry is not an error: the call returns true
    // with found false and bytes empty.
    if (unzLocateFile(zip.get(), name.c_str(), 1) != UNZ_OK) return true;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        error = zipPath + ": cannot read " + name;
        return false;
    }
    platform_zip::ZipEntry entry(zip.get());
    if (!entry.IsOpen()) {
        error = zipPath + ": cannot read " + name;
        return false;
    }
    if (info.uncompressed_size > maxBytes) {
        error = zipPath + ": " + name + " is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    bytes.resize(static_cast<size_t>(info.uncompressed_size));
    // An empty entry skips Read, so n is 0 and equals the size, and Close still runs.
    const int n = bytes.empty() ? 0 : entry.Read(bytes.data(), static_cast<unsigned>(bytes.size()));
    // Closing checks the CRC of the whole entry.
    if (n != static_cast<int>(bytes.size()) || entry.Close() != UNZ_OK) {
        error = zipPath + ": " + name + " is damaged";
        bytes.clear();
        return false;
    }
    found = true;
    return true;
}

}  // namespace updatetool
