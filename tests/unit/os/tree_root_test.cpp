// Names resolved below a directory never lead out of it, whether the
// kernel resolves them (openat2) or, where openat2 cannot be used, the walk
// of one component at a time: kernels without it (ENOSYS) and sandboxes
// whose seccomp policy refuses it (EPERM, as container runtimes do).
#include "platform/os/tree_root.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The "name" file each directory of the fixture holds, read through fd.
std::string NameOf(int dirFd)
{
    // Opens "name" relative to the descriptor, so the result tells which directory a lookup really
    // reached, not which path was asked for; a missing file or an empty read gives "unnamed".
    const int fd = ::openat(dirFd, "name", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "unnamed";
    // One read into 64 bytes is enough for the fixture's short names ("root", "sub", "deeper",
    // "outside").
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "unnamed";
}

// Runs body in a child process and returns what it returned. With
// refusal set, the child's openat2 calls fail with that error before
// body runs (a seccomp filter like a container runtime's).
std::string InChild(int refusal, const std::function<std::string()>& body)
{
    // The pipe carries the child's result text back to the parent.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return "no pipe";
    // The seccomp filter cannot be removed once installed, so it goes into a forked child and the
    // test process itself keeps openat2.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The parent receives "no filter" when installing the filter fails, so every expectation
        // then fails visibly.
        std::string out = "no filter";
        // On any architecture other than x86-64 the first jump falls through to allow everything.
        // On x86-64 the syscall number is loaded: openat2 returns the refusal as its errno, and
        // every other call is allowed.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(refusal) & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        // The program length is the instruction count, seven here.
        sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        // A refusal of 0 runs the body unfiltered (the "Available" case). Without privileges,
        // PR_SET_NO_NEW_PRIVS must succeed before a filter may be installed, and the short-circuit
        // only tries the filter after it does.
        if (refusal == 0 || (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                             ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0))
            out = body();
        // _exit keeps the forked copy from running the test framework's exit handlers. A short
        // write gives status 1, which the parent reports as a failure.
        const ssize_t written = ::write(fds[1], out.data(), out.size());
        ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    // The parent closed its own write end first, so the read loop reaches end of file once the
    // child exits.
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    // A failed fork, a failed wait, a signal or a nonzero status all return "child failed: "
    // followed by whatever arrived.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed: " + out;
    return out;
}

// One lookup, with its expected outcome under each way of resolving names.
struct Lookup {
    const char* what;
    // Runs inside the child, against the root opened there.
    std::function<std::string(const os::TreeRoot&)> run;
    const char* withOpenat2;  // what the kernel's resolution gives
    const char* withoutIt;    // what the walk gives (stricter with links)
};

// Gives "refused" when TreeRoot yields no directory; otherwise gives the name of the directory
// reached.
std::string Directory(const os::TreeRoot& root, const char* relative)
{
    const os::Directory dir = root.OpenDirectory(relative);
    return dir ? NameOf(dir.Handle().Get()) : "refused";
}

std::string Parent(const os::TreeRoot& root, const char* relative)
{
    std::string leaf;
    // OpenParent returns the containing directory and sets leaf to the last component. For
    // example, "sub/deeper/file" gives deeper and "file", which reads as "deeper holds file". The
    // leaf need not exist.
    const os::Directory dir = root.OpenParent(relative, leaf);
    return dir ? NameOf(dir.Handle().Get()) + " holds " + leaf : "refused";
}

// The parameter is the errno the filter makes openat2 fail with; 0 means no filter.
class TreeRootWalk : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // Layout: root, root/sub and root/sub/deeper, plus outside as a sibling of root. Each
        // holds a name file containing its last path component.
        for (const char* dir : {"root", "root/sub", "root/sub/deeper", "outside"}) {
            fs::create_directories(temp_ / dir);
            testsupport::WriteFile(temp_ / dir / "name", fs::path(dir).filename().string());
        }
        // There are three links: inner points to sub and stays below root, out escapes through
        // "..", and absolute names outside by its full path.
        fs::create_symlink("sub", temp_ / "root/inner");
        fs::create_symlink("../outside", temp_ / "root/out");
        fs::create_symlink(temp_ / "outside", temp_ / "root/absolute");
    }

    TempDir temp_;
};

