// A small file system of a test's own, for a disk that fills up: the test
// runs again in a mount namespace (a user namespace too when it is not run
// as root), where it mounts a tmpfs that nothing outside the process sees.
//
//   if (!testsupport::InMountNamespace()) {
//       RUN_IN_MOUNT_NAMESPACE();
//       return;
//   }
//   ASSERT_TRUE(testsupport::MountSmallDisk(dir, 4 << 20));
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

constexpr const char* kMountNamespaceVariable = "LAUNCHER_TEST_IN_MOUNT_NAMESPACE";

inline bool InMountNamespace() { return std::getenv(kMountNamespaceVariable) != nullptr; }

// Runs argv (found on the PATH) and returns its exit code, -1 when it did
// not exit normally.
inline int RunWaiting(const std::vector<std::string>& argv, char** env = environ)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The unshare options that make the namespace: a user namespace too unless
// run as root; empty when this machine makes none.
inline std::string MountNamespaceOptions()
{
    const std::string options = ::geteuid() == 0 ? "-m" : "-Urm";
    return RunWaiting({"unshare", options, "true"}) == 0 ? options : std::string();
}

// This test's own process run again in a namespace, with only this test
// selected; its exit code, or -1 when no namespace can be made.
inline int RerunInMountNamespace()
{
    const std::string options = MountNamespaceOptions();
    if (options.empty()) return -1;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kMountNamespaceVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    return RunWaiting({"unshare", options, self, filter}, envp.data());
}

// Mounts an empty tmpfs of sizeBytes over dir (created when missing).
inline bool MountSmallDisk(const std::filesystem::path& dir, std::uint64_t sizeBytes)
{
    std::filesystem::create_directories(dir);
    const std::string options = "size=" + std::to_string(sizeBytes) + ",mode=0755";
    return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Fills the file system holding dir up to leaving about bytes free, with
// the file dir/name; false when it holds less.
inline bool LeaveFree(const std::filesystem::path& dir, std::uint64_t bytes, const std::string& name = "filler")
{
    std::error_code error;
    std::filesystem::remove(dir / name, error);
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) != 0) return false;
    const std::uint64_t available = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (available < bytes) return false;
    std::FILE* out = std::fopen((dir / name).c_str(), "wb");
    if (!out) return false;
    const std::string block(1 << 16, 'f');
    for (std::uint64_t left = available - bytes; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        if (std::fwrite(block.data(), 1, n, out) != n) break;
        left -= n;
    }
    return std::fclose(out) == 0;
}

}  // namespace testsupport

// In a test body: runs the test again in a mount namespace and takes its
// result; skips when this machine makes no such namespace.
#define RUN_IN_MOUNT_NAMESPACE()                                                                      \
    do {                                                                                              \
        const int rerun = ::testsupport::RerunInMountNamespace();                                     \
        if (rerun < 0) GTEST_SKIP() << "this machine makes no mount namespace (unshare) for a test"; \
        EXPECT_EQ(rerun, 0) << "the test failed in its mount namespace (its output is above)";        \
    } while (0)
