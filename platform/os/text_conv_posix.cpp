/*
 * Converts between wchar_t text and UTF-8 by hand, taking each wchar_t as one code point, and
 * between wchar_t text and the user's locale encoding through wcrtomb and mbrtowc. The locale
 * conversions switch only the calling thread to the locale from UserLocale with uselocale and put
 * back the thread's previous locale before returning, so other threads never see a change.
 */
#include "text_conv.h"

#include <climits>
#include <clocale>
#include <cwchar>
#include <locale.h>

namespace os {
namespace {

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes hold 11 bits: U+00E9 gives 0xC0|0x03 then 0x80|0x29, the bytes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The user's default locale, made once and used per call with uselocale so
// that no thread changes the process-wide locale.
locale_t UserLocale()
{
    static locale_t loc = [] {
        // The empty name takes the locale from the environment; C.UTF-8 and then C are the
        // fallbacks, and the lambda runs once for the process.
        locale_t l = newlocale(LC_ALL_MASK, "", nullptr);
        if (!l) l = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        if (!l) l = newlocale(LC_ALL_MASK, "C", nullptr);
        return l;
    }();
    return loc;
}

}  // namespace

std::string ToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<char32_t>(wc);
        // Surrogates and values above U+10FFFF cannot be encoded, so each becomes U+FFFD, the
        // bytes EF BF BD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

std::wstring FromUtf8(const std::string& bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(bytes[i]);
        char32_t c;
        size_t len;
        // The lead byte decides the sequence length and its payload bits; a stray continuation
        // byte or a byte from F8 up becomes one U+FFFD and only that byte is skipped.
        if (b < 0x80) { c = b; len = 1; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; }
        else { out += L'\xFFFD'; ++i; continue; }
        // A sequence cut off by the end of the input gives U+FFFD for its lead byte, and the
        // remaining bytes are then read on their own.
        if (i + len > n) { out += L'\xFFFD'; ++i; continue; }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            auto cb = static_cast<unsigned char>(bytes[i + k]);
            if ((cb & 0xC0) != 0x80) { ok = false; break; }
            // For C3 A9, c starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
            c = (c << 6) | (cb & 0x3F);
        }
        if (!ok) { out += L'\xFFFD'; ++i; continue; }
        out += static_cast<wchar_t>(c);
        i += len;
    }
    return out;
}

bool ToAnsi(const std::wstring& text, std::string& out)
{
    // uselocale returns the previous thread locale, which every path restores, since a failure
    // only breaks out of the loop.
    locale_t old = uselocale(UserLocale());
    out.clear();
    std::mbstate_t st{};
    char buf[MB_LEN_MAX];
    bool ok = true;
    for (wchar_t wc : text) {
        size_t r = std::wcrtomb(buf, wc, &st);
        // On failure out keeps the bytes converted before the refused character.
        if (r == static_cast<size_t>(-1)) { ok = false; break; }
        out.append(buf, r);
    }
    uselocale(old);
    return ok;
}

bool FromAnsi(const std::string& bytes, std::wstring& out)
{
    locale_t old = uselocale(UserLocale());
    out.clear();
    std::mbstate_t st{};
    const char* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        wchar_t wc;
        size_t r = std::mbrtowc(&wc, p, left, &st);
        // -1 marks an invalid sequence and -2 one cut off by the end of the input; both fail the
        // whole conversion.
        if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) { ok = false; break; }
        if (r == 0) r = 1;  // embedded NUL
        out += wc;
        p += r;
        left -= r;
    }
    uselocale(old);
    return ok;
}

std::wstring FromAnsiLenient(std::string_view bytes)
{
    locale_t old = uselocale(UserLocale());
    std::wstring out;
    out.reserve(bytes.size());
    std::mbstate_t st{};
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        wchar_t wc;
        size_t r = std::mbrtowc(&wc, p, left, &st);
        if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) {
            out += L'\xFFFD';
            // After an error the shift state is unspecified, so it is reset and decoding resumes
            // one byte on; a sequence cut off at the end thus gives one U+FFFD per remaining byte.
            st = std::mbstate_t{};
            r = 1;
        } else {
            if (r == 0) r = 1;  // embedded NUL
            out += wc;
        }
        p += r;
        left -= r;
    }
    uselocale(old);
    return out;
}

}  // namespace os
