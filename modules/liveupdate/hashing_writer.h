// Writes a download to its file and hashes it. The caller's thread writes
// each piece at once, as a plain download does (the file always holds
// exactly what was received); a thread of its own reads the new bytes back
// from the file (the page cache) and hashes them, so that hashing overlaps
// with receiving and the receiving thread never waits for it.
#pragma once

#include "sha256.h"

#include "platform/os/file_handle.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace liveupdate {

class HashingWriter {
public:
    // file: the open file, readable and writable; it must outlive this
    // object. Appends go after the bytes the writer knows of (those of
    // HashExisting and its own), whatever the file position.
    explicit HashingWriter(const os::FileHandle& file);
    ~HashingWriter();
    HashingWriter(const HashingWriter&) = delete;
    HashingWriter& operator=(const HashingWriter&) = delete;

    // Appends bytes to the file; they are hashed after the bytes before
    // them. False once hashing or writing has failed (see error()).
    bool Append(const char* data, size_t size);
    // The file already holds size bytes (an earlier attempt's): they are
    // hashed first.
    bool HashExisting(std::uint64_t size);
    // Waits for the hashing, empties the file and starts the hash over.
    bool Restart();
    // Waits for the hashing; the digest of everything in the file.
    bool FinishHex(std::string& hex);
    std::string error();

private:
    // Bytes read back and hashed at a time: small enough to stay in the
    // processor's cache between reading and hashing.
    static constexpr std::uint64_t kChunk = 256 * 1024;

    void Work();
    // Waits until everything written is hashed; lock must be held.
    void Drain(std::unique_lock<std::mutex>& lock);
    // Makes the written bytes available to the worker; lock must be held.
    void Publish(std::uint64_t bytes);

    const os::FileHandle& file_;
    Sha256 hash_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string error_;
    std::uint64_t written_ = 0;  // bytes in the file that belong to the hash
    std::uint64_t hashed_ = 0;
    bool draining_ = false;
    bool idle_ = true;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace liveupdate
