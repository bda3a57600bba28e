// The self-update program's log: "launcherupdate.log" in the launcher's
// directory, rewritten at every run, one time-stamped line per record.
#pragma once

#include <cstdio>
#include <string>

namespace selfupdate {

class UpdaterLog {
public:
    UpdaterLog() = default;
    ~UpdaterLog();
    UpdaterLog(const UpdaterLog&) = delete;
    UpdaterLog& operator=(const UpdaterLog&) = delete;

    // Until opened, records go to the standard error stream only.
    bool Open(const std::string& path);
    void Write(const std::string& text);

private:
    FILE* fp_ = nullptr;
};

}  // namespace selfupdate
