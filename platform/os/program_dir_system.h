// The system's side of program_dir.h.
#pragma once

#include <string>

namespace os {

#ifdef _WIN32
constexpr wchar_t kPathSeparator = L'\\';
#else
constexpr wchar_t kPathSeparator = L'/';
#endif

// The full path of the running executable; empty when unknown.
std::wstring ExecutablePathOfThisProcess();

}  // namespace os
