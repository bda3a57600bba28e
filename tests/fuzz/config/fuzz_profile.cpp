// Fuzzes the profile functions with arbitrary file content: reads of keys
// that may or may not be there, the section list, and a write that must
// leave every other key readable as before.
#include "platform/os/profile.h"
#include "platform/os/text_conv.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::wstring Path(const char* name)
{
    static const std::string dir = [] {
        std::string d = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz-profile-XXXXXX");
        if (!mkdtemp(d.data())) std::abort();
        return d + "/";
    }();
    return os::FromUtf8(dir + name);
}

void Write(const std::wstring& path, const uint8_t* data, size_t size)
{
    FILE* fp = std::fopen(os::NativePath(path).c_str(), "wb");
    if (!fp) std::abort();
    if (size) std::fwrite(data, 1, size, fp);
    std::fclose(fp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring path = Path("f.ini");
    Write(path, data, size);
    const auto sections = os::GetPrivateProfileSectionNames(255, path);
    for (const std::wstring& s : sections)
        if (s.size() > 253) std::abort();
    for (const wchar_t* section : {L"Web", L"Addr", L"Setting"}) {
        for (std::size_t buffer : {0u, 1u, 2u, 255u}) {
            const std::wstring v = os::GetPrivateProfileString(section, L"TopUrl", L"default", buffer, path);
            if (buffer > 0 && v.size() > buffer - 1) std::abort();
            if (buffer == 0 && !v.empty()) std::abort();
        }
    }
    const std::wstring before = os::GetPrivateProfileString(L"Addr", L"ServerListUrl1", L"\x1", 255, path);
    if (!os::WritePrivateProfileString(L"Web", L"TopUrl", L"http://127.0.0.1/", path)) std::abort();
    if (os::GetPrivateProfileString(L"Web", L"TopUrl", L"", 255, path) != L"http://127.0.0.1/") std::abort();
    // Writing one key must not change what another section answers.
    if (os::GetPrivateProfileString(L"Addr", L"ServerListUrl1", L"\x1", 255, path) != before) std::abort();
    return 0;
}
