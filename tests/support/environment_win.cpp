#include "environment.h"

#include <cstdlib>

namespace testsupport {

// The C runtime's own copy of the environment is what std::getenv reads;
// _putenv_s changes it and the process's (which child programs get).
bool SetEnvironment(const std::string& name, const std::string& value)
{
    return ::_putenv_s(name.c_str(), value.c_str()) == 0;
}

// An empty value removes the variable.
bool UnsetEnvironment(const std::string& name) { return ::_putenv_s(name.c_str(), "") == 0; }

}  // namespace testsupport
