/*
 * Turns skin attribute text into colours, rectangles, sizes, bools and numbers, and checks pixel
 * values against kMaxPixels. Malformed text yields zeros or the caller's fallback instead of an
 * error.
 */
#include "skin_values.h"

#include "skin_limits.h"

#include <cwchar>
#include <cwctype>
#include <vector>

namespace DuiLib::skin {
namespace {

// Reads up to count numbers separated by spaces or commas and stops at the first non-number,
// leaving the rest 0. "10, 20 30" gives {10,20,30,0}, and "10;20" gives {10,0,0,0}.
std::vector<long> Numbers(const std::wstring& text, std::size_t count)
{
    std::vector<long> out(count, 0);
    const wchar_t* p = text.c_str();
    for (std::size_t i = 0; i < count && *p; ++i) {
        wchar_t* end = nullptr;
        out[i] = std::wcstol(p, &end, 10);
        if (end == p) break;
        p = end;
        while (*p && (std::iswspace(*p) || *p == L',')) ++p;
    }
    return out;
}

}  // namespace

DWORD ParseColor(const std::wstring& text)
{
    std::wstring t = text;
    if (!t.empty() && t[0] == L'#') t.erase(0, 1);
    // Any other length or a non-hex digit gives 0, which paint items treat as no colour. Six
    // digits get full alpha: "#336699" becomes 0xFF336699.
    if (t.size() != 6 && t.size() != 8) return 0;
    for (wchar_t c : t)
        if (!std::iswxdigit(c)) return 0;
    DWORD v = static_cast<DWORD>(std::wcstoul(t.c_str(), nullptr, 16));
    return t.size() == 6 ? (0xFF000000u | v) : v;
}

RECT ParseRect(const std::wstring& text)
{
    const auto n = Numbers(text, 4);
    RECT rc;
    rc.left = n[0];
    rc.top = n[1];
    rc.right = n[2];
    rc.bottom = n[3];
    return rc;
}

SIZE ParseSize(const std::wstring& text)
{
    const auto n = Numbers(text, 2);
    SIZE sz;
    sz.cx = n[0];
    sz.cy = n[1];
    return sz;
}

bool ParseBool(const std::wstring& text)
{
    // Only these four spellings are true; "yes" is false.
    return text == L"true" || text == L"1" || text == L"TRUE" || text == L"True";
}

long ParseLong(const std::wstring& text, long fallback)
{
    wchar_t* end = nullptr;
    const long v = std::wcstol(text.c_str(), &end, 10);
    // The fallback applies only when no digits are read: "12px" gives 12.
    return end == text.c_str() ? fallback : v;
}

int ParseInt(const std::wstring& text, int fallback)
{
    return static_cast<int>(ParseLong(text, fallback));
}

bool PixelsWithin(long value)
{
    // Both bounds are inclusive: 8192 passes, 8193 fails.
    return value >= -kMaxPixels && value <= kMaxPixels;
}

bool PixelsWithin(const RECT& rc)
{
    return PixelsWithin(rc.left) && PixelsWithin(rc.top) && PixelsWithin(rc.right) && PixelsWithin(rc.bottom);
}

bool PixelsWithin(const SIZE& size)
{
    return PixelsWithin(size.cx) && PixelsWithin(size.cy);
}

}  // namespace DuiLib::skin
