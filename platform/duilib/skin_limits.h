// What one skin may hold. A skin beyond any of these is refused whole, with
// an error record naming what was refused; the limits lie far above what
// real skins need (the default skins: 24 controls, nesting 3 deep, nothing
// beyond 1000 pixels, fonts up to 44 pixels, images up to 311 KB and 1000
// pixels, 79 files in bt.dat) and low enough that a damaged or hostile
// archive neither runs the builder out of stack nor the painter out of
// memory. docs/skin-format.md lists them for skin authors.
#pragma once

#include <cstdint>

namespace DuiLib::skin {

// Elements inside elements below <Window> (its controls are at depth 1).
constexpr int kMaxNesting = 100;
// Controls of one skin file.
constexpr int kMaxControls = 5000;
// Every coordinate and length a skin gives in pixels (positions, sizes,
// caption, corners, paddings, borders, row heights), as an absolute value;
// also the width and height of an image.
constexpr long kMaxPixels = 8192;
// Font sizes in pixels, from 1.
constexpr int kMaxFontSize = 512;
// One file of the archive, unpacked (skin files and images alike).
constexpr std::uint64_t kMaxEntryBytes = 8u << 20;
// Files in the archive.
constexpr std::uint64_t kMaxEntries = 10000;

}  // namespace DuiLib::skin
