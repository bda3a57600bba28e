#include "zip_reader.h"

#include <unzip.h>

#include <memory>

namespace updatetool {
namespace {

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using OpenZip = std::unique_ptr<void, ZipCloser>;

struct EntryCloser {
    void operator()(void* zip) const { unzCloseCurrentFile(zip); }
};
using OpenEntry = std::unique_ptr<void, EntryCloser>;

}  // namespace

bool ReadZipEntry(const std::string& zipPath, const std::string& name, size_t maxBytes, std::string& bytes, bool& found,
                  std::string& error)
{
    bytes.clear();
    found = false;
    OpenZip zip(unzOpen64(zipPath.c_str()));
    if (!zip) {
        error = zipPath + " is not a zip file the launcher can unpack";
        return false;
    }
    if (unzLocateFile(zip.get(), name.c_str(), 1) != UNZ_OK) return true;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip.get()) != UNZ_OK) {
        error = zipPath + ": cannot read " + name;
        return false;
    }
    OpenEntry entry(zip.get());
    if (info.uncompressed_size > maxBytes) {
        error = zipPath + ": " + name + " is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    bytes.resize(static_cast<size_t>(info.uncompressed_size));
    const int n = bytes.empty() ? 0 : unzReadCurrentFile(zip.get(), bytes.data(), static_cast<unsigned>(bytes.size()));
    // Closing checks the CRC of the whole entry.
    if (n != static_cast<int>(bytes.size()) || unzCloseCurrentFile(entry.release()) != UNZ_OK) {
        error = zipPath + ": " + name + " is damaged";
        bytes.clear();
        return false;
    }
    found = true;
    return true;
}

}  // namespace updatetool
