// An open directory and the operations on the names in it. A name is one
// component (UTF-8, no separator); a link in it is never followed: it is
// described, removed or renamed as the link itself, and opening it fails.
// Errors leave errno set (on Windows too, translated from the system's
// code), so that callers can tell a missing name (ENOENT) or an existing
// one (EEXIST) from a failure.
#pragma once

#include "platform/os/entry_status.h"
#include "platform/os/file_handle.h"
#include "platform/os/text_conv.h"

#include <cstdint>
#include <string>
#include <vector>

namespace os {

enum class FileAccess : std::uint8_t { kRead, kWrite, kReadWrite };

enum class Creation : std::uint8_t {
    kOpenExisting,  // fails with ENOENT when it is missing
    kCreateNew,     // fails with EEXIST when the name exists
    kOpenOrCreate,
    kTruncateExisting,  // an existing file emptied; ENOENT when it is missing
};

class Directory {
public:
    Directory() = default;
    explicit Directory(FileHandle handle) : handle_(std::move(handle)) {}
    explicit operator bool() const { return static_cast<bool>(handle_); }
    const FileHandle& Handle() const { return handle_; }

    // Opens the directory at path; with followLink false, a link in its
    // last component is refused.
    static Directory OpenPath(const NativeString& path, bool followLink = true);
    // A second handle on the same directory.
    Directory Duplicate() const;

    // With followLink, a link in name is followed (what it names is
    // described).
    bool Status(const std::string& name, EntryStatus& out, bool followLink = false) const;
    // Opens or creates the regular file name; a new file gets permissions
    // (POSIX bits, whatever the umask; no meaning on Windows).
    FileHandle OpenFile(const std::string& name, FileAccess access, Creation creation = Creation::kOpenExisting,
                        std::uint32_t permissions = 0644) const;
    Directory OpenSubdirectory(const std::string& name) const;
    // EEXIST when the name exists (whatever it is).
    bool MakeDirectory(const std::string& name, std::uint32_t permissions = 0755) const;
    // Removes a file or a link; a directory is refused (EISDIR or EPERM).
    bool RemoveFile(const std::string& name) const;
    // Removes an empty directory.
    bool RemoveEmptyDirectory(const std::string& name) const;
    // Renames name to toName in the directory to (both on one file system:
    // EXDEV otherwise). With replace false, EEXIST when toName exists.
    bool Rename(const std::string& name, const Directory& to, const std::string& toName, bool replace = true) const;
    // The names in the directory, without "." and "..".
    bool List(std::vector<std::string>& names) const;
    // Makes the directory's entries durable (new names, renames, removals).
    bool Sync() const;

private:
    FileHandle handle_;
};

// Opens the file at path for reading; with followLink false, a link in
// its last component is refused.
FileHandle OpenFileForReading(const NativeString& path, bool followLink = true);

// Sets the POSIX permission bits of an open file; true and nothing done on
// Windows.
bool SetPermissions(const FileHandle& file, std::uint32_t permissions);
// Sets the modification time and the last access time of an open file to
// seconds since 1970 (UTC).
bool SetFileTimes(const FileHandle& file, std::int64_t seconds);
// Cuts or extends the open file to size bytes.
bool Truncate(const FileHandle& file, std::uint64_t size);

}  // namespace os
