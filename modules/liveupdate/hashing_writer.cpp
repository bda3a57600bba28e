#include "hashing_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace liveupdate {
namespace {

bool WriteAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

HashingWriter::HashingWriter(int fd) : fd_(fd), worker_([this] { Work(); }) {}

HashingWriter::~HashingWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void HashingWriter::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
        // Once stopping, the digest is no longer wanted.
        if (stopping_) return;
        std::vector<char> block = std::move(queued_.front());
        queued_.pop_front();
        working_ = true;
        const bool failedBefore = !error_.empty();
        lock.unlock();
        const bool hashed = failedBefore || hash_.Update(block.data(), block.size());
        lock.lock();
        if (!hashed && error_.empty()) error_ = "hashing failed";
        working_ = false;
        spare_.push_back(std::move(block));
        changed_.notify_all();
    }
}

void HashingWriter::QueueFilling()
{
    if (!hasFilling_) return;
    queued_.push_back(std::move(filling_));
    hasFilling_ = false;
    changed_.notify_all();
}

bool HashingWriter::Queue(const char* data, size_t size)
{
    std::unique_lock lock(mutex_);
    while (size > 0 && error_.empty()) {
        if (!hasFilling_) {
            if (spare_.empty() && blocksMade_ < kBlockCount) {
                spare_.emplace_back();
                spare_.back().reserve(kBlockSize);
                ++blocksMade_;
            }
            changed_.wait(lock, [this] { return !spare_.empty(); });
            filling_ = std::move(spare_.back());
            spare_.pop_back();
            filling_.clear();
            hasFilling_ = true;
        }
        size_t n = std::min(size, kBlockSize - filling_.size());
        filling_.insert(filling_.end(), data, data + n);
        data += n;
        size -= n;
        if (filling_.size() == kBlockSize) QueueFilling();
    }
    return error_.empty();
}

bool HashingWriter::Append(const char* data, size_t size)
{
    {
        std::lock_guard lock(mutex_);
        if (!error_.empty()) return false;
    }
    if (!WriteAll(fd_, data, size)) {
        std::lock_guard lock(mutex_);
        if (error_.empty()) error_ = std::string("cannot write the file: ") + std::strerror(errno);
        return false;
    }
    return Queue(data, size);
}

bool HashingWriter::HashOnly(const char* data, size_t size) { return Queue(data, size); }

void HashingWriter::Drain(std::unique_lock<std::mutex>& lock)
{
    QueueFilling();
    changed_.wait(lock, [this] { return queued_.empty() && !working_; });
}

bool HashingWriter::Restart()
{
    std::unique_lock lock(mutex_);
    Drain(lock);
    if (!error_.empty()) return false;
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
        error_ = std::string("cannot restart the file: ") + std::strerror(errno);
        return false;
    }
    if (!hash_.Reset()) error_ = "hashing failed";
    return error_.empty();
}

bool HashingWriter::FinishHex(std::string& hex)
{
    std::unique_lock lock(mutex_);
    Drain(lock);
    if (error_.empty() && !hash_.FinishHex(hex)) error_ = "hashing failed";
    return error_.empty();
}

std::string HashingWriter::error()
{
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace liveupdate
