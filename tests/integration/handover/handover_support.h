// What the Windows hand-over tests share: a directory of their own, files
// written and read back whole, and the build's programs as Windows names
// them.
#pragma once

#include "platform/os/text_conv.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace handover {

namespace fs = std::filesystem;

// Below the prefix's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        path_ = fs::path(base) / ("handover-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file of the build tree: the compile definitions give it with '/'
// separators below drive Z:.
inline fs::path BuildFile(const char* dir, const char* name)
{
    return fs::path(os::FromUtf8(std::string(dir) + name)).make_preferred();
}

}  // namespace handover
