#include "name_limits.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <string_view>

namespace os {

namespace {

// The names Win32 opens as devices, with any extension and blanks before
// it: "nul.txt" and "NUL .log" are the device too.
bool IsDeviceName(const std::wstring& name)
{
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    std::transform(base.begin(), base.end(), base.begin(), [](wchar_t c) { return std::towupper(c); });
    static const std::array<const wchar_t*, 6> kWhole = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    if (std::find(kWhole.begin(), kWhole.end(), base) != kWhole.end()) return true;
    if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0)) return false;
    // Superscript one to three count as digits here.
    const wchar_t digit = base[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' || digit == L'\u00b3';
}

}  // namespace

std::string NameRefusal(const std::string& utf8)
{
    const std::wstring name = FromUtf8(utf8);
    for (const wchar_t c : name) {
        if (c < 0x20) return "name holds a control character";
        if (std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos) {
            return c == L':' ? "name of a stream" : "name holds a character Windows refuses";
        }
    }
    if (!name.empty() && (name.back() == L'.' || name.back() == L' ')) return "name ends in a dot or blank";
    if (IsDeviceName(name)) return "name of a device";
    return {};
}

}  // namespace os
