#include "live_patch_impl.h"

#include "ed25519.h"
#include "http_fetch.h"
#include "key_file.h"
#include "module_log.h"
#include "package_download.h"
#include "update_plan.h"
#include "url_resolve.h"

#include "platform/os/text_conv.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace liveupdate {
namespace {

constexpr const char* kKeyFile = "liveupdate.pub";
constexpr const char* kSettingsFile = "liveupdate.ini";
constexpr const char* kDownloadDir = "temp/";
constexpr size_t kMaxSignatureBytes = 1024;

bool IsFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Event byte counts are 32 bits: larger packages are scaled so that the
// ratio stays true.
void ToEventCounts(std::uint64_t done, std::uint64_t total, std::int32_t& done32, std::int32_t& total32)
{
    while (total > static_cast<std::uint64_t>(INT32_MAX)) {
        total >>= 1;
        done >>= 1;
    }
    done32 = static_cast<std::int32_t>(done);
    total32 = static_cast<std::int32_t>(total);
}

}  // namespace

LivePatchImpl::LivePatchImpl(std::string moduleDir)
    : moduleDir_(std::move(moduleDir)), settings_(ReadTransferSettings(moduleDir_ + kSettingsFile))
{
}

bool LivePatchImpl::Connect(const wchar_t* url, const wchar_t* localVersion, std::wstring cdnUrl)
{
    connected_ = false;
    manifest_ = Manifest{};
    installedVersion_ = localVersion ? localVersion : L"";
    versionUrl_ = url ? os::ToUtf8(url) : std::string();
    cdnUrl_ = os::ToUtf8(cdnUrl);
    if (versionUrl_.empty()) {
        LogWarning("no version address");
        return false;
    }

    std::string publicKey, error;
    if (!ReadBase64File(moduleDir_ + kKeyFile, kEd25519KeySize, publicKey, error)) {
        LogError("no trusted key, updates are refused: " + error);
        return false;
    }
    std::string body, signatureText, signature;
    if (!FetchToMemory(versionUrl_, kMaxManifestBytes, settings_, body, error)) {
        LogWarning("manifest not fetched: " + error);
        return false;
    }
    const std::string signatureUrl = versionUrl_ + ".sig";
    if (!FetchToMemory(signatureUrl, kMaxSignatureBytes, settings_, signatureText, error)) {
        LogError("manifest signature not fetched, manifest refused: " + error);
        return false;
    }
    if (!DecodeBase64Text(signatureText, kEd25519SignatureSize, signature, error)) {
        LogError("malformed manifest signature " + signatureUrl + ": " + error);
        return false;
    }
    if (!VerifyEd25519(publicKey, body, signature)) {
        LogError("manifest signature does not match the trusted key, manifest refused: " + versionUrl_);
        return false;
    }
    Manifest manifest;
    if (!ParseManifest(body, manifest, error)) {
        LogError("signed manifest " + versionUrl_ + " is malformed: " + error);
        return false;
    }
    manifest_ = std::move(manifest);
    connected_ = true;
    return true;
}

bool LivePatchImpl::RunUpdate(std::wstring& version, std::wstring& lVersion)
{
    if (!connected_) {
        LogWarning("update started without a checked manifest");
        return false;
    }
    installedVersion_ = version;
    std::vector<const GamePackage*> plan;
    if (!PlanGamePackages(manifest_, os::ToUtf8(version), plan)) {
        LogError("no package leads from Version " + os::ToUtf8(version) + " to " + manifest_.version);
        return false;
    }
    for (const GamePackage* package : plan) {
        std::wstring path;
        if (!FetchPackage(package->file, path)) return false;
        EmitReady(path, package->file.size, false);
        installedVersion_ = os::FromUtf8(package->to);
        Emit(nullptr, 0, 0, false, false, false);
    }

    if (os::ToUtf8(lVersion) != manifest_.lversion) {
        if (!manifest_.launcher) {
            LogError("LVersion " + manifest_.lversion + " is offered without a launcher package");
            return false;
        }
        std::wstring path;
        if (!FetchPackage(manifest_.launcher->file, path)) return false;
        EmitReady(path, manifest_.launcher->file.size, false);
        Emit(nullptr, 0, 0, false, true, false);
    } else if (ProtectionFileMissing()) {
        if (manifest_.launcher) {
            std::wstring path;
            if (!FetchPackage(manifest_.launcher->file, path)) return false;
            EmitReady(path, manifest_.launcher->file.size, true);
        } else {
            LogWarning("a protection file is missing and the repository has no launcher package");
        }
    }
    Emit(nullptr, 0, 0, true, false, false);
    return true;
}

