// An archive and its current entry, opened for reading and closed by their
// owners.
#pragma once

#include "platform/os/text_conv.h"

#include <unzip.h>

namespace platform_zip {

class ZipArchive {
public:
    // Null get() when the file is missing or not a zip archive.
    explicit ZipArchive(const os::NativeString& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    unzFile get() const { return handle_; }

private:
    unzFile handle_;
};

// The archive's current entry; closing it checks the CRC once the whole
// entry has been read.
class ZipEntry {
public:
    explicit ZipEntry(unzFile zip) : zip_(zip), open_(unzOpenCurrentFile(zip) == UNZ_OK) {}
    ~ZipEntry() { Close(); }
    ZipEntry(const ZipEntry&) = delete;
    ZipEntry& operator=(const ZipEntry&) = delete;
    bool IsOpen() const { return open_; }
    int Read(void* buffer, unsigned size) { return unzReadCurrentFile(zip_, buffer, size); }
    // UNZ_OK, or UNZ_CRCERROR when the whole entry was read and its data
    // does not match its checksum.
    int Close()
    {
        if (!open_) return UNZ_OK;
        open_ = false;
        return unzCloseCurrentFile(zip_);
    }

private:
    unzFile zip_;
    bool open_;
};

}  // namespace platform_zip
