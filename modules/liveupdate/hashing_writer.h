// Writes a download to its file and hashes it, both on a thread of its
// own, so that receiving overlaps with hashing and writing. Data is
// gathered into a few large blocks (few hand-overs between the threads);
// when all are queued, the caller waits.
#pragma once

#include "sha256.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace liveupdate {

class HashingWriter {
public:
    // fd: the open file, which must outlive this object.
    explicit HashingWriter(int fd);
    ~HashingWriter();
    HashingWriter(const HashingWriter&) = delete;
    HashingWriter& operator=(const HashingWriter&) = delete;

    // Queues bytes to be hashed and appended to the file. False once
    // hashing or writing has failed (see error()).
    bool Append(const char* data, size_t size);
    // Queues bytes that are in the file already: hashed, not written.
    bool HashOnly(const char* data, size_t size);
    // Waits for the queue, empties the file and starts the hash over.
    bool Restart();
    // Waits for the queue; the digest of everything hashed since the start.
    bool FinishHex(std::string& hex);
    std::string error();

private:
    static constexpr size_t kBlockSize = 512 * 1024;
    static constexpr size_t kBlockCount = 6;

    struct Block {
        std::vector<char> bytes;
        bool write = true;
    };

    bool Queue(const char* data, size_t size, bool write);
    // Hands the block being filled to the worker; lock must be held.
    void QueueFilling();
    void Work();
    // Waits until every queued block is done; lock must be held.
    void Drain(std::unique_lock<std::mutex>& lock);

    const int fd_;
    Sha256 hash_;
    std::string error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Block filling_;
    bool hasFilling_ = false;
    std::deque<Block> queued_;
    std::vector<Block> spare_;
    size_t blocksMade_ = 0;
    bool working_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace liveupdate
