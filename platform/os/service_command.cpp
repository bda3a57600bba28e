/*
 * Parses the four service tool command lines and runs queued lines one at a time on a worker
 * thread. Parsing strips a fixed prefix, cuts the create and description fields at fixed
 * separators in order, and checks the name last. The queue keeps its deque and two flags under one
 * mutex. Add starts the worker and wakes it; the worker runs each line unlocked with busy_ set;
 * WaitIdle waits for an empty queue with nothing running.
 */
#include "service_command.h"

namespace os {

bool IsServiceName(const std::string& name)
{
    if (name.empty() || name.size() > 200) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

namespace {

bool HasControlOrQuote(const std::string& text)
{
    for (unsigned char c : text) {
        // Reading bytes as unsigned char lets UTF-8 sequences (0x80 and up) through, so only ASCII
        // controls, DEL and the double quote are refused.
        if (c < 0x20 || c == 0x7F || c == '"') return true;
    }
    return false;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Takes prefix off the front of rest; false when rest does not start so.
bool Take(std::string& rest, const std::string& prefix)
{
    if (!StartsWith(rest, prefix)) return false;
    rest.erase(0, prefix.size());
    return true;
}

// Takes the text up to the first occurrence of end (which is taken too).
bool TakeUntil(std::string& rest, const std::string& end, std::string& out)
{
    const std::size_t at = rest.find(end);
    if (at == std::string::npos) return false;
    out = rest.substr(0, at);
    rest.erase(0, at + end.size());
    return true;
}

}  // namespace

std::optional<ServiceCommand> ParseServiceCommand(const std::string& line)
{
    std::string rest = line;
    ServiceCommand command{ServiceCommand::kStart, {}, {}, {}};
    if (Take(rest, "sc start ")) {
        command.kind = ServiceCommand::kStart;
        command.name = rest;
    } else if (Take(rest, "sc delete ")) {
        command.kind = ServiceCommand::kDelete;
        command.name = rest;
    } else if (Take(rest, "sc create ")) {
        command.kind = ServiceCommand::kCreate;
        // Example: 'sc create a binPath= "C:\x.exe" displayname= b start= auto' yields name "a",
        // path C:\x.exe and text "b"; any text after " start= auto" fails the empty check.
        if (!TakeUntil(rest, " binPath= \"", command.name) || !TakeUntil(rest, "\" displayname= ", command.path) ||
            !TakeUntil(rest, " start= auto", command.text) || !rest.empty()) {
            return std::nullopt;
        }
        if (command.path.empty() || HasControlOrQuote(command.path) || !IsServiceName(command.text)) {
            return std::nullopt;
        }
    } else if (Take(rest, "sc description ")) {
        command.kind = ServiceCommand::kDescribe;
        // The description is everything after the first ' "', and the closing quote must be the
        // very last character.
        if (!TakeUntil(rest, " \"", command.name) || rest.empty() || rest.back() != '"') return std::nullopt;
        command.text = rest.substr(0, rest.size() - 1);
        if (HasControlOrQuote(command.text)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!IsServiceName(command.name)) return std::nullopt;
    return command;
}

ServiceCommandQueue::ServiceCommandQueue(std::function<void(const std::wstring&)> execute)
    : execute_(std::move(execute))
{
}

ServiceCommandQueue::~ServiceCommandQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ServiceCommandQueue::Add(const std::wstring& commandLine)
{
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(commandLine);
    // The thread is started under the lock, so two first calls to Add cannot both start one.
    if (!worker_.joinable()) worker_ = std::thread([this] { Worker(); });
    wake_.notify_one();
}

void ServiceCommandQueue::WaitIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void ServiceCommandQueue::Worker()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // The wait returns only on work or on stopping, so an empty queue here means stopping; the
        // destructor empties the queue first, which drops pending lines.
        if (queue_.empty()) return;
        const std::wstring commandLine = queue_.front();
        queue_.pop_front();
        busy_ = true;
        // Unlocking while execute_ runs keeps Add and WaitIdle from blocking behind a slow
        // command.
        lock.unlock();
        execute_(commandLine);
        lock.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

}  // namespace os
