// The program directory: where the running executable lives, with a
// trailing separator ('\' on Windows, '/' elsewhere), so that names are
// appended to it directly.
#pragma once

#include <string>

namespace os {

std::wstring ProgramDirectory();
// Tests run from the build tree but act on a program directory of their own.
void SetProgramDirectoryOverride(const std::wstring& dir);

}  // namespace os
