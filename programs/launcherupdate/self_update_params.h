// The parameter text the launcher hands to launcherupdate.exe: a double
// quote, the source directory (ending with a separator), "*", and the
// launcher's directory (ending with a separator); no closing quote. Shared
// by the launcher, which builds it, and the self-update program.
#pragma once

#include <string>

namespace selfupdate {

inline bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

inline std::wstring FormatParameters(const std::wstring& sourceDir, const std::wstring& launcherDir)
{
    return L"\"" + sourceDir + L"*" + launcherDir;
}

// Accepts the text as built above, and also without the opening quote or
// with a closing one, as a command-line splitter may leave it. The "*" that
// ends the source directory is the first one after a separator. False when
// there is no such "*" or a directory is empty.
inline bool ParseParameters(std::wstring text, std::wstring& sourceDir, std::wstring& launcherDir)
{
    if (!text.empty() && text.front() == L'"') text.erase(0, 1);
    if (!text.empty() && text.back() == L'"') text.pop_back();
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != L'*' || !IsSeparator(text[i - 1])) continue;
        sourceDir = text.substr(0, i);
        launcherDir = text.substr(i + 1);
        if (launcherDir.empty()) return false;
        if (!IsSeparator(launcherDir.back())) launcherDir += L'/';
        return true;
    }
    return false;
}

}  // namespace selfupdate
