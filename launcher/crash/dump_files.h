// Names of the dump files in the program directory and the limit on their
// number: "<program>_YYYYMMDD-HHMMSS.dmp" from the crash time in local time,
// with "-2", "-3", ... before ".dmp" for further crashes in the same second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace crash {

constexpr std::size_t kDumpsKept = 10;

// programFileName is the executable's name; an extension (".exe") is left out.
std::wstring DumpFileName(const std::wstring& programFileName, std::int64_t crashTime, int sequence = 1);
// The first dump file name of the crash time that names no entry of
// directory yet (no file, directory or link, whether or not it leads
// anywhere).
std::wstring UnusedDumpFileName(const std::wstring& directory, const std::wstring& programFileName,
                                std::int64_t crashTime);
// Deletes the program's dumps in directory except the `keep` newest (by
// their modification times; dumps of the same time by the time and number
// in their names). Other files are never touched.
void KeepNewestDumps(const std::wstring& directory, const std::wstring& programFileName, std::size_t keep);

}  // namespace crash
