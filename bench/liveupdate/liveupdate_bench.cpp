// liveupdate_bench [size in bytes, default 1 GiB] [rounds, default 6]
//
// Builds a signed repository of one package of the given size, serves it
// with nginx on 127.0.0.1 and downloads it with "curl -o" and with the
// live-update module (size and SHA-256 checked), each in a process of its
// own, alternating round by round which goes first. Dirty pages are
// written back before every run and each run's output is removed after it,
// so that no run pays for another's. Prints
// every round, the minimum and the median of each, the throughput ratios
// module / curl and the peak resident memory of the module's process.
#include "nginx_server.h"
#include "temp_dir.h"

#include "modules/liveupdate/base64.h"
#include "modules/liveupdate/ed25519.h"
#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/live_patch.h"
#include "modules/liveupdate/manifest.h"
#include "modules/liveupdate/sha256.h"
#include "platform/os/text_conv.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

struct LiveUpdateHolder {
    bool ready = false;
    bool complete = false;
};

namespace {

using Clock = std::chrono::steady_clock;

void OnEvent(const wchar_t* file, std::int32_t, std::int32_t, bool finished, LiveUpdateHolder* holder, bool, bool)
{
    if (finished && file) holder->ready = true;
    if (finished && !file) holder->complete = true;
}

int OnProgress(void*, double, double, double, double) { return 0; }

// Child mode: the launcher's part, in a process of its own so that its
// peak memory is the module's.
int RunModule(const std::string& gameDir, const std::string& url)
{
    curl_global_init(CURL_GLOBAL_ALL);
    void* library = dlopen((gameDir + "LiveUpdate.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
    auto get = library ? reinterpret_cast<GetLivePatchFn>(dlsym(library, "GetLivePatch")) : nullptr;
    LivePatch* patch = get ? get() : nullptr;
    if (!patch) return 3;
    LiveUpdateHolder holder;
    patch->holder = &holder;
    patch->onEvent = OnEvent;
    patch->onProgress = OnProgress;
    std::wstring version = L"1.0", lversion = L"1";
    bool ok = patch->Connect(os::FromUtf8(url).c_str(), version.c_str(), L"") && patch->RunUpdate(version, lversion);
    patch->Release();
    dlclose(library);
    curl_global_cleanup();
    return ok && holder.ready && holder.complete ? 0 : 1;
}

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;  // user + system
    long peakKb = 0;
};

ChildRun RunChild(const std::string& program, std::vector<std::string> args)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ChildRun run;
    auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Writes size pseudo-random bytes; returns their SHA-256.
std::string WritePackage(const std::string& path, std::uint64_t size)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<std::uint64_t> block(1 << 17);
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    liveupdate::Sha256 hash;
    for (std::uint64_t written = 0; written < size;) {
        for (auto& w : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
        size_t n = static_cast<size_t>(std::min<std::uint64_t>(size - written, block.size() * 8));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        hash.Update(block.data(), n);
        written += n;
    }
    std::string hex;
    hash.FinishHex(hex);
    return hex;
}

double MiBps(std::uint64_t size, double seconds) { return static_cast<double>(size) / (1024.0 * 1024.0) / seconds; }

double Minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--module") return RunModule(argv[2], argv[3]);
    const std::uint64_t size = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : (1ULL << 30);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 6;
    namespace fs = std::filesystem;

    testutil::TempDir dir;
    const std::string www = dir.path() + "www/";
    const std::string game = dir.path() + "game/";
    fs::create_directories(www + "packages");
    fs::create_directories(game);
    std::printf("package: %llu bytes\n", static_cast<unsigned long long>(size));
    liveupdate::Manifest manifest;
    manifest.version = "2.0";
    manifest.lversion = "1";
    manifest.packages.push_back({"1.0", "2.0", {"packages/big.upd", size, WritePackage(www + "packages/big.upd", size)}});
    manifest.serial = 1;
    manifest.expires = static_cast<std::int64_t>(std::time(nullptr)) + 86400;
    const std::string manifestText = liveupdate::FormatManifest(manifest);
    std::string seed, publicKey, signature;
    liveupdate::GenerateEd25519(seed, publicKey);
    liveupdate::SignEd25519(seed, manifestText, signature);
    std::ofstream(www + "update.xml", std::ios::binary) << manifestText;
    std::ofstream(www + "update.xml.sig") << liveupdate::Base64Encode(signature) << "\n";
    std::ofstream(game + "liveupdate.pub") << liveupdate::FormatPublicKeyPem(publicKey);
    std::ofstream(game + "reRare.dll") << "x";
    std::ofstream(game + "reRare.exe") << "x";
    fs::copy_file(LAUNCHER_PROGRAM_DIR "LiveUpdate.dll", game + "LiveUpdate.dll");

    testutil::NginxServer nginx(www);
    if (!nginx.running()) {
        std::fprintf(stderr, "nginx did not start\n");
        return 1;
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // Written back before each run, so that no run pays for the last one's
    // dirty pages.
    const int dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto settle = [&] {
        if (dirFd >= 0) ::syncfs(dirFd);
    };
    // Each run's output goes as soon as it has been timed: its page cache
    // is then free again for the next run, which would otherwise need
    // memory the system has not touched for a while and pay for that.
    auto runCurl = [&] {
        settle();
        ChildRun run = RunChild("/usr/bin/curl", {"-s", "-o", dir.path() + "curl.out", nginx.url("/packages/big.upd")});
        fs::remove(dir.path() + "curl.out");
        return run;
    };
    auto runModule = [&] {
        fs::remove(game + "liveupdate.serial");
        settle();
        ChildRun run = RunChild(self, {"--module", game, nginx.url("/update.xml")});
        fs::remove_all(game + "temp");
        return run;
    };
    std::vector<double> curlSeconds, moduleSeconds;
    long modulePeakKb = 0, curlPeakKb = 0;
    for (int round = 0; round < rounds; ++round) {
        ChildRun c, m;
        if (round % 2 == 0) {
            c = runCurl();
            m = runModule();
        } else {
            m = runModule();
            c = runCurl();
        }
        if (!c.ok || !m.ok) {
            std::fprintf(stderr, "round %d failed: curl %s, module %s\n", round + 1, c.ok ? "ok" : "failed",
                         m.ok ? "ok" : "failed");
            return 1;
        }
        std::printf("round %d (%s first): curl %.3f s (cpu %.2f s), module %.3f s (cpu %.2f s, peak %.1f MiB)\n",
                    round + 1, round % 2 == 0 ? "curl" : "module", c.seconds, c.cpuSeconds, m.seconds, m.cpuSeconds,
                    m.peakKb / 1024.0);
        curlSeconds.push_back(c.seconds);
        moduleSeconds.push_back(m.seconds);
        modulePeakKb = std::max(modulePeakKb, m.peakKb);
        curlPeakKb = std::max(curlPeakKb, c.peakKb);
    }
    if (dirFd >= 0) ::close(dirFd);
    const double curlMin = Minimum(curlSeconds), curlMedian = Median(curlSeconds);
    const double moduleMin = Minimum(moduleSeconds), moduleMedian = Median(moduleSeconds);
    std::printf("curl -o:  min %.3f s (%.1f MiB/s)  median %.3f s (%.1f MiB/s)  peak %.1f MiB\n", curlMin,
                MiBps(size, curlMin), curlMedian, MiBps(size, curlMedian), curlPeakKb / 1024.0);
    std::printf("module:   min %.3f s (%.1f MiB/s)  median %.3f s (%.1f MiB/s)  peak %.1f MiB\n", moduleMin,
                MiBps(size, moduleMin), moduleMedian, MiBps(size, moduleMedian), modulePeakKb / 1024.0);
    std::printf("ratio module/curl throughput: %.2f by minimum, %.2f by median (goal >= 0.90); "
                "module peak memory goal < 32 MiB: %s\n",
                curlMin / moduleMin, curlMedian / moduleMedian, modulePeakKb < 32 * 1024 ? "met" : "NOT met");
    return 0;
}
