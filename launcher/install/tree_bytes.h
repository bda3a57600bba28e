// The size of a directory tree, for installation progress.
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace install {

// Sum of the sizes of the regular files below dir (hidden ones included;
// links are neither counted nor followed). False when the tree cannot be
// read.
bool TreeBytes(const wxString& dir, std::uint64_t& bytes);

}  // namespace install