bool LivePatchImpl::FetchPackage(const PackageFile& file, std::wstring& path)
{
    // Made for every package: the launcher removes the download directory
    // once it has installed a package.
    const std::string downloadDir = moduleDir_ + kDownloadDir;
    if (::mkdir(downloadDir.c_str(), 0755) != 0 && errno != EEXIST) {
        LogWarning("cannot create " + downloadDir + ": " + std::strerror(errno));
        return false;
    }
    const std::string native = downloadDir + PackageFileName(file.url);
    path = os::FromUtf8(native);
    std::vector<std::string> addresses;
    if (HasScheme(file.url)) {
        addresses.push_back(file.url);
    } else {
        if (!cdnUrl_.empty()) addresses.push_back(ResolveUrl(cdnUrl_, file.url));
        addresses.push_back(ResolveUrl(versionUrl_, file.url));
    }
    int lastPercent = -1;
    bool stopped = false;
    DownloadProgress progress = [&](std::uint64_t done, std::uint64_t total) {
        stopped = !ReportProgress(path, done, total, lastPercent);
        return !stopped;
    };
    for (const std::string& address : addresses) {
        auto known = partialFiles_.find(native);
        bool resume = known != partialFiles_.end() && known->second == file.sha256;
        DownloadResult result =
            DownloadPackage({address, native, file.size, file.sha256}, resume, settings_, progress);
        if (result.verified) {
            partialFiles_.erase(native);
            return true;
        }
        if (result.discarded) {
            partialFiles_.erase(native);
            LogError("download of " + address + " discarded: " + result.error);
        } else {
            partialFiles_[native] = file.sha256;
            LogWarning("download of " + address + " failed: " + result.error);
        }
        if (stopped) return false;
    }
    return false;
}

bool LivePatchImpl::ProtectionFileMissing() const
{
    return !IsFile(moduleDir_ + "reRare.dll") || !IsFile(moduleDir_ + "reRare.exe");
}

bool LivePatchImpl::ReportProgress(const std::wstring& path, std::uint64_t done, std::uint64_t total,
                                   int& lastPercent)
{
    // One report per whole percent keeps the launcher's display work small.
    int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    if (percent == lastPercent) return true;
    lastPercent = percent;
    ++steps_;
    std::int32_t done32 = 0, total32 = 0;
    ToEventCounts(done, total, done32, total32);
    Emit(path.c_str(), done32, total32, false, false, false);
    if (onProgress && onProgress(nullptr, static_cast<double>(total), static_cast<double>(done), 0.0, 0.0) != 0)
        return false;
    return true;
}

void LivePatchImpl::EmitReady(const std::wstring& path, std::uint64_t size, bool serviceFilesOnly)
{
    std::int32_t done32 = 0, total32 = 0;
    ToEventCounts(size, size, done32, total32);
    Emit(path.c_str(), done32, total32, true, false, serviceFilesOnly);
}

void LivePatchImpl::Emit(const wchar_t* file, std::int32_t done, std::int32_t total, bool finished, bool forLVersion,
                         bool serviceFilesOnly)
{
    if (onEvent) onEvent(file, done, total, finished, holder, forLVersion, serviceFilesOnly);
}

std::wstring LivePatchImpl::GetInstalledVersion() { return installedVersion_; }

std::wstring LivePatchImpl::GetServerVersion() { return os::FromUtf8(manifest_.version); }

std::wstring LivePatchImpl::GetServerLVersion() { return os::FromUtf8(manifest_.lversion); }

std::int32_t LivePatchImpl::QueryStep() { return steps_; }

void LivePatchImpl::Release() { delete this; }

}  // namespace liveupdate
