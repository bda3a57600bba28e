// An append-only file of checksummed records, kept beside the files a
// multi-step change touches, so that a later start can finish or undo the
// change. A record cut short by a crash, or one whose checksum does not
// match, ends the journal: it and whatever follows are ignored. While a
// process writes or recovers a journal it holds a lock on it, so that a
// second process never acts on a change still in progress.
#pragma once

#include "platform/os/directory.h"
#include "platform/os/file_handle.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Little-endian fields of a record's payload.
class RecordBuilder {
public:
    RecordBuilder& U8(std::uint8_t value);
    RecordBuilder& U32(std::uint32_t value);
    RecordBuilder& U64(std::uint64_t value);
    // A length (u32) and the bytes.
    RecordBuilder& Bytes(std::string_view bytes);
    const std::string& Data() const { return data_; }

private:
    std::string data_;
};

class RecordParser {
public:
    explicit RecordParser(std::string_view data) : data_(data) {}
    RecordParser& U8(std::uint8_t& out);
    RecordParser& U32(std::uint32_t& out);
    RecordParser& U64(std::uint64_t& out);
    RecordParser& Bytes(std::string& out);
    // True while nothing was read past the end of the payload.
    bool Ok() const { return ok_; }

private:
    bool Take(std::size_t size, const char*& at);

    std::string_view data_;
    bool ok_ = true;
};

struct JournalRecord {
    std::uint8_t type = 0;
    std::string payload;
};

class JournalFile {
public:
    enum class OpenResult { kOpened, kMissing, kBusy, kFailed };

    // Creates the journal name in the directory dir (which must stay open
    // while the journal is used); fails when one exists. The new name is
    // on disk (the directory synced) before this returns.
    bool Create(const Directory& dir, const std::string& name);
    // Opens an existing journal and takes its lock; kBusy while another
    // process holds it.
    OpenResult OpenExisting(const Directory& dir, const std::string& name);
    bool IsOpen() const { return static_cast<bool>(fd_); }

    // The valid records, in order. damaged tells whether bytes followed the
    // last valid record. Later appends go right after the last valid one
    // (the rest is cut off when the journal is written again).
    bool ReadAll(std::vector<JournalRecord>& out, bool& damaged);
    bool Append(std::uint8_t type, std::string_view payload);
    bool Sync();
    // Removes the journal and syncs the directory, so that its removal is
    // on disk before anything that relies on it.
    bool Remove();
    void Close();

private:
    const Directory* dir_ = nullptr;
    std::string name_;
    FileHandle fd_;
    std::uint64_t end_ = 0;
    bool cutPending_ = false;
};

}  // namespace os
