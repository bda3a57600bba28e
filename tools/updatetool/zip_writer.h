// Writes a zip file (minizip): UTF-8 entry names, Unix permission bits,
// deflated data, zip64 where an entry needs it. The file is written beside
// its destination and moved into place only by Commit, so a failed or
// interrupted build never leaves a half package under the final name.
#pragma once

#include "pack_patch.h"

#include "platform/os/directory.h"
#include "platform/os/replace_file.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace updatetool {

class ZipWriter {
public:
    ZipWriter() = default;
    // Without Commit, the partial file is removed.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool Open(const std::string& path, std::string& error);
    bool AddDirectory(const std::string& name, unsigned mode, std::time_t mtime, std::string& error);
    bool AddBytes(const std::string& name, const std::string& bytes, unsigned mode, std::time_t mtime,
                  std::string& error);
    // The whole file, or the given pieces of it back to back.
    bool AddFile(const std::string& name, const std::string& path, unsigned mode, std::time_t mtime,
                 std::string& error);
    bool AddFileRanges(const std::string& name, const std::string& path, const std::vector<FileRange>& ranges,
                       unsigned mode, std::time_t mtime, std::string& error);
    // Finishes the archive, flushes it to disk and gives it its name.
    bool Commit(std::string& error);

private:
    bool OpenEntry(const std::string& name, bool directory, unsigned mode, std::time_t mtime, std::uint64_t size,
                   std::string& error);
    bool WriteEntryData(const char* data, size_t size, std::string& error);
    bool CloseEntry(std::string& error);
    void Abandon();

    void* zip_ = nullptr;
    std::string path_;
    // The destination's directory and the partial file beside it.
    os::Directory dir_;
    std::optional<os::ReplacementFile> file_;
};

}  // namespace updatetool
