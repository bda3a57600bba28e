#include "dump_files.h"

#include "platform/os/text_conv.h"

#include <algorithm>
#include <cwchar>
#include <ctime>
#include <filesystem>
#include <vector>

namespace crash {
namespace {

constexpr std::wstring_view kExtension = L".dmp";
constexpr std::size_t kStampLength = 15;  // YYYYMMDD-HHMMSS

std::wstring BaseName(const std::wstring& programFileName)
{
    const std::size_t dot = programFileName.rfind(L'.');
    return dot == std::wstring::npos || dot == 0 ? programFileName : programFileName.substr(0, dot);
}

bool AllDigits(std::wstring_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// A file name as the launcher's wide text: UTF-8 bytes on POSIX, UTF-16
// on Windows.
std::wstring WideName(const std::filesystem::path& name)
{
#ifdef _WIN32
    return name.wstring();
#else
    return os::FromUtf8(name.string());
#endif
}

struct DumpName {
    std::wstring stamp;
    unsigned long sequence = 1;
    std::wstring fileName;
    std::filesystem::file_time_type modified;
};

// A dump of the program (prefix "<base>_"), or false for any other name.
bool ParseDumpName(const std::wstring& fileName, const std::wstring& prefix, DumpName& out)
{
    std::wstring_view rest(fileName);
    if (rest.size() < prefix.size() + kStampLength + kExtension.size() || rest.substr(0, prefix.size()) != prefix ||
        rest.substr(rest.size() - kExtension.size()) != kExtension)
        return false;
    rest = rest.substr(prefix.size(), rest.size() - prefix.size() - kExtension.size());
    const std::wstring_view stamp = rest.substr(0, kStampLength);
    if (!AllDigits(stamp.substr(0, 8)) || stamp[8] != L'-' || !AllDigits(stamp.substr(9))) return false;
    rest.remove_prefix(kStampLength);
    out.sequence = 1;
    if (!rest.empty()) {
        if (rest[0] != L'-' || !AllDigits(rest.substr(1)) || rest.size() > 10) return false;
        out.sequence = std::wcstoul(std::wstring(rest.substr(1)).c_str(), nullptr, 10);
    }
    out.stamp = stamp;
    out.fileName = fileName;
    return true;
}

}  // namespace

std::wstring DumpFileName(const std::wstring& programFileName, std::int64_t crashTime, int sequence)
{
    const std::time_t t = static_cast<std::time_t>(crashTime);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    wchar_t stamp[32];
    std::swprintf(stamp, sizeof stamp / sizeof stamp[0], L"_%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::wstring name = BaseName(programFileName) + stamp;
    if (sequence > 1) name += L"-" + std::to_wstring(sequence);
    return name + std::wstring(kExtension);
}

std::wstring UnusedDumpFileName(const std::wstring& directory, const std::wstring& programFileName,
                                std::int64_t crashTime)
{
    for (int sequence = 1;; ++sequence) {
        std::wstring name = DumpFileName(programFileName, crashTime, sequence);
        // Any entry takes the name, a link too (even one that leads nowhere):
        // the dump is never written through a link.
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(os::NativePath(directory + name), ec);
        if (ec || status.type() == std::filesystem::file_type::not_found) return name;
    }
}

void KeepNewestDumps(const std::wstring& directory, const std::wstring& programFileName, std::size_t keep)
{
    const std::wstring prefix = BaseName(programFileName) + L"_";
    std::vector<DumpName> dumps;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(os::NativePath(directory), ec)) {
        DumpName dump;
        std::error_code typeError;
        if (!entry.is_regular_file(typeError) ||
            !ParseDumpName(WideName(entry.path().filename()), prefix, dump))
            continue;
        dump.modified = entry.last_write_time(typeError);
        if (!typeError) dumps.push_back(std::move(dump));
    }
    if (dumps.size() <= keep) return;
    // Names carry local time, which goes back an hour when daylight saving
    // ends: the file times order the dumps, the names only dumps written
    // within one tick of the file system's clock.
    std::sort(dumps.begin(), dumps.end(), [](const DumpName& a, const DumpName& b) {
        if (a.modified != b.modified) return a.modified > b.modified;
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.sequence > b.sequence;
    });
    for (std::size_t i = keep; i < dumps.size(); ++i)
        std::filesystem::remove(os::NativePath(directory + dumps[i].fileName), ec);
}

}  // namespace crash
