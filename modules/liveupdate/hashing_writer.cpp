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
        // What was handed over still reaches the file, so that a broken
        // transfer leaves a consistent beginning to resume from.
        std::lock_guard lock(mutex_);
        QueueFilling();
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
        if (queued_.empty()) return;
        Block block = std::move(queued_.front());
        queued_.pop_front();
        working_ = true;
        const bool failedBefore = !error_.empty();
        lock.unlock();
        std::string error;
        if (!failedBefore) {
            if (!hash_.Update(block.bytes.data(), block.bytes.size()))
                error = "hashing failed";
            else if (block.write && !WriteAll(fd_, block.bytes.data(), block.bytes.size()))
                error = std::string("cannot write the file: ") + std::strerror(errno);
        }
        lock.lock();
        if (error_.empty()) error_ = error;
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

bool HashingWriter::Queue(const char* data, size_t size, bool write)
{
    std::unique_lock lock(mutex_);
    if (hasFilling_ && filling_.write != write) QueueFilling();
    while (size > 0 && error_.empty()) {
        if (!hasFilling_) {
            if (spare_.empty() && blocksMade_ < kBlockCount) {
                spare_.emplace_back();
                spare_.back().bytes.reserve(kBlockSize);
                ++blocksMade_;
            }
            changed_.wait(lock, [this] { return !spare_.empty(); });
            filling_ = std::move(spare_.back());
            spare_.pop_back();
            filling_.bytes.clear();
            filling_.write = write;
            hasFilling_ = true;
        }
        size_t n = std::min(size, kBlockSize - filling_.bytes.size());
        filling_.bytes.insert(filling_.bytes.end(), data, data + n);
        data += n;
        size -= n;
        if (filling_.bytes.size() == kBlockSize) QueueFilling();
    }
    return error_.empty();
}

bool HashingWriter::Append(const char* data, size_t size) { return Queue(data, size, true); }

bool HashingWriter::HashOnly(const char* data, size_t size) { return Queue(data, size, false); }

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
