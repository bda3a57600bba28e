#include "support/environment_variable.h"

#include "platform/os/text_conv.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

namespace testsupport {

// The system's environment block, which CreateProcessW hands on. The C
// runtime's copy, which std::getenv reads, follows it in Set.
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
    // The C runtime cannot hold an empty value (an empty one removes the
    // variable, from the system's block too), so the system's block is set
    // after it.
    if (_wputenv_s(wide.c_str(), value ? os::FromUtf8(*value).c_str() : L"") != 0) return false;
    if (!value) return SetEnvironmentVariableW(wide.c_str(), nullptr) != 0 || GetLastError() == ERROR_ENVVAR_NOT_FOUND;
    return SetEnvironmentVariableW(wide.c_str(), os::FromUtf8(*value).c_str()) != 0;
}

}  // namespace testsupport
