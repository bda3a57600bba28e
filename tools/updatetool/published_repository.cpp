/*
 * Fetches the manifest published at an HTTP address and, when one is there, downloads its launcher
 * package into a temporary file to read the key file it ships. FetchPublished resets the whole
 * PublishedRepository, parses the manifest and then calls ReadLauncherKeys. ReadLauncherKeys
 * records any failure in keysProblem and does not fail the fetch. Download streams a package body
 * through SHA-256, and into a file when one is given, then compares size and hash with the
 * manifest entry. CheckPublishedPackage reuses Download without a file, and TempFile's file must
 * be closed with FinishWriting before it is reopened by path.
 */
#include "published_repository.h"

#include "modules/liveupdate/http_fetch.h"
#include "modules/liveupdate/sha256.h"
#include "modules/liveupdate/url_resolve.h"
#include "platform/os/directory.h"
#include "platform/os/file_range.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

namespace updatetool {
namespace {

// A file of the tool's own in the temporary directory, removed with it.
class TempFile {
public:
    // Leaves open() false in three cases: the temporary directory cannot be opened, a creation
    // fails for any reason but an existing name, or 100 random names all exist.
    TempFile()
    {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        dir_ = os::Directory::OpenPath(base.native());
        if (!dir_) return;
        std::random_device seed;
        // Two draws of random_device are combined into one 64-bit seed for the generator.
        std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
        // A new name: creating it fails when it exists.
        for (int i = 0; i < 100; ++i) {
            char name[40];
            // The 11-character prefix plus 16 hex digits and the terminator take 28 bytes, so the
            // 40-byte buffer never truncates.
            std::snprintf(name, sizeof name, "updatetool-%016llx", static_cast<unsigned long long>(random()));
            // kCreateNew means a name that already exists is never opened and reused, and 0600
            // keeps the file to the tool's own user.
            file_ = dir_.OpenFile(name, os::FileAccess::kWrite, os::Creation::kCreateNew, 0600);
            if (file_) {
                name_ = name;
                // path_ is the full path for readers that open the file by name; name_ stays
                // relative to dir_ and is used for removal.
                path_ = (base / name).string();
                return;
            }
            // Any error but an existing name ends the tries. ReadLauncherKeys then reports errno
            // through strerror right after the constructor returns.
            if (errno != EEXIST) return;
        }
    }
    ~TempFile()
    {
        // The handle is closed first, then the file is removed by its name in dir_. When no file
        // was created, name_ is empty and nothing is removed.
        file_.Reset();
        if (!name_.empty()) dir_.RemoveFile(name_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool open() const { return static_cast<bool>(file_); }
    const os::FileHandle& file() const { return file_; }
    // Ends the writing; the name stays until the object goes. Readers that
    // open the file by its name next need it: on Windows the zip reader
    // shares only reading, which a handle open for writing refuses.
    void FinishWriting() { file_.Reset(); }
    const std::string& path() const { return path_; }

private:
    os::Directory dir_;
    os::FileHandle file_;
    std::string name_;
    std::string path_;
};

// Downloads a package, hashing it and writing it to keep (when not null).
bool Download(const std::string& manifestUrl, const liveupdate::PackageFile& file, const os::FileHandle* keep,
              std::string& problem)
{
    // file.url may be relative; it is resolved against the manifest's address, the same way
    // installations find the package.
    const std::string url = liveupdate::ResolveUrl(manifestUrl, file.url);
    liveupdate::Sha256 hash;
    std::uint64_t received = 0;
    // Each chunk is written at the running offset received, so the kept file is filled in order.
    // Returning false aborts the transfer when hashing or writing fails.
    const liveupdate::BodySink sink = [&](const char* data, size_t size) {
        const std::uint64_t at = received;
        received += size;
        return hash.Update(data, size) && (!keep || os::WriteAt(*keep, at, data, size));
    };
    long status = 0;
    std::string error, hex;
    const std::string fix = ": upload the package the manifest names";
    // file.size is passed as the transfer's limit, so a body that goes past the manifest's size
    // fails here instead of being read in full.
    if (!liveupdate::FetchToSink(url, file.size, liveupdate::TransferSettings{}, sink, status, error)) {
        // 404 or 410 means the server has no such file, so the package was never uploaded or was
        // removed.
        if (status == 404 || status == 410) {
            problem = "not on the server (" + error + "): upload it before the manifest";
        } else if (status == 200 && received == file.size) {
            problem = url + ": larger than " + std::to_string(file.size) + " bytes" + fix;
        } else {
            problem = "not downloadable (" + error + ")";
        }
        return false;
    }
    // A successful transfer can still end short. For example, 900 bytes against a manifest size of
    // 1000 is reported here, and a FinishHex failure gets the same message.
    if (received != file.size || !hash.FinishHex(hex)) {
        problem = url + ": " + std::to_string(received) + " bytes instead of " + std::to_string(file.size) + fix;
        return false;
    }
    // Compared as text, so the manifest's sha256 must be in the same hex form that FinishHex
    // writes.
    if (hex != file.sha256) {
        problem = url + ": SHA-256 " + hex + " instead of " + file.sha256 + fix;
        return false;
    }
    return true;
}

// Never fails the fetch. Each problem goes into keysProblem and leaves launcherKeys.shipped false,
// which callers read as "the trusted keys were not checked".
void ReadLauncherKeys(PublishedRepository& published)
{
    const std::optional<liveupdate::LauncherPackage>& launcher = published.live.manifest.launcher;
    if (!launcher) {
        published.keysProblem = "the live manifest offers no launcher package";
        return;
    }
    TempFile copy;
    std::string problem, error;
    if (!copy.open()) {
        // errno still holds the reason from TempFile's failed directory open or file creation,
        // since nothing runs between them that sets it.
        published.keysProblem = std::string("no temporary file for the live launcher package: ") + std::strerror(errno);
        return;
    }
    if (!Download(published.url, launcher->file, &copy.file(), problem)) {
        published.keysProblem = "the live launcher package " + launcher->file.url + " is " + problem;
        return;
    }
    // Closed before ReadPackageKeys opens the file by its path; the file itself is removed when
    // copy goes out of scope.
    copy.FinishWriting();
    if (!ReadPackageKeys(copy.path(), published.launcherKeys, error)) {
        published.keysProblem = "the live launcher package's key file: " + error;
        // Reset so that a partly read key file cannot leave shipped true or leave stray keys
        // behind; keysProblem is the only record of the failure.
        published.launcherKeys = ShippedKeys{};
    } else if (!published.launcherKeys.shipped) {
        // The package was read but has no key-file entry, so launcherKeys stays as ReadPackageKeys
        // reset it.
        published.keysProblem = "the live launcher package ships no " + std::string(kShippedKeyFile);
    }
}

}  // namespace

bool IsHttpAddress(const std::string& url)
{
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0 && url[prefix.size()] != '/')
            return true;
    }
    return false;
}

// published is reset first, so nothing from an earlier call survives. A 404 or 410 returns true
// with present false, which callers treat as a first release. Any other fetch failure, or a body
// that does not parse, returns false with error. present is set only after parsing succeeds, just
// before the launcher keys are read.
bool FetchPublished(const std::string& url, PublishedRepository& published, std::string& error)
{
    published = PublishedRepository{};
    published.url = url;
    // For a fetched manifest, live.path holds the address, not a file path.
    published.live.path = url;
    long status = 0;
    std::string why;
    if (!liveupdate::FetchToMemory(url, liveupdate::kMaxManifestBytes, liveupdate::TransferSettings{},
                                   published.live.bytes, status, why)) {
        if (status == 404 || status == 410) return true;
        error = "the published manifest cannot be fetched: " + why;
        return false;
    }
    if (!liveupdate::ParseManifest(published.live.bytes, published.live.manifest, why)) {
        error = "the published manifest " + url + " is no valid manifest: " + why;
        return false;
    }
    published.present = true;
    ReadLauncherKeys(published);
    return true;
}

bool CheckPublishedPackage(const std::string& manifestUrl, const liveupdate::PackageFile& file, std::string& problem)
{
    // With no file to keep, the body is only counted and hashed, and nothing is written to disk.
    return Download(manifestUrl, file, nullptr, problem);
}

}  // namespace updatetool
