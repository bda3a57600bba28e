// The process's environment variables as the code under test reads them
// (std::getenv): set and removed by tests, for example the display mode a
// test pretends to have.
#pragma once

#include <string>

namespace testsupport {

// Sets name to value (replacing it); whether it is set.
bool SetEnvironment(const std::string& name, const std::string& value);
// Removes name; whether it is gone.
bool UnsetEnvironment(const std::string& name);

}  // namespace testsupport
