/*
 * Tracks two counters under one mutex: written_, the file bytes that belong to the hash, and
 * hashed_, the bytes read back and hashed. Append and HashExisting advance written_. The worker
 * reads from hashed_ onward in pieces of up to kChunk and advances hashed_. Drain makes the worker
 * take a partial tail as well. The first error sticks in error_; after that Append refuses and the
 * worker takes no more work. Restart and FinishHex both drain before touching the file or the
 * digest.
 */
#include "hashing_writer.h"

#include "platform/os/file_range.h"

#include "platform/os/directory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace liveupdate {

HashingWriter::HashingWriter(const os::FileHandle& file) : file_(file), worker_([this] { Work(); }) {}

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
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    std::unique_lock lock(mutex_);
    for (;;) {
        // A whole chunk at a time, or what is left when someone waits.
        changed_.wait(lock, [this] {
            // Example: with 300 KiB written and 0 hashed, the worker hashes 256 KiB. It then
            // sleeps with 44 KiB pending until Drain sets draining_.
            return stopping_ || (error_.empty() && (written_ - hashed_ >= kChunk || (draining_ && written_ > hashed_)));
        });
        // Stopping returns without hashing the remaining bytes; only Drain waits for them.
        if (stopping_) return;
        const std::uint64_t at = hashed_;
        const std::uint64_t n = std::min(kChunk, written_ - hashed_);
        // Drain requires idle_ as well as hashed_ == written_, so it cannot return while a read is
        // in flight.
        idle_ = false;
        lock.unlock();
        std::string error;
        // A short read means the file no longer holds what was published, so hashed_ stays put and
        // the error is recorded.
        if (os::ReadAt(file_, at, buffer.get(), n) != static_cast<std::int64_t>(n))
            error = "the file changed while it was being hashed";
        else if (!hash_.Update(buffer.get(), static_cast<size_t>(n)))
            error = "hashing failed";
        lock.lock();
        idle_ = true;
        if (error.empty()) {
            hashed_ += n;
        } else if (error_.empty()) {
            // Only the first error is kept; later ones are dropped.
            error_ = error;
        }
        changed_.notify_all();
    }
}

void HashingWriter::Publish(std::uint64_t bytes)
{
    // Example: 200 KiB pending plus 100 KiB makes 300 KiB, which crosses kChunk, so the worker is
    // woken once. If more than a chunk was already pending, the worker is already due to run and
    // no wake-up is sent.
    const bool wasShort = written_ - hashed_ < kChunk;
    written_ += bytes;
    // The worker wakes only for a whole chunk: few hand-overs.
    if (wasShort && written_ - hashed_ >= kChunk) changed_.notify_all();
}

bool HashingWriter::Append(const char* data, size_t size)
{
    std::uint64_t at = 0;
    {
        std::lock_guard lock(mutex_);
        if (!error_.empty()) return false;
        // The write runs without the lock so the worker can keep reading earlier bytes. written_
        // is advanced only after the bytes are in the file, so the worker never reads past them.
        at = written_;
    }
    // At an offset of its own: the worker's reads move the file position on
    // some systems.
    const bool wrote = os::WriteAt(file_, at, data, size);
    std::lock_guard lock(mutex_);
    if (!wrote && error_.empty()) error_ = std::string("cannot write the file: ") + std::strerror(errno);
    if (error_.empty()) Publish(size);
    return error_.empty();
}

bool HashingWriter::HashExisting(std::uint64_t size)
{
    std::lock_guard lock(mutex_);
    // Existing bytes are published just like appended ones. The worker reads them back from offset
    // hashed_, which must be 0 for them to be hashed first.
    if (error_.empty()) Publish(size);
    return error_.empty();
}

void HashingWriter::Drain(std::unique_lock<std::mutex>& lock)
{
    draining_ = true;
    changed_.notify_all();
    // An error ends the wait early, leaving hashed_ short of written_. Callers therefore check
    // error_ next.
    changed_.wait(lock, [this] { return !error_.empty() || (hashed_ == written_ && idle_); });
    draining_ = false;
}

bool HashingWriter::Restart()
{
    std::unique_lock lock(mutex_);
    Drain(lock);
    if (!error_.empty()) return false;
    // After Drain the worker is idle, so no read overlaps the truncation. Both counters are then
    // reset to 0 together with the hash.
    if (!os::Truncate(file_, 0)) {
        error_ = std::string("cannot restart the file: ") + std::strerror(errno);
        return false;
    }
    written_ = hashed_ = 0;
    if (!hash_.Reset()) error_ = "hashing failed";
    return error_.empty();
}

bool HashingWriter::FinishHex(std::string& hex)
{
    std::unique_lock lock(mutex_);
    Drain(lock);
    // The digest is taken only when hashing and writing both succeeded. A failure to finish
    // becomes the sticky error.
    if (error_.empty() && !hash_.FinishHex(hex)) error_ = "hashing failed";
    return error_.empty();
}

std::string HashingWriter::error()
{
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace liveupdate
