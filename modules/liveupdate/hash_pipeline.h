// SHA-256 on a thread of its own, so that hashing a download overlaps with
// receiving and writing it. Data is copied into a few fixed blocks; when
// all are queued, Update waits for the hashing thread.
#pragma once

#include "sha256.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace liveupdate {

class HashPipeline {
public:
    HashPipeline();
    ~HashPipeline();
    HashPipeline(const HashPipeline&) = delete;
    HashPipeline& operator=(const HashPipeline&) = delete;

    bool Update(const char* data, size_t size);
    // The digest of everything since the start or the last Reset.
    bool FinishHex(std::string& hex);
    bool Reset();

private:
    static constexpr size_t kBlockSize = 512 * 1024;
    static constexpr size_t kBlockCount = 6;

    void Work();
    // Waits until every queued block has been hashed; lock must be held.
    void Drain(std::unique_lock<std::mutex>& lock);

    Sha256 hash_;
    bool ok_ = true;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> queued_;
    std::vector<std::vector<char>> spare_;
    size_t blocksMade_ = 0;
    bool hashing_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace liveupdate
