// Whether the disk has room for the next step of an update. Asked before a
// package is unpacked and before it is installed, so that a full disk stops
// the update before anything changes instead of half-way.
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace install {

struct SpaceNeed {
    std::uint64_t needed = 0;     // bytes the step will take at most
    std::uint64_t available = 0;  // bytes the file system offers this process
    bool Enough() const { return needed <= available; }
};

// Unpacking the archive into a directory beside it.
bool SpaceToUnpack(const wxString& archive, SpaceNeed& need);

// Installing the unpacked package at unpackDir into programDir: new files
// whole, replaced ones by what they grow (plus the largest of them, which a
// replacement by rename holds twice for a moment), each pack merge by the
// package's data and twice its index (the index and its undo). A full
// package keeps everything it replaces until it is installed: all of it is
// new. On the safe side: every file counts whole blocks and a block of
// bookkeeping.
bool SpaceToInstall(const wxString& unpackDir, const wxString& programDir, bool fullPackage, bool plainIndexCopy,
                    SpaceNeed& need);

// "12.3 MB": how the player is told a size.
wxString MegabytesText(std::uint64_t bytes);

}  // namespace install
