// Permission bits of what the launcher and its programs create from data
// that comes from outside (packages, the launcher package): a launcher run
// as root must hand no local user a file it could rewrite.
#pragma once

#include <sys/types.h>

namespace os {

// The mode's permission bits without write access for group and others and
// without set-id and sticky bits; read and execute bits are kept.
constexpr mode_t InstalledMode(mode_t mode) { return mode & 0755; }

}  // namespace os
