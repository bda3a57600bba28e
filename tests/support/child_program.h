// A program a test starts and watches: its id for os::TerminateProcess and
// os::ListProcesses, whether it still runs, and its exit code. Arguments
// are UTF-8; the standard streams go to the null device. A program still
// running when the object goes away is ended.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class ChildProgram {
public:
    // argv[0] is the program's path.
    explicit ChildProgram(const std::vector<std::string>& argv);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool started() const;
    int pid() const;
    // Waits at most timeout for the end; true once it ended, with its exit
    // code (-1 for a POSIX program ended by a signal).
    bool Wait(std::chrono::milliseconds timeout, int& exitCode);

private:
    struct Process;
    std::unique_ptr<Process> process_;
};

}  // namespace testsupport
