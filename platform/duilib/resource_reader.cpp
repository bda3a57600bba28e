#include "resource_reader.h"

#include "UIlib.h"

#include "platform/os/text_conv.h"

#include <unzip.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace DuiLib {
namespace {

class ZipArchive {
public:
    explicit ZipArchive(const std::string& path) : m_handle(unzOpen64(path.c_str())) {}
    ~ZipArchive()
    {
        if (m_handle) unzClose(m_handle);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    unzFile get() const { return m_handle; }

private:
    unzFile m_handle;
};

class ZipEntry {
public:
    explicit ZipEntry(unzFile zip) : m_zip(zip), m_open(unzOpenCurrentFile(zip) == UNZ_OK) {}
    ~ZipEntry()
    {
        if (m_open) unzCloseCurrentFile(m_zip);
    }
    ZipEntry(const ZipEntry&) = delete;
    ZipEntry& operator=(const ZipEntry&) = delete;
    bool IsOpen() const { return m_open; }

private:
    unzFile m_zip;
    bool m_open;
};

constexpr int kCaseInsensitive = 2;

bool ReadFromZip(const std::wstring& zipPath, const std::wstring& name, std::string& bytes)
{
    ZipArchive zip(os::NativePath(zipPath));
    if (!zip.get()) return false;
    std::string entryName = os::ToUtf8(name);
    std::replace(entryName.begin(), entryName.end(), '\\', '/');
    if (unzLocateFile(zip.get(), entryName.c_str(), kCaseInsensitive) != UNZ_OK) return false;
    ZipEntry entry(zip.get());
    if (!entry.IsOpen()) return false;
    std::string out;
    char buf[16384];
    for (;;) {
        const int n = unzReadCurrentFile(zip.get(), buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    bytes.swap(out);
    return true;
}

bool ReadPlainFile(const std::wstring& path, std::string& bytes)
{
    std::ifstream in(os::NativePath(path), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

bool ReadResource(const std::wstring& name, std::string& bytes)
{
    if (name.empty()) return false;
    const std::wstring dir = CPaintManagerUI::GetResourcePath();
    const std::wstring zip = CPaintManagerUI::GetResourceZip();
    if (!zip.empty()) return ReadFromZip(dir + zip, name, bytes);
    std::wstring path = name;
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return ReadPlainFile(dir + path, bytes);
}

}  // namespace DuiLib
