#include "package_download.h"

#include "curl_handle.h"
#include "file_path.h"
#include "hashing_writer.h"
#include "http_fetch.h"
#include "platform/os/directory.h"
#include "platform/os/entry_status.h"
#include "platform/os/file_handle.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace liveupdate {
namespace {

// Header names are ASCII and case-insensitive.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// State of one transfer, shared by libcurl's callbacks.
class Transfer {
public:
    Transfer(const DownloadTarget& target, const DownloadProgress& progress, CURL* handle, HashingWriter& writer,
             std::uint64_t offset)
        : target_(target), progress_(progress), handle_(handle), writer_(writer), requestedOffset_(offset),
          written_(offset)
    {
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        std::string line(data, size * count);
        // A new status line starts a new answer (after a 100 Continue).
        if (line.compare(0, 5, "HTTP/") == 0) self->contentRangeStart_ = -1;
        static const char kName[] = "content-range:";
        if (StartsWithNoCase(line, kName)) {
            unsigned long long first = 0;
            if (std::sscanf(line.c_str() + sizeof kName - 1, " bytes %llu-", &first) == 1)
                self->contentRangeStart_ = static_cast<long long>(first);
        }
        return size * count;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user)
    {
        return static_cast<Transfer*>(user)->Body(data, size * count);
    }

    // libcurl calls this while the transfer runs, also about once a second
    // when no data arrives, so that a stop is seen while the server stalls.
    // Reports start with a body that is taken, as those of the data do.
    static int OnTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* self = static_cast<Transfer*>(user);
        if (!self->started_ || self->failed() || !self->progress_ ||
            self->progress_(self->written_, self->target_.size))
            return 0;
        self->aborted_ = true;
        return 1;
    }

    std::uint64_t written() const { return written_; }
    bool reachedSize() const { return reachedSize_; }
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    bool badData() const { return badData_; }
    bool aborted() const { return aborted_; }

private:
    size_t Body(char* data, size_t n)
    {
        if (!started_ && !Start()) return 0;
        std::uint64_t room = target_.size - written_;
        size_t take = n;
        if (take > room) {
            take = static_cast<size_t>(room);
            reachedSize_ = true;
        }
        if (take > 0 && !writer_.Append(data, take)) {
            failure_ = writer_.error();
            badData_ = true;
            return 0;
        }
        written_ += take;
        if (written_ == target_.size) reachedSize_ = true;
        if (progress_ && !progress_(written_, target_.size)) {
            aborted_ = true;
            return 0;
        }
        // Anything beyond the manifest's size is never stored; stopping
        // here ends the transfer with a write error that the caller expects.
        return take == n ? n : 0;
    }

    // First body bytes: the answer must continue the file at its end, or
    // start it over.
    bool Start()
    {
        started_ = true;
        long status = 0;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
        if (status == 206 && requestedOffset_ > 0) {
            if (contentRangeStart_ != static_cast<long long>(requestedOffset_)) {
                failure_ = "partial answer does not start at byte " + std::to_string(requestedOffset_);
                badData_ = true;
                return false;
            }
            return true;
        }
        if (status == 200) {
            if (requestedOffset_ > 0) {
                // The server ignored the range: the body is the whole file.
                if (!writer_.Restart()) {
                    failure_ = writer_.error();
                    badData_ = true;
                    return false;
                }
                written_ = 0;
            }
            return true;
        }
        failure_ = "HTTP status " + std::to_string(status);
        return false;
    }

    const DownloadTarget& target_;
    const DownloadProgress& progress_;
    CURL* handle_;
    HashingWriter& writer_;
    std::uint64_t requestedOffset_;
    std::uint64_t written_;
    long long contentRangeStart_ = -1;
    bool started_ = false;
    bool reachedSize_ = false;
    bool badData_ = false;
    bool aborted_ = false;
    std::string failure_;
};

// The part of the package an earlier attempt left in the file is hashed
// first; offset receives its length. False when it cannot be used.
bool HashExistingPart(const os::FileHandle& file, std::uint64_t size, HashingWriter& writer, std::uint64_t& offset)
{
    os::EntryStatus status;
    if (!os::StatusOf(file, status) || status.size > size) return false;
    offset = status.size;
    return writer.HashExisting(offset);
}

#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

void RemoveFile(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(FilePath(path), ec);
}

