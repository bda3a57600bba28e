// An HTTP server on 127.0.0.1 (a free port) serving fixed bodies from
// memory, so the launcher under test never reaches another address.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace e2e {

class LoopbackServer {
public:
    LoopbackServer();  // throws std::runtime_error when it cannot listen
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Answers GET `path` with 200 and this body from now on.
    void Serve(const std::string& path, std::string body, std::string contentType);
    // http://127.0.0.1:<port><path>
    std::string Url(const std::string& path) const;
    // How many GET requests for `path` were answered (any status).
    int Requests(const std::string& path) const;

private:
    struct Resource {
        std::string body;
        std::string contentType;
    };

    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Resource> resources_;
    std::map<std::string, int> requests_;
    std::atomic<bool> listenEnded_{false};
    std::thread thread_;
};

}  // namespace e2e
