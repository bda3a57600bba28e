#include "nginx_server.h"

#include "process_runner.h"
#include "socket_traps.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace testutil {
namespace {

bool Accepts(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

}  // namespace

NginxServer::NginxServer(const std::string& root, const std::string& serverDirectives)
{
    const std::string d = dir_.path();
    port_ = ClosedPort();
    std::ofstream conf(d + "nginx.conf");
    conf << (geteuid() == 0 ? "user root;\n" : "") << "worker_processes 1;\n"
         << "error_log " << d << "error.log;\n"
         << "events { worker_connections 64; }\n"
         << "http {\n"
         << "  default_type application/octet-stream;\n"
         << "  log_format plain '$status \"$request\" $body_bytes_sent';\n"
         << "  access_log " << d << "access.log plain;\n"
         << "  sendfile on;\n"
         << "  client_body_temp_path " << d << "body;\n"
         << "  proxy_temp_path " << d << "proxy;\n"
         << "  fastcgi_temp_path " << d << "fastcgi;\n"
         << "  uwsgi_temp_path " << d << "uwsgi;\n"
         << "  scgi_temp_path " << d << "scgi;\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << port_ << ";\n"
         << "    root " << root << ";\n"
         << "    " << serverDirectives << "\n"
         << "  }\n"
         << "}\n";
    conf.close();
    pid_ = Spawn("/usr/sbin/nginx", {"-p", d, "-e", d + "error.log", "-c", d + "nginx.conf", "-g",
                                     "daemon off; master_process off; pid " + d + "nginx.pid;"});
    for (int i = 0; pid_ > 0 && i < 200 && !Accepts(port_); ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

NginxServer::~NginxServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string NginxServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string NginxServer::accessLog() const
{
    std::ifstream in(dir_.path() + "access.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testutil
