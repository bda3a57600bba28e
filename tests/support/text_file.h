// Text files the launcher writes with the system's line ends: "\r\n" on
// Windows, "\n" elsewhere. Tests compare them in "\n" form.
#pragma once

#include "support/temp_dir.h"

#include <filesystem>
#include <string>

namespace testsupport {

inline std::string ReadTextFile(const std::filesystem::path& p)
{
    std::string text = ReadFile(p);
#ifdef _WIN32
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lines += text[i];
    }
    text = lines;
#endif
    return text;
}

}  // namespace testsupport
