// Writes a download to its file and hashes it. The caller's thread writes
// each piece at once (the file always holds exactly what was received, as
// with a plain download); hashing runs on a thread of its own, so that it
// overlaps with receiving. Pieces are gathered into a few large blocks for
// the hashing thread (few hand-overs); when all are queued, the caller
// waits.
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

    // Appends bytes to the file and queues them to be hashed. False once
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
    static constexpr size_t kBlockSize = 256 * 1024;
    static constexpr size_t kBlockCount = 8;

    bool Queue(const char* data, size_t size);
    // Hands the block being filled to the worker; lock must be held.
    void QueueFilling();
    void Work();
    // Waits until every queued block is hashed; lock must be held.
    void Drain(std::unique_lock<std::mutex>& lock);

    const int fd_;
    Sha256 hash_;
    std::string error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<char> filling_;
    bool hasFilling_ = false;
    std::deque<std::vector<char>> queued_;
    std::vector<std::vector<char>> spare_;
    size_t blocksMade_ = 0;
    bool working_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace liveupdate
