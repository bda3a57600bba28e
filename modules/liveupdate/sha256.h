// Streaming SHA-256 with lower-case hex results.
#pragma once

#include <memory>
#include <string>

struct evp_md_ctx_st;

namespace liveupdate {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // Starts over; false when libcrypto refuses.
    bool Reset();
    bool Update(const void* data, size_t size);
    // The digest of everything since the last Reset, as 64 hex digits.
    bool FinishHex(std::string& hex);

private:
    evp_md_ctx_st* ctx_;
};

// Hashes the first maxBytes bytes of a file (all of it by default); false
// when it cannot be read. bytesRead receives how many bytes were hashed.
bool Sha256File(const std::string& path, Sha256& hash, unsigned long long& bytesRead,
                unsigned long long maxBytes = ~0ULL);
bool Sha256FileHex(const std::string& path, std::string& hex, unsigned long long& bytesRead);

bool IsSha256Hex(const std::string& text);

}  // namespace liveupdate
