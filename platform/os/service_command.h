// The service tool command lines the launcher builds, read back by the
// service managers that carry out their meaning, and the queue that carries
// them out in order on a thread of its own.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace os {

struct ServiceCommand {
    enum Kind { kCreate, kDescribe, kStart, kDelete } kind;
    std::string name;  // letters, digits, '_', '-', '.'
    std::string path;  // create: the executable, without its quotes
    std::string text;  // create: display name; describe: description
};

// The four command lines (UTF-8) and nothing else:
//   sc create NAME binPath= "PATH" displayname= NAME start= auto
//   sc description NAME "TEXT"
//   sc start NAME
//   sc delete NAME
// A path or a description with a control character or a quote is refused;
// whether a path is absolute is for the manager to judge.
std::optional<ServiceCommand> ParseServiceCommand(const std::string& line);

bool IsServiceName(const std::string& name);

// Carries out command lines one after the other, in the order given, on a
// thread started with the first one. The destructor drops what is still
// queued and waits for the one being carried out.
class ServiceCommandQueue {
public:
    explicit ServiceCommandQueue(std::function<void(const std::wstring&)> execute);
    ~ServiceCommandQueue();
    ServiceCommandQueue(const ServiceCommandQueue&) = delete;
    ServiceCommandQueue& operator=(const ServiceCommandQueue&) = delete;

    void Add(const std::wstring& commandLine);
    // Returns once every command added before has been carried out.
    void WaitIdle();

private:
    void Worker();

    const std::function<void(const std::wstring&)> execute_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::wstring> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace os
