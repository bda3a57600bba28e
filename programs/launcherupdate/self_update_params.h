// The parameter text the launcher hands to launcherupdate.exe: a double
// quote, the source directory (ending with a separator), "*", and the
// launcher's directory (ending with a separator); no closing quote. Shared
// by the launcher, which builds it, and the self-update program.
//
// Any directory name travels whole: a "*" inside one is written twice, so
// that a single "*" after a separator can only be the one between the two
// directories; and as the text is a command line, a '"' inside one is
// written \" (backslashes right before it doubled), as Windows programs and
// os::SplitParameters read it. Paths holding neither (every Windows path)
// give the text as it always was.
#pragma once

#include <string>

namespace selfupdate {

inline bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

namespace detail {

// text with every "*" doubled and every '"' escaped for a quoted argument.
inline void AppendEscaped(std::wstring& out, const std::wstring& text)
{
    std::size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            out += c;
            continue;
        }
        if (c == L'"') {
            out.append(backslashes + 1, L'\\');
        } else if (c == L'*') {
            out += L'*';
        }
        backslashes = 0;
        out += c;
    }
}

// text with every "**" made one "*" again.
inline std::wstring Unescaped(const std::wstring& text)
{
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == L'*' && i + 1 < text.size() && text[i + 1] == L'*') ++i;
    }
    return out;
}

}  // namespace detail

inline std::wstring FormatParameters(const std::wstring& sourceDir, const std::wstring& launcherDir)
{
    std::wstring text = L"\"";
    detail::AppendEscaped(text, sourceDir);
    text += L'*';
    detail::AppendEscaped(text, launcherDir);
    return text;
}

// Takes the text as a command-line splitter leaves it (the quote and the
// escapes of '"' removed), and also with the opening quote still there or
// with a closing one. The "*" that ends the source directory is the first
// single one after a separator (a single "*" elsewhere, as older launchers
// wrote it, is part of a name). False when there is no such "*" or a
// directory is empty.
inline bool ParseParameters(std::wstring text, std::wstring& sourceDir, std::wstring& launcherDir)
{
    if (!text.empty() && text.front() == L'"') text.erase(0, 1);
    if (!text.empty() && text.back() == L'"') text.pop_back();
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != L'*') continue;
        if (i + 1 < text.size() && text[i + 1] == L'*') {
            ++i;
            continue;
        }
        if (!IsSeparator(text[i - 1])) continue;
        sourceDir = detail::Unescaped(text.substr(0, i));
        launcherDir = detail::Unescaped(text.substr(i + 1));
        if (launcherDir.empty()) return false;
        if (!IsSeparator(launcherDir.back())) launcherDir += L'/';
        return true;
    }
    return false;
}

}  // namespace selfupdate
