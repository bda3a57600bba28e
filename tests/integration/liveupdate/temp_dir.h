// A directory of the test's own, removed with everything below it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace testutil {

class TempDir {
public:
    // A name no other directory has: creating it fails when it exists.
    TempDir()
    {
        std::random_device seed;
        std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int i = 0; i < 100 && path_.empty(); ++i) {
            char name[40];
            std::snprintf(name, sizeof name, "liveupdate-test-%016llx", static_cast<unsigned long long>(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(base / name, ec)) path_ = base / name;
        }
        std::error_code ec;
        if (!path_.empty()) std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // With a trailing '/'.
    std::string path() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

}  // namespace testutil
