// Conversions between wide text and bytes. File system names are UTF-8 on
// POSIX systems and UTF-16 on Windows; the "ANSI code page" is the
// multibyte encoding of the user's locale (on POSIX systems converted
// without switching the process-wide locale) or the system's code page on
// Windows.
#pragma once

#include <string>
#include <string_view>

namespace os {

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& bytes);

// A path as the system calls take it: UTF-8 bytes on POSIX systems, the
// wide text itself for the W calls of Windows.
#ifdef _WIN32
using NativeString = std::wstring;
inline NativeString NativePath(const std::wstring& path) { return path; }
inline std::wstring FromNativePath(const NativeString& path) { return path; }
#else
using NativeString = std::string;
inline NativeString NativePath(const std::wstring& path) { return ToUtf8(path); }
inline std::wstring FromNativePath(const NativeString& path) { return FromUtf8(path); }
#endif

// Multibyte text of the user's default locale (LANG/LC_ALL; on Windows the
// ANSI code page), thread-safe. False when a character has no
// representation there (no best-fit substitute is taken) or, the other
// way, when the bytes are no text of the locale.
bool ToAnsi(const std::wstring& text, std::string& out);
bool FromAnsi(const std::string& bytes, std::wstring& out);
// The same for text that may hold bytes of no character of the locale (a
// damaged or binary file): each such byte becomes U+FFFD.
std::wstring FromAnsiLenient(std::string_view bytes);

}  // namespace os
