// nginx serving a directory on 127.0.0.1, started and stopped by the test
// with its own configuration, logs and temporary directories.
#pragma once

#include "temp_dir.h"

#include <sys/types.h>

#include <string>

namespace testutil {

class NginxServer {
public:
    // serverDirectives go into the server block (for example a location
    // with a limit_rate).
    explicit NginxServer(const std::string& root, const std::string& serverDirectives = "");
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool running() const { return pid_ > 0; }
    std::string url(const std::string& path) const;
    // The access log so far: one line per request, "<status> <request line> <bytes sent>".
    std::string accessLog() const;

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace testutil
