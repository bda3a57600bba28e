// UTF-8 names of the portable interfaces as the UTF-16 the W calls take.
// Inside platform/os only.
#pragma once

#include <string>

namespace os {

std::wstring WideName(const std::string& utf8);
std::string Utf8Name(const std::wstring& wide);

}  // namespace os
