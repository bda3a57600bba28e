/*
 * Yields the running executable's directory with a trailing separator, or the test override set
 * under the mutex, which wins whenever it is non-empty.
 */
#include "program_dir.h"

#include "program_dir_system.h"

#include <mutex>

namespace os {
namespace {
std::mutex gMutex;
std::wstring gOverride;

bool IsSeparator(wchar_t c) { return c == L'/' || c == kPathSeparator; }
}  // namespace

std::wstring ProgramDirectory()
{
    {
        std::lock_guard lock(gMutex);
        if (!gOverride.empty()) return gOverride;
    }
    std::wstring path = ExecutablePathOfThisProcess();
    std::size_t cut = path.size();
    while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
    // An unknown executable (empty path) or a bare name with no separator yields the current
    // directory.
    if (cut == 0) return std::wstring(L".") + kPathSeparator;
    path.resize(cut);
    return path;
}

void SetProgramDirectoryOverride(const std::wstring& dir)
{
    std::lock_guard lock(gMutex);
    gOverride = dir;
    if (!gOverride.empty() && !IsSeparator(gOverride.back())) gOverride += kPathSeparator;
}

}  // namespace os
