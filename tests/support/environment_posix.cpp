/*
 * Sets and removes variables with POSIX setenv and unsetenv, returning true when the call returns
 * 0.
 */
#include "environment.h"

#include <cstdlib>

namespace testsupport {

bool SetEnvironment(const std::string& name, const std::string& value)
{
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool UnsetEnvironment(const std::string& name) { return ::unsetenv(name.c_str()) == 0; }

}  // namespace testsupport
