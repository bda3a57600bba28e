// Servers for the server list tests, all on 127.0.0.1: the scripted HTTP
// server of the live-update tests, and a port that takes connections and
// closes them at once (a list host that is down, counted and quick).
#pragma once

#include "scripted_server.h"
#include "socket_traps.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <string>
#include <thread>

namespace listtest {

class CurlEnvironment : public ::testing::Environment {
public:
    void SetUp() override { curl_global_init(CURL_GLOBAL_ALL); }
    void TearDown() override { curl_global_cleanup(); }
};

class ClosingListener {
public:
    ClosingListener()
    {
        fd_ = testutil::BindLoopback(port_);
        listen(fd_, 16);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ClosingListener()
    {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    ClosingListener(const ClosingListener&) = delete;
    ClosingListener& operator=(const ClosingListener&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    int connections() const { return connections_; }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            ++connections_;
            close(c);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// Serves body at path with status 200, announcing its length or chunked.
inline void ServeBody(testutil::ScriptedServer& server, const std::string& path, std::string body, bool chunked = false)
{
    server.routes().Get(path, [body, chunked](const httplib::Request&, httplib::Response& res) {
        if (!chunked) {
            res.set_content(body, "text/xml");
            return;
        }
        res.set_chunked_content_provider("text/xml", [body](size_t offset, httplib::DataSink& sink) {
            if (offset >= body.size()) {
                sink.done();
                return true;
            }
            const size_t n = std::min<size_t>(64 * 1024, body.size() - offset);
            return sink.write(body.data() + offset, n);
        });
    });
}

}  // namespace listtest
