// The module's LivePatch: fetches the signed manifest of an update
// repository and brings the packages an installation needs into its
// "temp/" directory, reporting each step to the launcher. Everything runs
// on the caller's thread; no callback happens after a call has returned.
#pragma once

#include "live_patch.h"
#include "manifest.h"
#include "transfer_settings.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace liveupdate {

class LivePatchImpl final : public LivePatch {
public:
    // moduleDir: where the key, the settings and the installation are.
    explicit LivePatchImpl(std::string moduleDir);

    bool Connect(const wchar_t* url, const wchar_t* localVersion, std::wstring cdnUrl) override;
    bool RunUpdate(std::wstring& version, std::wstring& lVersion) override;
    std::wstring GetInstalledVersion() override;
    std::wstring GetServerVersion() override;
    std::wstring GetServerLVersion() override;
    std::int32_t QueryStep() override;
    void Release() override;
    bool DescribeReadyPackage(std::wstring& from, std::wstring& to) override;

private:
    ~LivePatchImpl() override = default;

    enum class Fetched { Ready, Missing, Failed };
    // Downloads and verifies one package; path receives the file. Missing:
    // every address answered that there is no such file.
    Fetched FetchPackage(const PackageFile& file, std::wstring& path);
    // Acts on the manifest (whose bytes hash to sha256) only while it is
    // fresh: signed manifests replayed from the past are refused (reason
    // says why). With store, a higher serial becomes the accepted one.
    bool CheckFreshness(const Manifest& manifest, const std::string& sha256, bool store, std::string& reason);
    // The update cannot go on in this run: the reason is logged once per
    // manifest, however often the launcher retries. Returns false.
    bool Stuck(const std::string& reason);
    bool ProtectionFileMissing() const;
    // Where one download's reports stand.
    struct ProgressReports {
        int lastPercent = -1;
        std::chrono::steady_clock::time_point lastAsked;
    };
    // Emits a progress event at each new whole percent and asks the
    // launcher's progress function then and, between percents, a few times
    // a second. False when that function asks to stop.
    bool ReportProgress(const std::wstring& path, std::uint64_t done, std::uint64_t total, ProgressReports& reports);
    void EmitReady(const std::wstring& path, std::uint64_t size, bool serviceFilesOnly);
    void Emit(const wchar_t* file, std::int32_t done, std::int32_t total, bool finished, bool forLVersion,
              bool serviceFilesOnly);

    std::string moduleDir_;
    TransferSettings settings_;
    bool connected_ = false;
    Manifest manifest_;
    std::string manifestSha256_;  // of the manifest's signed bytes
    std::string versionUrl_;
    std::string cdnUrl_;
    std::wstring installedVersion_;
    std::int32_t steps_ = 0;
    // Addresses of packages the server said it does not have; plans avoid
    // them and they are not asked for again until the next Connect.
    std::set<std::string> missing_;
    bool reportedStuck_ = false;
    // The game package of the "package ready" event being sent, if any.
    const GamePackage* readyPackage_ = nullptr;
    // Download files that hold the beginning of a package (by SHA-256) from
    // an earlier attempt of this run: only these are resumed.
    std::map<std::string, std::string> partialFiles_;
};

}  // namespace liveupdate
