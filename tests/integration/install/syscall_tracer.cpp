/*
 * Runs a program under ptrace, counts the system calls by which it changes files, and kills it or
 * rewrites one call's result at the point a plan chooses. RunTraced forks a child that asks to be
 * traced and stops itself. The parent sets options, then waits on every traced process and sorts
 * each stop into an exit, a fork event, an exec event, a system-call stop or a signal stop. Only
 * the target's calls after its exec are counted and checked against the plan. CallPath and
 * DescriptorPath read paths out of the tracee for plan predicates.
 */
#include "syscall_tracer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <string_view>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__aarch64__)
#include <elf.h>
#endif

namespace crashtest {
namespace {

bool IsOneOf(long number, std::initializer_list<long> numbers)
{
    for (long n : numbers) {
        if (n == number) return true;
    }
    return false;
}

// Called at a system-call exit stop. The kernel reports errors as a negative errno, so -failErrno
// reads as a failure in the tracee.
bool SetReturnValue(int pid, long value)
{
#if defined(__x86_64__)
    user_regs_struct regs {};
    if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) return false;
    // On x86-64, rax holds a system call's return value.
    regs.rax = static_cast<unsigned long long>(value);
    return ptrace(PTRACE_SETREGS, pid, nullptr, &regs) == 0;
#elif defined(__aarch64__)
    user_regs_struct regs {};
    iovec io{&regs, sizeof regs};
    if (ptrace(PTRACE_GETREGSET, pid, NT_PRSTATUS, &io) != 0) return false;
    // On AArch64, x0 holds the return value and is reached through the NT_PRSTATUS register set.
    regs.regs[0] = static_cast<unsigned long long>(value);
    return ptrace(PTRACE_SETREGSET, pid, NT_PRSTATUS, &io) == 0;
#else
    (void)pid;
    (void)value;
    return false;
#endif
}

[[noreturn]] void RunChild(const std::vector<std::string>& argv, bool shortLivedParent, const int release[2])
{
    // Only the tracer may hold the pipe's writing end: its closing ends
    // the short-lived parent.
    if (release[1] >= 0) close(release[1]);
    const int releaseFd = release[0];
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Exit code 120 reaches the tracer's first waitpid as an exit instead of a stop, so RunTraced
    // returns an untraced result.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(120);
    // Stops so the tracer can set its options before any exec.
    raise(SIGSTOP);
    if (shortLivedParent) {
        const pid_t program = fork();
        if (program == 0) {
            // execv does no PATH search, so argv[0] must be a path to the program.
            execv(args[0], args.data());
            _exit(121);
        }
        // Ends when the tracer closes its end of the pipe.
        char byte = 0;
        // read returns 0 once every writing end is closed. The pipe is O_CLOEXEC, so the exec'd
        // program holds no end of it.
        while (read(releaseFd, &byte, 1) > 0) {
        }
        // _exit skips atexit handlers and the stdio buffers copied from the test process.
        _exit(0);
    }
    execv(args[0], args.data());
    _exit(121);
}

}  // namespace

bool ChangesFiles(const Syscall& call)
{
    const long n = call.number;
    // openat takes (dirfd, path, flags), open takes (path, flags). An open that neither creates
    // nor truncates is not counted.
    if (n == SYS_openat) return (call.args[2] & (O_CREAT | O_TRUNC)) != 0;
#ifdef SYS_open
    if (n == SYS_open) return (call.args[1] & (O_CREAT | O_TRUNC)) != 0;
#endif
#ifdef SYS_rename
    // The legacy path calls exist only on some architectures (x86-64, not AArch64); SYS_rename
    // stands guard for the whole group.
    if (IsOneOf(n, {SYS_rename, SYS_unlink, SYS_rmdir, SYS_mkdir, SYS_link, SYS_symlink, SYS_chmod, SYS_truncate,
                    SYS_creat})) {
        return true;
    }
#endif
    return IsOneOf(n, {SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_pwritev2, SYS_copy_file_range,
                       SYS_sendfile, SYS_ftruncate, SYS_fallocate, SYS_renameat, SYS_renameat2, SYS_unlinkat,
                       SYS_mkdirat, SYS_linkat, SYS_symlinkat, SYS_fsync, SYS_fdatasync, SYS_syncfs,
                       SYS_sync_file_range, SYS_fchmod, SYS_fchmodat, SYS_utimensat});
}

