#include "parent_process.h"

#include "process_list.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace os {

struct ParentProcess::State {
    pid_t pid = 0;
    std::string executable;
};

ParentProcess::ParentProcess() : state_(std::make_unique<State>())
{
    // A parent that ended before us leaves us to init (or a subreaper),
    // which started nobody.
    const pid_t parent = getppid();
    if (parent <= 1) return;
    state_->pid = parent;
    state_->executable = os::ExecutablePath(static_cast<int>(parent));
}

ParentProcess::~ParentProcess() = default;

int ParentProcess::Id() const { return static_cast<int>(state_->pid); }

const std::string& ParentProcess::ExecutablePath() const { return state_->executable; }

bool ParentProcess::WaitForEnd(unsigned timeoutMs) const
{
    // Once the parent has ended this process is handed to another one, so
    // the id cannot name a newer process while getppid() still gives it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (state_->pid <= 1 || getppid() != state_->pid || kill(state_->pid, 0) != 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace os
