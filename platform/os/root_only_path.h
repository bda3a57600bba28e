// Whether a file can be changed by no one but root: what a program run as
// root from a unit file must be.
#pragma once

#include <string>

namespace os {

// True when path (absolute) names a regular file that belongs to root and
// is writable by no group or other user, and so is every directory it is
// reached through, along the path as written and along its resolved form.
// Otherwise false, with why telling the first entry that fails.
bool OnlyRootCanChange(const std::string& path, std::string& why);

}  // namespace os
