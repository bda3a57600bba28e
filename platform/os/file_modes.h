// Permission bits of what the launcher and its programs create from data
// that comes from outside (packages, the launcher package): a launcher run
// as root must hand no local user a file it could rewrite. The bits are
// POSIX ones; Windows ignores them (see SetPermissions).
#pragma once

#include <cstdint>

namespace os {

// The mode's permission bits without write access for group and others and
// without set-id and sticky bits; read and execute bits are kept.
constexpr std::uint32_t InstalledMode(std::uint32_t mode) { return mode & 0755; }

// The executable bits.
constexpr std::uint32_t kExecutableBits = 0111;

}  // namespace os
