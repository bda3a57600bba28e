// Pack patches for update packages. The launcher applies two kinds:
// "login.dat.i" is merged with the package's "login.dat" into the installed
// pack (entries rewritten in place when they do not grow, appended after
// the end of the data file otherwise; new entries appended), and every
// other ".i" file of a ".upd" package only marks the entries it names as
// not present locally. The builders here plan the patch that brings an old
// pack to exactly the new one, and say why when the launcher cannot get
// there.
//
// Formats (little-endian): an index is a 136-byte header and 20-byte
// records (dataOffset, dataSize, u16, u16, u32, u32); a patch index is a
// header and 24-byte records, the same six fields (dataOffset into the
// package's data file) and the slot they replace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace updatetool {

// A piece of a file.
struct FileRange {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

struct PackPatch {
    std::string index;            // the patch index
    std::vector<FileRange> data;  // the patch data file: these pieces of the new data file, back to back
    size_t entries = 0;
};

// The patch whose merge turns the old pack (data file and index) into
// exactly the new one. False, with why, when no patch can: the merge never
// rewrites the header, never removes or moves an entry that keeps its size
// or shrinks, appends in order after the old end of the data file, and
// never touches bytes outside the entries it writes.
bool BuildMergePatch(const std::string& oldDataPath, const std::string& oldIndex, const std::string& newDataPath,
                     const std::string& newIndex, PackPatch& patch, std::string& why);

// What a ".upd" package carries for another pack's index so that the
// launcher's index patch gives exactly newIndex: when oldIndex is null (the
// index is not installed) the new file itself, which the launcher copies
// and marks; otherwise a patch index of the changed entries. False, with
// why, when the new index has entries with local data or other changes an
// index patch cannot make.
bool BuildIndexPatch(const std::string* oldIndex, const std::string& newIndex, std::string& shipped, std::string& why);

}  // namespace updatetool
