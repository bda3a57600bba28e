#include "fatal_signal_handler.h"

#include "crash_handoff.h"
#include "minidumper.h"
#include "signal_stack.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace crash {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr std::size_t kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// Made at installation and kept for the life of the process.
struct Prepared {
    char executablePath[PATH_MAX] = {};
    char* argv[3] = {};
    std::vector<std::string> environment;
    std::vector<char*> envp;
    struct sigaction previous[kSignalCount] = {};
};

Prepared* gPrepared = nullptr;
// The thread handling a crash; 0 while none is.
std::atomic<pid_t> gHandlingThread{0};
// Filled by that thread only.
CrashHandoff gHandoff;
EXCEPTION_POINTERS gExceptionPointers;

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void WriteAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The child of the raw clone: a copy of the crashed process that only makes
// system calls until execve replaces it.
[[noreturn]] void ExecDumpWriter(int readFd, int writeFd)
{
    close(writeFd);
    if (readFd == kHandoffFd) {
        fcntl(readFd, F_SETFD, 0);
    } else {
        dup2(readFd, kHandoffFd);
        close(readFd);
    }
    // Nothing else of the crashed process reaches the writer.
    syscall(SYS_close_range, kHandoffFd + 1, ~0U, 0);
    // The writer starts with no signal blocked (the handler's mask would
    // carry over execve).
    const unsigned long noSignals = 0;
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &noSignals, nullptr, sizeof noSignals);
    // The running image itself, even if the file was replaced since.
    execve("/proc/self/exe", gPrepared->argv, gPrepared->envp.data());
    execve(gPrepared->executablePath, gPrepared->argv, gPrepared->envp.data());
    _exit(127);
}

void StartDumpWriterAndWait()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // Not fork(): it runs the process's fork handlers and takes the heap
    // lock. No exit signal either, so that no one else reaps the child.
    const long child = syscall(SYS_clone, 0L, nullptr, nullptr, nullptr, nullptr);
    if (child == 0) ExecDumpWriter(fds[0], fds[1]);
    close(fds[0]);
    if (child < 0) {
        close(fds[1]);
        return;
    }
    // Allowed to trace us (by default only a process's ancestors may). Set
    // before the writer learns of the crash, so it never tries too early.
    prctl(PR_SET_PTRACER, static_cast<unsigned long>(child), 0, 0, 0);
    // A writer gone early must not end us with SIGPIPE.
    const unsigned long pipeSignal = 1UL << (SIGPIPE - 1);
    syscall(SYS_rt_sigprocmask, SIG_BLOCK, &pipeSignal, nullptr, sizeof pipeSignal);
    WriteAll(fds[1], &gHandoff, sizeof gHandoff);
    close(fds[1]);
    int status = 0;
    while (waitpid(static_cast<pid_t>(child), &status, __WALL) < 0 && errno == EINTR) {
    }
}

void FillHandoff(pid_t thread, const siginfo_t* info, const ucontext_t* context, std::int64_t time, bool silent)
{
    gHandoff.magic = kHandoffMagic;
    gHandoff.size = sizeof gHandoff;
    gHandoff.process = getpid();
    gHandoff.thread = thread;
    gHandoff.crashTime = time;
    gHandoff.silent = silent ? 1 : 0;
    std::memcpy(&gHandoff.signal, info, sizeof gHandoff.signal);
    // Only the registers: past them the system's frame is smaller than the
    // library's ucontext_t.
    gHandoff.context.uc_flags = context->uc_flags;
    gHandoff.context.uc_stack = context->uc_stack;
    gHandoff.context.uc_mcontext = context->uc_mcontext;
    gHandoff.hasFloatingPoint = context->uc_mcontext.fpregs != nullptr;
    if (gHandoff.hasFloatingPoint)
        std::memcpy(&gHandoff.floatingPoint, context->uc_mcontext.fpregs, sizeof gHandoff.floatingPoint);
    std::memcpy(gHandoff.executablePath, gPrepared->executablePath, sizeof gHandoff.executablePath);
}

int SignalIndex(int signo)
{
    for (std::size_t i = 0; i < kSignalCount; ++i)
        if (kFatalSignals[i] == signo) return static_cast<int>(i);
    return -1;
}

void OnFatalSignal(int signo, siginfo_t* info, void* context)
{
    const pid_t self = CurrentThreadId();
    pid_t idle = 0;
    if (!gHandlingThread.compare_exchange_strong(idle, self)) {
        // Failing again inside the handler: no dump can be had.
        if (idle == self) _exit(0);
        // Another thread is writing the dump; the process ends when it is done.
        for (;;) pause();
    }
    MiniDumper* dumper = crashDumper.load();
    if (!dumper) {
        // No dumper: the search goes on with the handler before ours (the
        // system's default in the end). A fault repeats on return; a signal
        // sent by a process is raised again.
        const int index = SignalIndex(signo);
        if (index >= 0) sigaction(signo, &gPrepared->previous[index], nullptr);
        gHandlingThread = 0;
        if (info->si_code <= 0) raise(signo);
        return;
    }
    // The crash time and the crash itself are kept for the writer, which
    // reads them from the handed-over record.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    auto* uc = static_cast<ucontext_t*>(context);
    gExceptionPointers = EXCEPTION_POINTERS{info, uc};
    dumper->RecordCrash(now.tv_sec, &gExceptionPointers);
    FillHandoff(self, info, uc, now.tv_sec, dumper->Silent());
    StartDumpWriterAndWait();
    // The crash ends the process quietly, dump or not.
    _exit(0);
}

bool Prepare(Prepared& p)
{
    const ssize_t n = readlink("/proc/self/exe", p.executablePath, sizeof p.executablePath - 1);
    if (n <= 0) return false;
    p.executablePath[n] = '\0';
    static char writerArgument[sizeof kDumpWriterArgument];
    std::memcpy(writerArgument, kDumpWriterArgument, sizeof writerArgument);
    p.argv[0] = p.executablePath;
    p.argv[1] = writerArgument;
    for (char** e = environ; e && *e; ++e) p.environment.emplace_back(*e);
    for (std::string& e : p.environment) p.envp.push_back(e.data());
    p.envp.push_back(nullptr);
    return true;
}

bool Install()
{
    auto* prepared = new Prepared;
    if (!Prepare(*prepared)) {
        delete prepared;
        return false;
    }
    gPrepared = prepared;
    UseSignalStackOnThisThread();
    struct sigaction action{};
    action.sa_sigaction = &OnFatalSignal;
    // SA_NODEFER: a fault inside the handler comes back to it (and ends the
    // process with exit code 0) instead of killing the process.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i)
        if (sigaction(kFatalSignals[i], &action, &prepared->previous[i]) != 0) return false;
    return true;
}

}  // namespace

bool InstallFatalSignalHandler()
{
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] { installed = Install(); });
    return installed;
}

}  // namespace crash
