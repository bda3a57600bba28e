/*
 * Builds the configuration file and command line that both NginxServer constructors use, and reads
 * back the URL and the access log. Every path nginx writes to, such as the logs, temporary bodies
 * and pid file, is placed under the directory d.
 */
#include "nginx_server.h"

#include <fstream>
#include <sstream>

namespace testutil {

void NginxServer::WriteConfiguration(const std::string& d, const std::string& root, const std::string& serverDirectives,
                                     bool asRoot) const
{
    std::ofstream conf(dir_.path() + "nginx.conf");
    // The "plain" format writes each request as its status, the quoted request line and the body
    // bytes sent. "user root" is written only when asRoot is set.
    conf << (asRoot ? "user root;\n" : "") << "worker_processes 1;\n"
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
}

std::vector<std::string> NginxServer::Arguments(const std::string& d, const std::string& settings) const
{
    // The pid directive is appended to the -g settings, giving for example "daemon off;
    // master_process off; pid /d/nginx.pid;". With empty settings the argument starts with " pid".
    return {"-p", d, "-e", d + "error.log", "-c", d + "nginx.conf", "-g", settings + " pid " + d + "nginx.pid;"};
}

std::string NginxServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string NginxServer::accessLog() const
{
    // When nothing has been logged yet the file does not open and an empty string results.
    std::ifstream in(dir_.path() + "access.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testutil
