// INI profile functions with the semantics of the Windows private profile
// calls: section and key names match case-insensitively, the first match
// wins, blanks around names and values are trimmed, one pair of matching
// surrounding quotes is removed from a value, and text is in the "ANSI code
// page" (the user's locale). Lines may end in LF or CR LF.
#pragma once

#include "whole_file.h"

#include <cstddef>
#include <string>
#include <vector>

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

// Sets key in section to value, creating the file, the section or the key
// where missing; every other line stays as it was. The file is replaced by
// renaming a completed sibling file over it, so a failed write leaves the
// old content. Characters with no representation in the locale become '?'.
// A profile file read once, for several lookups with the semantics above (as
// the system keeps the last profile file it read). A missing or unreadable
// file answers every lookup with its default.
class ProfileFile {
public:
    explicit ProfileFile(const std::wstring& path);
    std::wstring GetString(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue,
                           std::size_t bufferChars) const;
    std::vector<std::wstring> SectionNames(std::size_t bufferChars) const;

private:
    FileBytes bytes_;
    bool readable_;
};

bool WritePrivateProfileString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                               const std::wstring& path);

}  // namespace os
