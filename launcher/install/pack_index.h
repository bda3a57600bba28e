// The pack index tables the installation loads, and their loaders. The
// format itself is in pack_format.h.
#pragma once

#include "launcher/install/pack_format.h"
#include "platform/os/file_handle.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pack {

struct PackIndex {
    wxString path;
    std::uint32_t count = 0;
    std::vector<PackIndexRecord> records;

    // Absolute file position of one field of a slot.
    static std::uint64_t FieldPosition(std::uint32_t slot, Field field)
    {
        return kHeaderSize + std::uint64_t{kPackRecordSize} * slot + field;
    }
};

struct PatchIndex {
    wxString path;
    std::uint32_t count = 0;
    std::vector<PatchIndexRecord> records;
};

// Both fail when the file cannot be opened or read, or is shorter than the
// header. A trailing partial record is ignored.
bool LoadPackIndex(const wxString& path, PackIndex& out);
// The same through an open file (out.path is left as it is).
bool LoadPackIndex(const os::FileHandle& fd, PackIndex& out);
bool LoadPatchIndex(const wxString& path, PatchIndex& out);

// The stored bytes of count records: the records themselves where the host
// is little-endian, else their encoding in scratch.
const unsigned char* StoredBytes(const PackIndexRecord* records, std::size_t count,
                                 std::vector<unsigned char>& scratch);

}  // namespace pack
