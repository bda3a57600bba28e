// Servers for the server list tests, all on 127.0.0.1: the scripted HTTP
// server of the live-update tests, and a port that takes connections and
// closes them at once (a list host that is down, counted and quick).
#pragma once

#include "scripted_server.h"
#include "socket_traps.h"

#include "support/curl_environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace listtest {

class ClosingListener {
public:
    ClosingListener() : listener_(testsupport::LoopbackSocket::Listen(16)), thread_([this] { Serve(); }) {}
    ~ClosingListener()
    {
        stop_ = true;
        thread_.join();
    }
    ClosingListener(const ClosingListener&) = delete;
    ClosingListener& operator=(const ClosingListener&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port()) + path; }
    int port() const { return listener_.port(); }
    int connections() const { return connections_; }

private:
    void Serve()
    {
        while (!stop_) {
            // Each connection taken is closed again at once.
            if (listener_.Accept(std::chrono::milliseconds(20)).valid()) ++connections_;
        }
    }

    testsupport::LoopbackSocket listener_;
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
