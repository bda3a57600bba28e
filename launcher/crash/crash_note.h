// The launcher's own note in its dumps: a user stream of UTF-8 text lines,
// "Program=<executable name>" and, when "version.ini" in the program
// directory can be read, "Version=..." and "LVersion=...".
#pragma once

#include <cstdint>
#include <string>

namespace crash {

constexpr std::uint32_t kLauncherNoteStream = 0x4C4E4F54;  // "LNOT"

std::string LauncherNote(const std::wstring& programDir, const std::wstring& programFileName);

}  // namespace crash
