// Runs a program under ptrace and ends it with SIGKILL at a chosen system
// call that changes files, or makes one chosen call fail: a kill or an I/O
// error at an exact point of an installation, without a hook in the code
// under test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace crashtest {

// A system call as the tracee makes it.
struct Syscall {
    long number = 0;
    std::uint64_t args[6] = {};
    int pid = 0;
};

// Calls that change the file system: writes, truncations, renames,
// removals, directory and file creation, flushes, mode changes.
bool ChangesFiles(const Syscall& call);
// The path of the tracee's open descriptor fd, or "" when unknown.
std::string DescriptorPath(int pid, std::uint64_t fd);
// The path a call names in its argument pathArg (a string in the tracee's
// memory), resolved against the directory descriptor in argument dirArg
// when it is relative (dirArg -1: against nothing); "" when unknown.
std::string CallPath(const Syscall& call, int pathArg, int dirArg);

struct TracePlan {
    // Kill the program at the killAt-th call that changes files (counted
    // from 1 after it started); 0: never.
    std::uint64_t killAt = 0;
    // Kill it when that call has returned, instead of before it runs.
    bool afterCall = false;
    // Kill it before the first call (that changes files) this accepts runs.
    std::function<bool(const Syscall&)> killWhen;
    // Make the first call this accepts fail with failErrno (it runs, then
    // reports the error).
    std::function<bool(const Syscall&)> failWhen;
    int failErrno = 0;
    // Start the program through a parent that ends as soon as the program
    // has asked for its parent's id, as the launcher does when it hands
    // over to launcherupdate.exe and quits.
    bool shortLivedParent = false;
};

inline TracePlan KillAt(std::uint64_t call, bool afterCall)
{
    TracePlan plan;
    plan.killAt = call;
    plan.afterCall = afterCall;
    return plan;
}

struct TraceResult {
    bool traced = false;         // the program was started and traced
    bool killed = false;         // the plan's kill point was reached
    bool failed = false;         // the plan's failing call was made
    int exitCode = -1;           // when it exited by itself
    std::uint64_t fileCalls = 0;  // calls that change files, up to the end or the kill
};

TraceResult RunTraced(const std::vector<std::string>& argv, const TracePlan& plan);

// Whether this machine lets a test trace its children and rewrite a call's
// result (an unsupported architecture or a forbidding security policy).
bool TracingAvailable(std::string& why);

}  // namespace crashtest
