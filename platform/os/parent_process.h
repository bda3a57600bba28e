// The process that started this one, looked up once at the start so that
// its end can be awaited by the process itself: a process that ended
// before the lookup, or an id that another process took over since, is
// never taken for it.
#pragma once

#include <memory>
#include <string>

namespace os {

class ParentProcess {
public:
    // Looks the parent up; none when it has ended already or cannot be
    // watched.
    ParentProcess();
    ~ParentProcess();
    ParentProcess(const ParentProcess&) = delete;
    ParentProcess& operator=(const ParentProcess&) = delete;

    // Its process id; 0 when there is none.
    int Id() const;
    // The full path of its executable (UTF-8) as it was at the lookup;
    // empty when unknown.
    const std::string& ExecutablePath() const;
    // Waits until it has ended, at most timeoutMs; true when it has (at
    // once when there is none).
    bool WaitForEnd(unsigned timeoutMs) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace os
