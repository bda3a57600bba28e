// Whole-file reads and atomic writes for the tool.
#pragma once

#include <string>

namespace updatetool {

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);
// Writes to a temporary file beside path and renames it into place. With
// exclusive, an existing file is left alone and the write fails.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode, bool exclusive,
                         std::string& error);

}  // namespace updatetool
