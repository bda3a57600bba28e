/*
 * Converts a parameter text to its argument list and back under the Windows command-line rules,
 * and checks web addresses; JoinParameters writes text that SplitParameters reads back as the same
 * arguments.
 */
#include "shell.h"

#include <cwctype>

namespace os {

std::vector<std::wstring> SplitParameters(const std::wstring& parameters)
{
    std::vector<std::wstring> args;
    std::wstring current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < parameters.size();) {
        const wchar_t c = parameters[i];
        // A blank outside quotes ends an argument; repeated blanks add nothing because inArgument
        // is already false, so "a  b" gives two arguments.
        if (!quoted && (c == L' ' || c == L'\t')) {
            if (inArgument) args.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        // Set before the quote check, so that "" alone yields one empty argument.
        inArgument = true;
        if (c == L'\\') {
            std::size_t backslashes = 0;
            while (i < parameters.size() && parameters[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < parameters.size() && parameters[i] == L'"') {
                current.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    current += L'"';
                    ++i;
                }
            } else {
                current.append(backslashes, L'\\');
            }
            continue;
        }
        if (c == L'"') {
            quoted = !quoted;
        } else {
            current += c;
        }
        ++i;
    }
    // Keeps the last argument, also when its quote was never closed.
    if (inArgument) args.push_back(std::move(current));
    return args;
}

std::wstring JoinParameters(const std::vector<std::wstring>& args)
{
    std::wstring text;
    for (const std::wstring& arg : args) {
        if (!text.empty()) text += L' ';
        // Backslashes alone need no quotes, since they escape nothing unless a quote follows.
        if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
            text += arg;
            continue;
        }
        // Inside quotes, backslashes are doubled where a quote follows
        // them: before an escaped quote and before the closing one.
        text += L'"';
        std::size_t backslashes = 0;
        for (wchar_t c : arg) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            // For a\"b the one backslash before the quote becomes three, giving a\\\"b.
            text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            text += c;
        }
        text.append(backslashes * 2, L'\\');
        text += L'"';
    }
    return text;
}

bool IsWebAddress(const std::wstring& url)
{
    std::wstring scheme;
    for (wchar_t c : url) {
        if (c == L':') break;
        scheme += static_cast<wchar_t>(std::towlower(c));
    }
    if (scheme != L"http" && scheme != L"https") return false;
    if (url.compare(scheme.size(), 3, L"://") != 0 || url.size() == scheme.size() + 3) return false;
    for (wchar_t c : url) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

}  // namespace os