TEST_P(TreeRootWalk, NamesStayBelowTheRoot)
{
    // The two columns differ only for "link that stays inside": the kernel follows that link,
    // while the walk refuses it.
    const std::vector<Lookup> lookups = {
        {"the root", [](const os::TreeRoot& r) { return Directory(r, ""); }, "root", "root"},
        {"a directory", [](const os::TreeRoot& r) { return Directory(r, "sub/deeper"); }, "deeper", "deeper"},
        {"a parent", [](const os::TreeRoot& r) { return Parent(r, "sub/deeper/file"); }, "deeper holds file",
         "deeper holds file"},
        {"a file at the root", [](const os::TreeRoot& r) { return Parent(r, "file"); }, "root holds file",
         "root holds file"},
        {"dot-dot out", [](const os::TreeRoot& r) { return Directory(r, "../outside"); }, "refused", "refused"},
        {"dot-dot out on the way", [](const os::TreeRoot& r) { return Parent(r, "sub/../../outside/x"); }, "refused",
         "refused"},
        {"absolute name", [](const os::TreeRoot& r) { return Directory(r, "/tmp"); }, "refused", "refused"},
        {"relative link out", [](const os::TreeRoot& r) { return Directory(r, "out"); }, "refused", "refused"},
        {"relative link out on the way", [](const os::TreeRoot& r) { return Parent(r, "out/x"); }, "refused",
         "refused"},
        {"absolute link out", [](const os::TreeRoot& r) { return Parent(r, "absolute/x"); }, "refused", "refused"},
        {"link that stays inside", [](const os::TreeRoot& r) { return Directory(r, "inner"); }, "sub", "refused"},
        {"the link itself", [](const os::TreeRoot& r) {
             // StatEntry examines "out" itself and does not follow it, so both modes give "link"
             // even though the target lies outside.
             os::EntryStatus st;
             return r.StatEntry("out", st) ? (st.IsLink() ? "link" : "followed") : "missing";
         },
         "link", "link"},
    };
    // Any nonzero refusal (ENOSYS or EPERM) expects the walk's outcome.
    const int refusal = GetParam();
    const std::string rootPath = (temp_ / "root").string();
    // Open and every lookup run in the same filtered child; the results come back as one line
    // each.
    const std::string results = InChild(refusal, [&] {
        os::TreeRoot root;
        // Returns a single line, so the line-count assertion below fails.
        if (!root.Open(rootPath)) return std::string("root not opened");
        std::string out;
        for (const Lookup& l : lookups) out += l.run(root) + "\n";
        return out;
    });
    std::vector<std::string> lines;
    // Splits at each newline, so text after the last one is dropped.
    for (std::size_t at = 0, eol; (eol = results.find('\n', at)) != std::string::npos; at = eol + 1)
        lines.push_back(results.substr(at, eol - at));
    // Stops the test before the loop below could index past the end.
    ASSERT_EQ(lines.size(), lookups.size()) << results;
    for (std::size_t i = 0; i < lookups.size(); ++i)
        EXPECT_EQ(lines[i], refusal ? lookups[i].withoutIt : lookups[i].withOpenat2) << lookups[i].what;
}

// Runs three times, with 0, ENOSYS and EPERM; the name generator gives readable test names.
INSTANTIATE_TEST_SUITE_P(Openat2, TreeRootWalk, ::testing::Values(0, ENOSYS, EPERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("Available")
                                                    : info.param == ENOSYS ? std::string("Missing")
                                                                           : std::string("RefusedBySandbox");
                         });

}  // namespace