std::string DescriptorPath(int pid, std::uint64_t fd)
{
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    // One byte is kept spare; a failed or empty readlink gives "".
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

std::string CallPath(const Syscall& call, int pathArg, int dirArg)
{
    std::string path;
    char chunk[256];
    // Reads the tracee's string in 256-byte chunks until a NUL, up to about 4096 bytes. A chunk
    // read that fails or returns nothing gives "".
    for (std::uint64_t at = call.args[pathArg]; path.size() < 4096; at += sizeof chunk) {
        iovec local{chunk, sizeof chunk};
        iovec remote{reinterpret_cast<void*>(at), sizeof chunk};
        const ssize_t n = process_vm_readv(call.pid, &local, 1, &remote, 1, 0);
        if (n <= 0) return {};
        const std::size_t end = std::string_view(chunk, static_cast<std::size_t>(n)).find('\0');
        path.append(chunk, end == std::string_view::npos ? static_cast<std::size_t>(n) : end);
        if (end != std::string_view::npos) break;
    }
    // Empty and absolute paths, dirArg -1 and AT_FDCWD return the string as read. The int cast
    // compares the 32-bit dirfd that sits in a 64-bit slot, so AT_FDCWD (negative) matches.
    if (path.empty() || path[0] == '/' || dirArg < 0 || static_cast<int>(call.args[dirArg]) == AT_FDCWD) return path;
    const std::string dir = DescriptorPath(call.pid, call.args[dirArg]);
    // An unresolvable directory gives "" rather than a path relative to the wrong place.
    return dir.empty() ? std::string() : dir + "/" + path;
}

bool TracingAvailable(std::string& why)
{
#if !defined(__x86_64__) && !defined(__aarch64__)
    why = "rewriting a system call's result is implemented for x86-64 and AArch64 only";
    return false;
#else
    // A trace of /bin/true with an empty plan that ends with exit code 0 shows ptrace works here.
    const TraceResult probe = RunTraced({"/bin/true"}, {});
    if (!probe.traced || probe.exitCode != 0) {
        why = "this machine does not let a process trace its children (ptrace)";
        return false;
    }
    return true;
#endif
}

TraceResult RunTraced(const std::vector<std::string>& argv, const TracePlan& plan)
{
    TraceResult result;
    int release[2] = {-1, -1};
    if (plan.shortLivedParent && pipe2(release, O_CLOEXEC) != 0) return result;
    const pid_t first = fork();
    if (first < 0) return result;
    if (first == 0) RunChild(argv, plan.shortLivedParent, release);
    // Only the child keeps the reading end.
    if (release[0] >= 0) close(release[0]);

    int status = 0;
    // The first stop must be RunChild's SIGSTOP; anything else means the child ended before it was
    // traced.
    if (waitpid(first, &status, __WALL) != first || !WIFSTOPPED(status)) {
        if (release[1] >= 0) close(release[1]);
        return result;
    }
    // TRACESYSGOOD marks system-call stops with 0x80, EXITKILL ends the tracees if the tracer
    // dies, TRACEEXEC reports execs, and TRACEFORK attaches the forked program.
    long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC;
    if (plan.shortLivedParent) options |= PTRACE_O_TRACEFORK;
    ptrace(PTRACE_SETOPTIONS, first, nullptr, options);
    result.traced = true;

    std::set<int> alive{first};
    // With a short-lived parent, the target stays 0 until a fork event names it, so the middle
    // parent's calls are never counted.
    int target = plan.shortLivedParent ? 0 : first;
    bool counting = false;
    bool killPending = false;     // kill when the current call returns
    bool failPending = false;     // rewrite the current call's result
    bool failDone = false;
    bool getppidPending = false;  // the target asks for its parent
    bool holdTarget = false;      // the target waits until its parent has ended
    bool parentReleased = false;
    // A new child's first SIGSTOP and its parent's fork event may arrive in either order.
    std::set<int> early;          // new processes stopped before their fork event
    std::set<int> expected;       // new processes whose first stop is still to come
    auto resume = [&](int pid, int signal) {
        // A held target stays stopped until the first process exits.
        if (pid == target && holdTarget) return;
        ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
    };
    auto releaseParent = [&] {
        if (release[1] >= 0) close(release[1]);
        release[1] = -1;
        parentReleased = true;
    };
    ptrace(PTRACE_SYSCALL, first, nullptr, 0);

    while (!alive.empty()) {
        const int pid = waitpid(-1, &status, __WALL);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            alive.erase(pid);
            if (pid == target) {
                // exitCode is set only on a normal exit and stays -1 after a kill.
                if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
                // Its parent may still wait for the pipe.
                releaseParent();
            }
            // The middle parent is gone, so the held target resumes already handed over to a new
            // parent.
            if (pid == first && holdTarget) {
                holdTarget = false;
                resume(target, 0);
            }
            continue;
        }
        if (!WIFSTOPPED(status)) continue;
        const bool known = alive.count(pid) > 0;
        const int signal = WSTOPSIG(status);
        // For event stops, the ptrace event number sits in bits 16 and up of the status.
        const int event = status >> 16;
        if (event == PTRACE_EVENT_FORK) {
            unsigned long child = 0;
            ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &child);
            // Each fork event makes the newest child the target.
            target = static_cast<int>(child);
            alive.insert(target);
            // If the child's SIGSTOP came first, it sits in early and is resumed now; otherwise
            // its SIGSTOP is expected later.
            if (early.erase(target)) {
                resume(target, 0);
            } else {
                expected.insert(target);
            }
            resume(pid, 0);
            continue;
        }
        if (event == PTRACE_EVENT_EXEC) {
            if (pid == target) counting = true;
            resume(pid, 0);
            continue;
        }
        if (signal == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info {};
            // Calls of other processes, and the target's calls before its exec, pass untouched.
            if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0 || pid != target || !counting) {
                resume(pid, 0);
                continue;
            }
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                Syscall call;
                call.number = static_cast<long>(info.entry.nr);
                call.pid = pid;
                for (int i = 0; i < 6; ++i) call.args[i] = info.entry.args[i];
                if (ChangesFiles(call)) {
                    ++result.fileCalls;
                    if (plan.killWhen && plan.killWhen(call)) {
                        result.killed = true;
                        kill(pid, SIGKILL);
                        // Without a resume the tracee stays stopped at entry, so SIGKILL ends it
                        // before the call runs; its death comes through the next waitpid.
                        continue;
                    }
                    if (plan.killAt != 0 && result.fileCalls == plan.killAt) {
                        result.killed = true;
                        if (!plan.afterCall) {
                            kill(pid, SIGKILL);
                            continue;
                        }
                        killPending = true;
                    }
                }
                // failWhen sees every call, not only file-changing ones, and acts on the first
                // match alone.
                if (!failDone && plan.failWhen && plan.failWhen(call)) {
                    failPending = true;
                    failDone = true;
                }
                // Reset at each entry, so only the exit of a getppid just entered releases the
                // parent.
                getppidPending = plan.shortLivedParent && !parentReleased && call.number == SYS_getppid;
            } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
                if (failPending) {
                    failPending = false;
                    // The call has already run; only the result it reports changes, and failed is
                    // true only if the registers were rewritten.
                    result.failed = SetReturnValue(pid, -plan.failErrno);
                }
                if (killPending) {
                    killPending = false;
                    kill(pid, SIGKILL);
                    continue;
                }
                if (getppidPending) {
                    // It knows its parent now; it goes on once that parent
                    // has ended, so that it finds itself handed over at once.
                    getppidPending = false;
                    // Released only after getppid returned, so the program has the middle parent's
                    // id before that parent ends.
                    releaseParent();
                    holdTarget = alive.count(first) > 0;
                }
            }
            resume(pid, 0);
            continue;
        }
        // The first SIGSTOP of an expected child is swallowed rather than delivered.
        if (signal == SIGSTOP && expected.erase(pid)) {
            resume(pid, 0);
        } else if (signal == SIGSTOP && !known) {
            alive.insert(pid);
            early.insert(pid);
        } else {
            // Any other signal is passed on to the tracee.
            resume(pid, signal);
        }
    }
    // Closes the writing end when the parent was never released, as when the loop ends on a
    // waitpid error.
    if (release[1] >= 0) close(release[1]);
    return result;
}

}  // namespace crashtest
