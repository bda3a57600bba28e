// Replacing a file by writing a new one beside it and renaming that over
// it, so that readers and a crash see either the old or the new file, never
// a mix. The one way the launcher, its programs and its tools replace a
// whole file.
#pragma once

#include "platform/os/directory.h"
#include "platform/os/file_handle.h"
#include "platform/os/text_conv.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// What has reached the disk when a replacement returns.
enum class Durability {
    // Nothing is flushed here: the caller flushes many files at once later.
    kDeferred,
    // The new content is on disk before it takes the name, so after a
    // power loss the target is the old file or the whole new one.
    kContent,
    // The rename is on disk as well: after a power loss the target is new.
    kContentAndName,
};

// The temporary file of one replacement. It is removed again unless it was
// committed or kept.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates tempName in the directory dir (which must stay open until
    // the end) as a new, empty file with the permission bits mode. An
    // entry already there under that name (a leftover, or a planted link)
    // is removed first and never followed; with removeExisting false it
    // stays, and the result is false with errno EEXIST (for writers whose
    // directory may hold a file of that name that is not theirs to remove).
    bool Create(const Directory& dir, std::string targetName, std::string tempName, std::uint32_t mode,
                bool removeExisting = true);
    const FileHandle& File() const { return file_; }
    bool WriteAll(std::string_view bytes);
    // Flushes as durability asks, closes the file and renames it over the
    // target; with replace false only where no target exists yet. The
    // temporary name is gone afterwards whatever the result.
    bool Commit(Durability durability, bool replace = true);
    // Flushes as durability asks and closes the file, leaving it under its
    // temporary name for the caller to rename later.
    bool Keep(Durability durability);

private:
    bool Flush(Durability durability);
    void Discard();

    const Directory* dir_ = nullptr;
    std::string target_;
    std::string temp_;
    FileHandle file_;
    std::uint64_t written_ = 0;
};

struct ReplaceOptions {
    // Permission bits of the new file; by default those of the file it
    // replaces, or 0644 when there is none.
    std::optional<std::uint32_t> mode;
    // False: fail when the target exists (it is then left alone).
    bool replace = true;
    Durability durability = Durability::kContent;
    // Appended to the target's name for the temporary file; writers of one
    // file in several processes need different ones.
    std::string tempSuffix = ".~new";
};

// Opens the directory that holds path and yields the last component
// (UTF-8) in name; an invalid handle when there is none.
Directory OpenParentDirectory(const NativeString& path, std::string& name);

// Renames the entry at path (a link is renamed, not followed) to toName in
// the directory to; both on one file system.
bool RenameInto(const NativeString& path, const Directory& to, const std::string& toName);

// Renames the entry at from over to (replacing what to names); both on one
// file system.
bool RenamePath(const NativeString& from, const NativeString& to);

// Writes bytes as the whole new content of path. Only a regular file (or a
// missing one) is replaced. On failure path is untouched, errno tells why
// and the result is false.
bool WriteFileReplacing(const NativeString& path, std::string_view bytes, const ReplaceOptions& options = {});

// The same for the launcher's wide paths, keeping the file's mode, with
// the content on disk before it takes the name.
bool ReplaceFileContent(const std::wstring& path, std::string_view bytes);

}  // namespace os
