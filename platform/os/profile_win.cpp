// The profile functions are the system's own here.
#include <windows.h>

#include "profile.h"

#include <algorithm>

namespace os {
namespace {

// The system's calls take the buffer size as a DWORD.
DWORD BufferSize(std::size_t bufferChars)
{
    // Caps the request at 1 << 24 (16777216) characters so that the narrowing cast to DWORD cannot
    // wrap; a request of 0 stays 0.
    return static_cast<DWORD>(std::min<std::size_t>(bufferChars, 1u << 24));
}

}  // namespace

ProfileFile::ProfileFile(const std::wstring& path) : path_(path) {}

std::wstring ProfileFile::GetString(const std::wstring& section, const std::wstring& key,
                                    const std::wstring& defaultValue, std::size_t bufferChars) const
{
    const DWORD size = BufferSize(bufferChars);
    // With no room even for the terminating NUL there is nothing to call with, so the result is
    // empty, not the default.
    if (size == 0) return {};
    std::wstring buffer(size, L'\0');
    const DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                                  size, path_.c_str());
    // The returned count excludes the NUL; clamping it to size - 1 keeps the resize within the
    // characters the call can have written and drops the unused zero tail.
    buffer.resize(std::min<DWORD>(length, size - 1));
    return buffer;
}

std::vector<std::wstring> ProfileFile::SectionNames(std::size_t bufferChars) const
{
    std::vector<std::wstring> names;
    const DWORD size = BufferSize(bufferChars);
    // Fewer than two characters cannot hold a name and its NUL, so the list is empty without
    // asking the system.
    if (size < 2) return names;
    std::wstring buffer(size, L'\0');
    const DWORD length = GetPrivateProfileSectionNamesW(buffer.data(), size, path_.c_str());
    // Names each end with a NUL; a cut list ends in the middle of its last.
    std::size_t begin = 0;
    // Example: length 6 with buffer "ab\0cd\0" yields "ab" (begin 0, nul 2) and "cd" (begin 3, nul
    // 5), then begin reaches 6 and the loop stops.
    const std::size_t end = std::min<std::size_t>(length, size - 1);
    while (begin < end) {
        std::size_t nul = buffer.find(L'\0', begin);
        // A last name with no NUL inside the counted part is cut at end and kept as a partial
        // name.
        if (nul == std::wstring::npos || nul > end) nul = end;
        names.push_back(buffer.substr(begin, nul - begin));
        begin = nul + 1;
    }
    return names;
}

std::wstring GetPrivateProfileString(const std::wstring& section, const std::wstring& key,
                                     const std::wstring& defaultValue, std::size_t bufferChars,
                                     const std::wstring& path)
{
    return ProfileFile(path).GetString(section, key, defaultValue, bufferChars);
}

std::vector<std::wstring> GetPrivateProfileSectionNames(std::size_t bufferChars, const std::wstring& path)
{
    return ProfileFile(path).SectionNames(bufferChars);
}

bool WritePrivateProfileString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                               const std::wstring& path)
{
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path.c_str()) != FALSE;
}

}  // namespace os
