// A process held still for the dump: every thread is traced and stopped
// while the object lives, and let go again (with any signal it was about to
// take) when it goes away.
#pragma once

#include "platform/os/unique_fd.h"

#include <sys/types.h>
#include <sys/user.h>

#include <cstdint>
#include <string>
#include <vector>

namespace minidump {

struct ThreadRegisters {
    pid_t tid = 0;
    bool valid = false;  // false when the registers could not be read
    user_regs_struct regs{};
    user_fpregs_struct fpregs{};
};

class TracedProcess {
public:
    explicit TracedProcess(pid_t pid) : pid_(pid) {}
    ~TracedProcess();
    TracedProcess(const TracedProcess&) = delete;
    TracedProcess& operator=(const TracedProcess&) = delete;

    // Stops every thread, also threads started while it runs. False (errno
    // set) when the process cannot be traced or its memory not opened.
    bool Attach();

    pid_t Pid() const { return pid_; }
    // The stopped threads in the order the system lists them.
    const std::vector<ThreadRegisters>& Threads() const { return threads_; }
    // Reads up to size bytes at address; the count read (less at the first
    // page that cannot be read).
    std::size_t ReadMemory(std::uint64_t address, void* buffer, std::size_t size) const;
    // The text of /proc/PID/name ("maps", "status"); empty when unreadable.
    std::string ReadProcFile(const char* name) const;

private:
    struct Stopped {
        pid_t tid;
        int pendingSignal;  // to deliver on release
    };
    bool StopThread(pid_t tid);

    pid_t pid_;
    std::vector<Stopped> stopped_;
    std::vector<ThreadRegisters> threads_;
    os::UniqueFd memory_;
};

}  // namespace minidump
