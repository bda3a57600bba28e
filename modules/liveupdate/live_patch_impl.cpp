/*
 * Carries one update session for the launcher. Connect fetches the manifest and its detached
 * signature, verifies it against the keys beside the module, parses it and checks its freshness,
 * and only then marks the object connected. RunUpdate needs that state: it checks freshness again,
 * walks the game packages one at a time from the installed version, then fetches the launcher
 * package when LVersion differs or protection files are absent. FetchPackage tries each address in
 * turn and resumes only partial files it recorded itself, while ReportProgress and EmitReady turn
 * byte counts into events through Emit. missing_ lasts until the next Connect; partialFiles_ and
 * steps_ last for the object's life.
 */
#include "live_patch_impl.h"

#include "ed25519.h"
#include "file_path.h"
#include "freshness.h"
#include "http_fetch.h"
#include "key_file.h"
#include "module_log.h"
#include "package_download.h"
#include "serial_store.h"
#include "sha256.h"
#include "signature_file.h"
#include "update_plan.h"
#include "url_resolve.h"

#include "platform/os/text_conv.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace liveupdate {
namespace {

// Names are appended straight to moduleDir_, so that text has to end with a separator; the
// download directory keeps its own trailing slash for the package name put after it.
constexpr const char* kKeyFile = "liveupdate.pub";
constexpr const char* kSettingsFile = "liveupdate.ini";
constexpr const char* kDownloadDir = "temp/";
// Between whole percents (a slow or stalled server) the launcher's progress
// function is still asked this often, so that a launcher that is closing
// ends the download at once rather than at the next percent.
constexpr auto kProgressAskInterval = std::chrono::milliseconds(200);

// The error_code overload turns a failing query into false instead of an exception.
bool IsFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(FilePath(path), ec);
}

// Event byte counts are 32 bits: larger packages are scaled so that the
// ratio stays true.
void ToEventCounts(std::uint64_t done, std::uint64_t total, std::int32_t& done32, std::int32_t& total32)
{
    // Both counts are halved together, so their ratio holds: a total of 5,000,000,000 halves twice
    // to 1,250,000,000, and a done of 2,500,000,000 becomes 625,000,000, still one half.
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
    // The earlier session is cleared first, so any failing return below leaves the object
    // unconnected, with an empty manifest and the once-only stuck report armed again.
    connected_ = false;
    manifest_ = Manifest{};
    missing_.clear();
    reportedStuck_ = false;
    installedVersion_ = localVersion ? localVersion : L"";
    versionUrl_ = url ? os::ToUtf8(url) : std::string();
    cdnUrl_ = os::ToUtf8(cdnUrl);
    if (versionUrl_.empty()) {
        LogWarning("no version address");
        return false;
    }

    std::vector<std::string> publicKeys, keyProblems;
    std::string error;
    // Problems with single keys are only logged; only a false return, with its error, stops the
    // connection.
    const bool haveKeys = ReadTrustedKeys(moduleDir_ + kKeyFile, publicKeys, keyProblems, error);
    for (const std::string& problem : keyProblems)
        LogError(std::string(kKeyFile) + " holds " + problem + "; it is not used");
    if (!haveKeys) {
        LogError("no trusted key, updates are refused: " + error);
        return false;
    }
    std::string body, signatureText;
    if (!FetchToMemory(versionUrl_, kMaxManifestBytes, settings_, body, error)) {
        LogWarning("manifest not fetched: " + error);
        return false;
    }
    const std::string signatureUrl = versionUrl_ + ".sig";
    if (!FetchToMemory(signatureUrl, kMaxSignatureFileBytes, settings_, signatureText, error)) {
        LogError("manifest signature not fetched, manifest refused: " + error);
        return false;
    }
    std::vector<std::string> signatures;
    if (!ParseSignatureFile(signatureText, signatures, error)) {
        LogError("malformed manifest signature " + signatureUrl + ": " + error);
        return false;
    }
    // Any signature by any trusted key: during a key rotation the file
    // holds the old key's and the new key's.
    if (MatchSignatures(publicKeys, body, signatures).empty()) {
        LogError(std::string("manifest signature does not match the trusted key") + (publicKeys.size() > 1 ? "s" : "") +
                 ", manifest refused: no signature in " + signatureUrl + " verifies " + versionUrl_ + " with a key of " +
                 kKeyFile + " (the two files are of different releases, or the manifest was signed with a key this "
                 "installation does not trust)");
        return false;
    }
    // The signature is checked before the XML is parsed, so only bytes signed by a key of kKeyFile
    // reach the parser.
    Manifest manifest;
    if (!ParseManifest(body, manifest, error)) {
        LogError("signed manifest " + versionUrl_ + " is malformed: " + error);
        return false;
    }
    std::string digest, stale;
    Sha256 hash;
    // The digest covers the exact fetched bytes the signature covered, and it is what the
    // freshness record stores beside the serial.
    if (!hash.Update(body.data(), body.size()) || !hash.FinishHex(digest)) {
        LogError("cannot hash the manifest " + versionUrl_);
        return false;
    }
    // Connect passes store as true, so a manifest whose serial raises the recorded one becomes the
    // accepted one here.
    if (!CheckFreshness(manifest, digest, true, stale)) {
        LogError("manifest " + versionUrl_ + " refused: " + stale);
        return false;
    }
    // State is replaced only after every check has passed.
    manifest_ = std::move(manifest);
    manifestSha256_ = digest;
    connected_ = true;
    return true;
}

