#include "loopback_server.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

namespace e2e {

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>())
{
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        // The request is counted before the lookup, so requests answered with 404 count too.
        ++requests_[req.path];
        const auto it = resources_.find(req.path);
        if (it == resources_.end()) {
            res.status = 404;
            return;
        }
        res.set_content(it->second.body, it->second.contentType.c_str());
    });
    // Binding before the thread starts means port_, and so Url, is valid once the constructor
    // returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        // Lets the wait loop below end when listening stops without ever having run.
        listenEnded_ = true;
    });
    // stop() only ends a server that is already running, so the destructor
    // could not join a thread that had not reached its accept loop yet.
    while (!server_->is_running() && !listenEnded_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server_->is_running()) {
        thread_.join();
        throw std::runtime_error("cannot serve on 127.0.0.1");
    }
}

LoopbackServer::~LoopbackServer()
{
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void LoopbackServer::Serve(const std::string& path, std::string body, std::string contentType)
{
    std::lock_guard lock(mutex_);
    resources_[path] = Resource{std::move(body), std::move(contentType)};
}

std::string LoopbackServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LoopbackServer::Requests(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    const auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
}

}  // namespace e2e
