/*
 * Reads with getenv, where a null result means the variable is unset, and writes with setenv or
 * unsetenv. Set returns true when the chosen call returns 0.
 */
#include "support/environment_variable.h"

#include <cstdlib>

namespace testsupport {

std::optional<std::string> EnvironmentVariable::Get(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

bool EnvironmentVariable::Set(const std::string& name, const std::optional<std::string>& value)
{
    return (value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str())) == 0;
}

}  // namespace testsupport
