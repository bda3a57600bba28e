// INI profile functions: on Windows the system's private profile calls
// (GetPrivateProfileStringW and its kin), elsewhere our own implementation
// of their semantics: section and key names match case-insensitively, the
// first match wins, blanks around names and values are trimmed, one pair of
// matching surrounding quotes is removed from a value, and text is in the
// "ANSI code page" (the user's locale). Lines may end in LF or CR LF. Paths
// are full paths (the system looks for a bare name in its own directory).
#pragma once

#ifndef _WIN32
#include "whole_file.h"
#endif

#include <cstddef>
#include <string>
#include <vector>

// <windows.h> makes the system's calls of these names macros for their A or
// W forms; the names here are ours. A file that needs both includes
// <windows.h> first.
#undef GetPrivateProfileString
#undef GetPrivateProfileSectionNames
#undef WritePrivateProfileString

namespace os {

// The value of key in section, cut to bufferChars - 1 characters. The
// default (without its trailing blanks) is returned only when the file,
// the section or the key is missing; a key present with an empty value
// gives the empty text. A buffer of 0 characters gives the empty text.
std::wstring GetPrivateProfileString(const std::wstring& section, const std::wstring& key,
                                     const std::wstring& defaultValue, std::size_t bufferChars,
                                     const std::wstring& path);

// The section names in file order, as they would fill a buffer of
// bufferChars characters (each name followed by a NUL, the list by one more
// NUL): names that do not fit are left out, the last one cut to fit.
std::vector<std::wstring> GetPrivateProfileSectionNames(std::size_t bufferChars, const std::wstring& path);

// A profile file read once, for several lookups with the semantics above (as
// the system keeps the last profile file it read; on Windows each lookup is
// the system's call, which does that itself). A missing or unreadable file
// answers every lookup with its default.
class ProfileFile {
public:
    explicit ProfileFile(const std::wstring& path);
    std::wstring GetString(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue,
                           std::size_t bufferChars) const;
    std::vector<std::wstring> SectionNames(std::size_t bufferChars) const;

private:
#ifdef _WIN32
    std::wstring path_;
#else
    FileBytes bytes_;
    bool readable_;
#endif
};

// Sets key in section to value, creating the file, the section or the key
// where missing; every other line stays as it was. A new file is written in
// the ANSI code page; characters with no representation there become '?'.
// Our own implementation replaces the file by renaming a completed sibling
// file over it, so a failed write leaves the old content; the system's call
// on Windows rewrites the file itself.
bool WritePrivateProfileString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                               const std::wstring& path);

}  // namespace os
