// The self-update program's log: "launcherupdate.log" in the launcher's
// directory, rewritten at every run, one time-stamped line per record.
#pragma once

#include "platform/os/directory.h"

#include <cstdio>
#include <string>

namespace selfupdate {

class UpdaterLog {
public:
    UpdaterLog() = default;
    ~UpdaterLog();
    UpdaterLog(const UpdaterLog&) = delete;
    UpdaterLog& operator=(const UpdaterLog&) = delete;

    // Until opened, records go to the standard error stream only. The log
    // is the file name in dir.
    bool Open(const os::Directory& dir, const std::string& name);
    // text is UTF-8.
    void Write(const std::string& text);

private:
    FILE* fp_ = nullptr;
};

}  // namespace selfupdate
