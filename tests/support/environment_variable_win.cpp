#include "support/environment_variable.h"

#include "platform/os/text_conv.h"

#include <windows.h>

#include <vector>

namespace testsupport {

// The system's environment block, which CreateProcessW hands on; the C
// runtime's copy of it is left alone.
std::optional<std::string> EnvironmentVariable::Get(const std::string& name)
{
    const std::wstring wide = os::FromUtf8(name);
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::vector<wchar_t> value(size);
    const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
    return os::ToUtf8(std::wstring(value.data(), length));
}

bool EnvironmentVariable::Set(const std::string& name, const std::optional<std::string>& value)
{
    const std::wstring wide = os::FromUtf8(name);
    if (!value) return SetEnvironmentVariableW(wide.c_str(), nullptr) != 0 || GetLastError() == ERROR_ENVVAR_NOT_FOUND;
    return SetEnvironmentVariableW(wide.c_str(), os::FromUtf8(*value).c_str()) != 0;
}

}  // namespace testsupport