// Opens the download's file for reading and writing, created when missing
// and emptied unless resume; a link in its name is refused.
os::FileHandle OpenDownloadFile(const std::string& path, bool resume)
{
    const std::size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) {
        errno = ENOENT;
        return {};
    }
    const os::Directory dir = os::Directory::OpenPath(FilePath(path.substr(0, slash + 1)).native());
    if (!dir) return {};
    os::FileHandle file =
        dir.OpenFile(path.substr(slash + 1), os::FileAccess::kReadWrite, os::Creation::kOpenOrCreate);
    if (file && !resume && !os::Truncate(file, 0)) return {};
    return file;
}

// The file is removed once it is closed (DownloadPackage): an open file
// cannot lose its name on every system.
DownloadResult Discard(std::string error)
{
    DownloadResult r;
    r.discarded = true;
    r.error = std::move(error);
    return r;
}

// A download that may be resumed later.
DownloadResult Fail(std::string error, bool missing = false)
{
    DownloadResult r;
    r.missing = missing;
    r.error = std::move(error);
    return r;
}

bool IsMissingStatus(long status) { return status == 404 || status == 410; }

DownloadResult CheckHash(const DownloadTarget& target, HashingWriter& writer, os::FileHandle& file, std::uint64_t size)
{
    std::string hex;
    if (!writer.FinishHex(hex)) return Discard(writer.error());
    if (!file.Close()) return Discard(std::string("cannot write the file: ") + std::strerror(errno));
    if (size != target.size)
        return Discard("size " + std::to_string(size) + " instead of " + std::to_string(target.size));
    if (hex != target.sha256) return Discard("SHA-256 " + hex + " instead of " + target.sha256);
    DownloadResult r;
    r.verified = true;
    return r;
}

DownloadResult DownloadInto(const DownloadTarget& target, bool resume, const TransferSettings& settings,
                            const DownloadProgress& progress)
{
    os::FileHandle file = OpenDownloadFile(target.path, resume);
    if (!file) return Fail("cannot open " + target.path + ": " + std::strerror(errno));
    // Declared after file: the writer's thread ends before the file closes.
    HashingWriter writer(file);
    std::uint64_t offset = 0;
    if (resume && !HashExistingPart(file, target.size, writer, offset)) {
        offset = 0;
        if (!writer.Restart()) return Discard(writer.error());
    }
    if (offset == target.size) {
        if (progress && !progress(offset, target.size)) return Fail("aborted by the progress callback");
        return CheckHash(target, writer, file, offset);
    }

    CurlHandle handle(curl_easy_init());
    if (!handle || !ApplyTransferOptions(handle.get(), target.url, settings))
        return Fail("cannot set up a transfer");
    Transfer transfer(target, progress, handle.get(), writer, offset);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string range = std::to_string(offset) + "-";
    curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle.get(), CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(handle.get(), CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle.get(), CURLOPT_XFERINFOFUNCTION, &Transfer::OnTransferInfo);
    curl_easy_setopt(handle.get(), CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle.get(), CURLOPT_NOPROGRESS, 0L);
    // Large receive blocks: fewer system calls on the receiving thread,
    // which shares two cores with the hashing thread and the server.
    curl_easy_setopt(handle.get(), CURLOPT_BUFFERSIZE, 512L * 1024);
    if (offset > 0) curl_easy_setopt(handle.get(), CURLOPT_RANGE, range.c_str());
    CURLcode rc = curl_easy_perform(handle.get());

    if (transfer.badData()) return Discard(transfer.failure());
    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    if (transfer.failed()) return Fail(transfer.failure(), IsMissingStatus(status));
    if (transfer.aborted()) return Fail("aborted by the progress callback");
    if (transfer.reachedSize()) return CheckHash(target, writer, file, transfer.written());
    if (rc != CURLE_OK) return Fail(DescribeCurlResult(rc, errorBuffer));
    if (status != 200 && status != 206)
        return Fail("HTTP status " + std::to_string(status), IsMissingStatus(status));
    // A complete answer shorter than the manifest's size.
    return Discard("answer ended after " + std::to_string(transfer.written()) + " of " +
                   std::to_string(target.size) + " bytes");
}

}  // namespace

DownloadResult DownloadPackage(const DownloadTarget& target, bool resume, const TransferSettings& settings,
                               const DownloadProgress& progress)
{
    DownloadResult result = DownloadInto(target, resume, settings, progress);
    // An empty file is no beginning worth keeping.
    os::EntryStatus status;
    if (result.discarded ||
        (!result.verified && os::PathStatus(FilePath(target.path).native(), status) && status.IsFile() &&
         status.size == 0))
        RemoveFile(target.path);
    return result;
}

}  // namespace liveupdate
