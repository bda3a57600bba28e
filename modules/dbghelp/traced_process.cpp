/*
 * Holds a process still through ptrace for the dump. Attach opens /proc/PID/mem for reading, then
 * lists the threads again and again, seizing and interrupting each new id, until a round finds
 * none. Only then are the registers of the stopped threads read. Each stopped thread is recorded
 * with the signal its stop carried, and the destructor detaches each one and hands that signal
 * back. ReadMemory and ReadProcFile serve the dump code while the threads stay stopped.
 */
#include "traced_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <set>
#include <string>

namespace minidump {
namespace {

std::string ProcPath(pid_t pid, const char* name)
{
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// The thread ids under /proc/PID/task; empty (errno set) when unreadable.
std::vector<pid_t> ListThreads(pid_t pid)
{
    std::vector<pid_t> tids;
    // Entries whose names are not wholly a positive number, such as "." and "..", are skipped by
    // the parse check below.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(ProcPath(pid, "task").c_str()), closedir);
    if (!dir) return tids;
    while (const dirent* entry = readdir(dir.get())) {
        pid_t tid = 0;
        const char* name = entry->d_name;
        const char* end = name + std::char_traits<char>::length(name);
        if (std::from_chars(name, end, tid).ptr == end && tid > 0) tids.push_back(tid);
    }
    std::sort(tids.begin(), tids.end());
    // The main thread (id = process id) first, as the system lists it.
    std::stable_partition(tids.begin(), tids.end(), [pid](pid_t t) { return t == pid; });
    return tids;
}

}  // namespace

TracedProcess::~TracedProcess()
{
    // Detaching passes the pending signal as data, so the thread receives it on resuming, and 0
    // delivers nothing.
    for (const Stopped& s : stopped_)
        ptrace(PTRACE_DETACH, s.tid, nullptr, reinterpret_cast<void*>(static_cast<long>(s.pendingSignal)));
}

bool TracedProcess::StopThread(pid_t tid)
{
    if (ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0) return false;
    // A seized thread that cannot be interrupted is detached again, so it is not left traced.
    if (ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) != 0) {
        ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
        return false;
    }
    int status = 0;
    pid_t got;
    do {
        got = waitpid(tid, &status, __WALL);
    } while (got < 0 && errno == EINTR);
    if (got != tid || !WIFSTOPPED(status)) {  // the thread ended meanwhile
        errno = ESRCH;
        return false;
    }
    // A stop for a signal on its way in: hand the signal back on release.
    const int pending = (status >> 16) == 0 ? WSTOPSIG(status) : 0;
    stopped_.push_back(Stopped{tid, pending});
    return true;
}

bool TracedProcess::Attach()
{
    memory_ = os::UniqueFd(::open(ProcPath(pid_, "mem").c_str(), O_RDONLY | O_CLOEXEC));
    if (!memory_) return false;
    std::set<pid_t> seen;
    // Threads started by a thread not yet stopped show up in the next round.
    for (bool found = true; found;) {
        // The loop ends after a round whose listing holds no id not seen before.
        found = false;
        const std::vector<pid_t> tids = ListThreads(pid_);
        // An empty listing is a failure only before any thread was seen.
        if (tids.empty() && seen.empty()) return false;
        for (pid_t tid : tids) {
            if (!seen.insert(tid).second) continue;
            found = true;
            // A thread that ended meanwhile is left out; being refused is the end.
            if (!StopThread(tid) && errno != ESRCH) return false;
        }
    }
    // Every listed thread ended before it could be stopped.
    if (stopped_.empty()) {
        errno = ESRCH;
        return false;
    }
    // The ids are listed again so that the threads keep the system's order and threads that ended
    // are left out.
    for (const pid_t tid : ListThreads(pid_)) {
        const bool stopped =
            std::any_of(stopped_.begin(), stopped_.end(), [tid](const Stopped& s) { return s.tid == tid; });
        if (!stopped) continue;
        ThreadRegisters t;
        t.tid = tid;
        // Both register sets must read, or the thread is marked invalid.
        t.valid = ptrace(PTRACE_GETREGS, tid, nullptr, &t.regs) == 0 &&
                  ptrace(PTRACE_GETFPREGS, tid, nullptr, &t.fpregs) == 0;
        threads_.push_back(t);
    }
    return true;
}

std::size_t TracedProcess::ReadMemory(std::uint64_t address, void* buffer, std::size_t size) const
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // The target address is the file offset into /proc/PID/mem. Partial reads continue from
        // where they ended, and an error or 0 stops the loop with the count so far.
        const ssize_t n = pread(memory_.Get(), out + done, size - done, static_cast<off_t>(address + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::string TracedProcess::ReadProcFile(const char* name) const
{
    os::UniqueFd fd(::open(ProcPath(pid_, name).c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!fd) return text;
    char chunk[16384];
    for (;;) {
        // /proc files report no size, so they are read to the end in chunks.
        const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace minidump
