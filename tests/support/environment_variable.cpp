/*
 * Records the variable's earlier state before changing it, and restores that state on destruction
 * only when the change succeeded.
 */
#include "support/environment_variable.h"

#include <utility>

namespace testsupport {

EnvironmentVariable::EnvironmentVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), saved_(Get(name_)), applied_(Set(name_, value))
{
}

EnvironmentVariable::~EnvironmentVariable()
{
    if (applied_) Set(name_, saved_);
}

}  // namespace testsupport
