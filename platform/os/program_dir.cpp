#include "program_dir.h"

#include "text_conv.h"

#include <mutex>
#include <unistd.h>

namespace os {
namespace {
std::mutex gMutex;
std::wstring gOverride;
}  // namespace

std::wstring ProgramDirectory()
{
    {
        std::lock_guard lock(gMutex);
        if (!gOverride.empty()) return gOverride;
    }
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return L"./";
    std::string path(buf, static_cast<size_t>(n));
    auto slash = path.rfind('/');
    path = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    return FromUtf8(path);
}

void SetProgramDirectoryOverride(const std::wstring& dir)
{
    std::lock_guard lock(gMutex);
    gOverride = dir;
    if (!gOverride.empty() && gOverride.back() != L'/') gOverride += L'/';
}

}  // namespace os
