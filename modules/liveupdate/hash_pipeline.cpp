/*
 * Moves SHA-256 work onto a worker thread started in the constructor. Update copies caller data
 * into at most kBlockCount reusable blocks of kBlockSize bytes and queues them. Work hashes each
 * block in order and returns it to the spare list. FinishHex and Reset first drain the queue under
 * the same mutex. ok_ accumulates any hashing failure until Reset.
 */
#include "hash_pipeline.h"

#include <algorithm>

namespace liveupdate {

HashPipeline::HashPipeline() : worker_([this] { Work(); }) {}

HashPipeline::~HashPipeline()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void HashPipeline::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
        // With a non-empty queue the loop keeps going even while stopping, so every queued block
        // is hashed before the thread exits.
        if (queued_.empty()) return;
        std::vector<char> block = std::move(queued_.front());
        queued_.pop_front();
        hashing_ = true;
        lock.unlock();
        bool ok = hash_.Update(block.data(), block.size());
        lock.lock();
        ok_ = ok_ && ok;
        hashing_ = false;
        spare_.push_back(std::move(block));
        changed_.notify_all();
    }
}

bool HashPipeline::Update(const char* data, size_t size)
{
    std::unique_lock lock(mutex_);
    while (size > 0) {
        // Blocks are made lazily, up to kBlockCount. After that, Update waits until Work hands one
        // back.
        if (spare_.empty() && blocksMade_ < kBlockCount) {
            spare_.emplace_back();
            spare_.back().reserve(kBlockSize);
            ++blocksMade_;
        }
        changed_.wait(lock, [this] { return !spare_.empty(); });
        std::vector<char> block = std::move(spare_.back());
        spare_.pop_back();
        size_t n = std::min(size, kBlockSize);
        block.assign(data, data + n);
        queued_.push_back(std::move(block));
        changed_.notify_all();
        data += n;
        size -= n;
    }
    // This reflects only blocks already hashed. A failure in one just queued shows up later, in
    // FinishHex.
    return ok_;
}

void HashPipeline::Drain(std::unique_lock<std::mutex>& lock)
{
    changed_.wait(lock, [this] { return queued_.empty() && !hashing_; });
}

bool HashPipeline::FinishHex(std::string& hex)
{
    std::unique_lock lock(mutex_);
    Drain(lock);
    return ok_ && hash_.FinishHex(hex);
}

bool HashPipeline::Reset()
{
    std::unique_lock lock(mutex_);
    Drain(lock);
    ok_ = hash_.Reset();
    return ok_;
}

}  // namespace liveupdate
