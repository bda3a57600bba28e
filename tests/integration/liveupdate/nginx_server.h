// nginx serving a directory on 127.0.0.1, started and stopped by the test
// with its own configuration, logs and temporary directories. Under Wine
// the Windows tests start the build machine's nginx as well: Wine starts a
// Linux program that CreateProcessW is given by its path on drive Z:.
#pragma once

#include "temp_dir.h"

#include <string>
#include <vector>

namespace testutil {

class NginxServer {
public:
    // root: the directory to serve (the test's own path for it).
    // serverDirectives go into the server block (for example a location
    // with a limit_rate).
    explicit NginxServer(const std::string& root, const std::string& serverDirectives = "");
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool running() const { return running_; }
    std::string url(const std::string& path) const;
    // The access log so far: one line per request, "<status> <request line> <bytes sent>".
    std::string accessLog() const;

private:
    // The configuration for a server whose files are at unixDir (with a
    // trailing '/'), written to the test's directory.
    void WriteConfiguration(const std::string& unixDir, const std::string& unixRoot,
                            const std::string& serverDirectives, bool asRoot) const;
    // nginx's command line after the program: its directory, the
    // configuration and the settings given with -g.
    std::vector<std::string> Arguments(const std::string& unixDir, const std::string& settings) const;

    TempDir dir_;
    bool running_ = false;
    int port_ = 0;
#ifdef _WIN32
    std::string unixDir_;
#else
    int pid_ = -1;
#endif
};

}  // namespace testutil
