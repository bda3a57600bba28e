// Text conversion through the system's code page tables: UTF-8 and the ANSI
// code page (CP_ACP).
#include "text_conv.h"

#include <windows.h>

#include <climits>

namespace os {
namespace {

// bytes of text in codePage; flags as WideCharToMultiByte takes them. False
// when the conversion fails or, with usedDefault, a character has no
// representation.
bool Narrow(UINT codePage, DWORD flags, std::wstring_view text, std::string& out, bool refuseDefault)
{
    out.clear();
    if (text.empty()) return true;
    if (text.size() > INT_MAX) return false;
    BOOL usedDefault = FALSE;
    BOOL* used = refuseDefault ? &usedDefault : nullptr;
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, used);
    if (size <= 0) return false;
    out.resize(static_cast<std::size_t>(size));
    if (WideCharToMultiByte(codePage, flags, text.data(), length, out.data(), size, nullptr, used) != size) {
        out.clear();
        return false;
    }
    return !usedDefault;
}

bool Widen(UINT codePage, DWORD flags, std::string_view bytes, std::wstring& out)
{
    out.clear();
    if (bytes.empty()) return true;
    if (bytes.size() > INT_MAX) return false;
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
    if (size <= 0) return false;
    out.resize(static_cast<std::size_t>(size));
    if (MultiByteToWideChar(codePage, flags, bytes.data(), length, out.data(), size) != size) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace

std::string ToUtf8(const std::wstring& text)
{
    // A lone surrogate becomes U+FFFD.
    std::string out;
    Narrow(CP_UTF8, 0, text, out, false);
    return out;
}

std::wstring FromUtf8(const std::string& bytes)
{
    // Invalid sequences become U+FFFD.
    std::wstring out;
    Widen(CP_UTF8, 0, bytes, out);
    return out;
}

bool ToAnsi(const std::wstring& text, std::string& out)
{
    // Without WC_NO_BEST_FIT_CHARS a character with no representation
    // would become a look-alike (an accented letter its plain one) and not
    // count as refused.
    if (Narrow(CP_ACP, WC_NO_BEST_FIT_CHARS, text, out, true)) return true;
    // UTF-8 as the ANSI code page takes neither flag nor default character.
    return GetACP() == CP_UTF8 && Narrow(CP_UTF8, WC_ERR_INVALID_CHARS, text, out, false);
}

bool FromAnsi(const std::string& bytes, std::wstring& out)
{
    return Widen(CP_ACP, MB_ERR_INVALID_CHARS, bytes, out);
}

std::wstring FromAnsiLenient(std::string_view bytes)
{
    std::wstring out;
    if (Widen(CP_ACP, MB_ERR_INVALID_CHARS, bytes, out)) return out;
    // Character by character: one byte, or a lead byte with its trail
    // byte, or U+FFFD for a byte that starts no character.
    out.clear();
    std::wstring one;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = IsDBCSLeadByte(static_cast<BYTE>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
        if (Widen(CP_ACP, MB_ERR_INVALID_CHARS, bytes.substr(i, length), one)) {
            out += one;
            i += length;
        } else {
            out += L'\xFFFD';
            ++i;
        }
    }
    return out;
}

}  // namespace os