bool LivePatchImpl::CheckFreshness(const Manifest& manifest, const std::string& sha256, bool store, std::string& reason)
{
    const std::string serialPath = moduleDir_ + kSerialFile;
    std::optional<AcceptedManifest> accepted;
    std::string problem;
    // An unreadable record is only logged; IsFresh still decides with whatever accepted holds.
    if (!ReadAcceptedManifest(serialPath, accepted, problem)) LogWarning(problem);
    // IsFresh gets the current time in whole seconds since the epoch, the unit of
    // Manifest::expires.
    if (!IsFresh(manifest, sha256, accepted, static_cast<std::int64_t>(std::time(nullptr)), reason)) return false;
    // A failed write of the record is logged, but the manifest still counts as fresh.
    if (store && RaisesAccepted(manifest, sha256, accepted) &&
        !StoreAcceptedManifest(serialPath, {*manifest.serial, sha256}))
        LogWarning("cannot record the accepted serial in " + serialPath);
    return true;
}

bool LivePatchImpl::Stuck(const std::string& reason)
{
    // Only Connect clears reportedStuck_, so launcher retries that fail for the same reason stay
    // silent in the log.
    if (!reportedStuck_) LogError(reason);
    reportedStuck_ = true;
    return false;
}

bool LivePatchImpl::RunUpdate(std::wstring& version, std::wstring& lVersion)
{
    if (!connected_) {
        LogWarning("update started without a checked manifest");
        return false;
    }
    // The manifest may have expired, or another run may have accepted a
    // newer one, since Connect.
    std::string stale;
    // store is false here: any raise of the accepted serial was already done by Connect.
    if (!CheckFreshness(manifest_, manifestSha256_, false, stale)) return Stuck("manifest " + versionUrl_ + " refused: " + stale);
    installedVersion_ = version;
    for (;;) {
        std::vector<const GamePackage*> plan;
        // The plan is redone after each package, starting from the version just reached.
        if (!PlanGamePackages(manifest_, os::ToUtf8(installedVersion_), plan, missing_)) {
            std::string missing;
            for (const std::string& url : missing_) missing += (missing.empty() ? "" : ", ") + url;
            return Stuck("no package leads from Version " + os::ToUtf8(installedVersion_) + " to " + manifest_.version +
                         (missing.empty() ? "" : " (missing on the server: " + missing + ")"));
        }
        if (plan.empty()) break;
        // One package at a time: when one turns out missing, the rest of
        // the way is planned again without it (another chain, or the full
        // package).
        const GamePackage* package = plan.front();
        std::wstring path;
        Fetched fetched = FetchPackage(package->file, path);
        // Missing has put the address into missing_, so the next turn plans around it; Failed was
        // logged by FetchPackage or is a stop the launcher asked for, so no stuck report is made.
        if (fetched == Fetched::Missing) continue;
        if (fetched == Fetched::Failed) return false;
        // readyPackage_ is set only while the ready event runs, so DescribeReadyPackage answers
        // only from inside that callback and never for the launcher package.
        readyPackage_ = package;
        EmitReady(path, package->file.size, false);
        readyPackage_ = nullptr;
        installedVersion_ = os::FromUtf8(package->to);
        Emit(nullptr, 0, 0, false, false, false);
    }

    // The event after the launcher package has forLVersion set.
    if (os::ToUtf8(lVersion) != manifest_.lversion) {
        if (!manifest_.launcher)
            return Stuck("LVersion " + manifest_.lversion + " is offered without a launcher package");
        const PackageFile& file = manifest_.launcher->file;
        if (missing_.count(file.url)) return Stuck("the launcher package " + file.url + " is missing on the server");
        std::wstring path;
        Fetched fetched = FetchPackage(file, path);
        if (fetched == Fetched::Missing) return Stuck("LVersion " + manifest_.lversion + " cannot be reached");
        if (fetched == Fetched::Failed) return false;
        EmitReady(path, file.size, false);
        Emit(nullptr, 0, 0, false, true, false);
    } else if (ProtectionFileMissing()) {
        if (!manifest_.launcher) {
            LogWarning("a protection file is missing and the repository has no launcher package");
        } else if (!missing_.count(manifest_.launcher->file.url)) {
            // A missing launcher package cannot bring the files back; the
            // update is complete without them.
            std::wstring path;
            Fetched fetched = FetchPackage(manifest_.launcher->file, path);
            if (fetched == Fetched::Failed) return false;
            if (fetched == Fetched::Ready) EmitReady(path, manifest_.launcher->file.size, true);
        }
    }
    // The last event has finished set and no file.
    Emit(nullptr, 0, 0, true, false, false);
    return true;
}

