/*
 * Starts nginx in the foreground as a child process on a port found free just before. It then
 * polls up to 200 × 25 ms (5 s) for the port to accept. If the child exits first, pid_ is cleared
 * and running() is false. The destructor sends SIGTERM and reaps the child.
 */
#include "nginx_server.h"

#include "process_runner.h"
#include "socket_traps.h"

#include <csignal>
#include <thread>

namespace testutil {

NginxServer::NginxServer(const std::string& root, const std::string& serverDirectives)
{
    const std::string d = dir_.path();
    port_ = ClosedPort();
    WriteConfiguration(d, root, serverDirectives, geteuid() == 0);
    pid_ = Spawn("/usr/sbin/nginx", Arguments(d, "daemon off; master_process off;"));
    for (int i = 0; pid_ > 0 && i < 200 && !Accepts(port_); ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    running_ = pid_ > 0;
}

NginxServer::~NginxServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace testutil
