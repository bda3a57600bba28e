// Replacing a file by writing a new one beside it and renaming that over
// it, so that readers and a crash see either the old or the new file, never
// a mix. The one way the launcher, its programs and its tools replace a
// whole file.
#pragma once

#include "platform/os/unique_fd.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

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

    // Creates tempName in the directory dirFd (which must stay open until
    // the end) as a new, empty file with mode. An entry already there
    // under that name (a leftover, or a planted link) is removed first and
    // never followed; with removeExisting false it stays, and the result is
    // false with errno EEXIST (for writers whose directory may hold a file
    // of that name that is not theirs to remove).
    bool Create(int dirFd, std::string targetName, std::string tempName, mode_t mode, bool removeExisting = true);
    int Fd() const { return fd_.Get(); }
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

    int dirFd_ = -1;
    std::string target_;
    std::string temp_;
    UniqueFd fd_;
};

struct ReplaceOptions {
    // Mode of the new file; by default that of the file it replaces, or
    // 0644 when there is none.
    std::optional<mode_t> mode;
    // False: fail when the target exists (it is then left alone).
    bool replace = true;
    Durability durability = Durability::kContent;
    // Appended to the target's name for the temporary file; writers of one
    // file in several processes need different ones.
    std::string tempSuffix = ".~new";
};

// Opens the directory that holds path (for the *at calls) and yields the
// last component in name; an invalid handle when there is none.
UniqueFd OpenParentDirectory(const std::string& path, std::string& name);

// Writes bytes as the whole new content of path. Only a regular file (or a
// missing one) is replaced. On failure path is untouched, errno tells why
// and the result is false.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, const ReplaceOptions& options = {});

// The same for the launcher's wide paths, keeping the file's mode, with
// the content on disk before it takes the name.
bool ReplaceFileContent(const std::wstring& path, std::string_view bytes);

}  // namespace os