LivePatchImpl::Fetched LivePatchImpl::FetchPackage(const PackageFile& file, std::wstring& path)
{
    // Made for every package: the launcher removes the download directory
    // once it has installed a package.
    const std::string downloadDir = moduleDir_ + kDownloadDir;
    if (std::string error; !MakeOwnDirectory(downloadDir, error)) {
        LogWarning("cannot create " + downloadDir + ": " + error);
        return Fetched::Failed;
    }
    // The download file takes the last segment of the package address, which ParseManifest already
    // required to be a plain name, unique within the manifest.
    const std::string native = downloadDir + PackageFileName(file.url);
    path = os::FromUtf8(native);
    std::vector<std::string> addresses;
    // An absolute address is tried alone; a relative one goes first to the CDN, when set, and then
    // to the manifest's own address, so addresses is never empty.
    if (HasScheme(file.url)) {
        addresses.push_back(file.url);
    } else {
        if (!cdnUrl_.empty()) addresses.push_back(ResolveUrl(cdnUrl_, file.url));
        addresses.push_back(ResolveUrl(versionUrl_, file.url));
    }
    ProgressReports reports;
    bool stopped = false;
    // Once the launcher has asked for the end, the stop stands: libcurl may
    // report progress again while the transfer winds down.
    DownloadProgress progress = [&](std::uint64_t done, std::uint64_t total) {
        if (!stopped && !ReportProgress(path, done, total, reports)) stopped = true;
        return !stopped;
    };
    // Since the loop breaks only at the last address, after it last is the result of
    // addresses.back().
    DownloadResult last;
    for (const std::string& address : addresses) {
        auto known = partialFiles_.find(native);
        // Resuming is allowed only when this object recorded the file as the start of the same
        // SHA-256; any other file there is downloaded anew.
        bool resume = known != partialFiles_.end() && known->second == file.sha256;
        last = DownloadPackage({address, native, file.size, file.sha256}, resume, settings_, progress);
        if (last.verified) {
            partialFiles_.erase(native);
            return Fetched::Ready;
        }
        if (stopped) {
            // The launcher asked for the end (it is closing): no fault of the
            // package or the server, so nothing is logged and no other address
            // is tried; what arrived may be resumed.
            if (!last.discarded) partialFiles_[native] = file.sha256;
            return Fetched::Failed;
        }
        // Compared by element, not by text, so the repository's entry decides even when the CDN
        // resolves to the same address.
        const bool decides = &address == &addresses.back();
        // Missing at the CDN is only logged and the next address is asked; missing at the last one
        // ends the loop.
        if (last.missing && decides) break;
        if (last.discarded) {
            partialFiles_.erase(native);
            LogError("download of " + address + " discarded: " + last.error);
        } else {
            // A file the server says it lacks is not kept for resuming.
            if (!last.missing) partialFiles_[native] = file.sha256;
            LogWarning("download of " + address + " failed: " + last.error);
        }
    }
    // The version address is the repository itself (a CDN only copies
    // it): when it has no such file, asking again will not help.
    if (!last.missing) return Fetched::Failed;
    std::error_code ec;
    // The partial file is removed and forgotten, and the address joins missing_ so that planning
    // avoids it until the next Connect.
    std::filesystem::remove(FilePath(native), ec);
    partialFiles_.erase(native);
    missing_.insert(file.url);
    LogError("package " + file.url + " is missing on the server (" + addresses.back() + ": " + last.error + ")");
    return Fetched::Missing;
}

bool LivePatchImpl::ProtectionFileMissing() const
{
    // Either file absent counts; a directory under either name counts as absent too.
    return !IsFile(moduleDir_ + "reRare.dll") || !IsFile(moduleDir_ + "reRare.exe");
}

bool LivePatchImpl::ReportProgress(const std::wstring& path, std::uint64_t done, std::uint64_t total,
                                   ProgressReports& reports)
{
    // One event per whole percent keeps the launcher's display work small.
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    const auto now = std::chrono::steady_clock::now();
    // A new percent always sends an event, adds a step for QueryStep and asks the launcher; the
    // same percent asks only once 200 ms have passed since the last ask.
    if (percent != reports.lastPercent) {
        reports.lastPercent = percent;
        ++steps_;
        std::int32_t done32 = 0, total32 = 0;
        ToEventCounts(done, total, done32, total32);
        Emit(path.c_str(), done32, total32, false, false, false);
    } else if (now - reports.lastAsked < kProgressAskInterval) {
        return true;
    }
    reports.lastAsked = now;
    // The launcher's function gets total and done as doubles; any return but 0 stops the download,
    // and without a function the download goes on.
    return !onProgress || onProgress(nullptr, static_cast<double>(total), static_cast<double>(done), 0.0, 0.0) == 0;
}

void LivePatchImpl::EmitReady(const std::wstring& path, std::uint64_t size, bool serviceFilesOnly)
{
    std::int32_t done32 = 0, total32 = 0;
    // Both counts are the package size, so the event shows the package complete.
    ToEventCounts(size, size, done32, total32);
    Emit(path.c_str(), done32, total32, true, false, serviceFilesOnly);
}

void LivePatchImpl::Emit(const wchar_t* file, std::int32_t done, std::int32_t total, bool finished, bool forLVersion,
                         bool serviceFilesOnly)
{
    // Without onEvent the event is dropped; holder goes back to the launcher with each one.
    if (onEvent) onEvent(file, done, total, finished, holder, forLVersion, serviceFilesOnly);
}

std::wstring LivePatchImpl::GetInstalledVersion() { return installedVersion_; }

std::wstring LivePatchImpl::GetServerVersion() { return os::FromUtf8(manifest_.version); }

std::wstring LivePatchImpl::GetServerLVersion() { return os::FromUtf8(manifest_.lversion); }

// steps_ counts percent events over the object's whole life; Connect does not reset it.
std::int32_t LivePatchImpl::QueryStep() { return steps_; }

// The destructor is private, so this is how an object ends; nothing may touch it afterwards.
void LivePatchImpl::Release() { delete this; }

bool LivePatchImpl::DescribeReadyPackage(std::wstring& from, std::wstring& to)
{
    if (!readyPackage_) return false;
    from = os::FromUtf8(readyPackage_->from);
    to = os::FromUtf8(readyPackage_->to);
    return true;
}

}  // namespace liveupdate
