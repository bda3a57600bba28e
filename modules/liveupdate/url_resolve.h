// Resolution of a manifest's package address against a base address.
#pragma once

#include <string>

namespace liveupdate {

// An absolute reference ("http://...") stands as it is; "//host/..." takes
// the base's scheme; "/path" the base's scheme and host; anything else
// replaces the base's last path segment (query and fragment dropped).
std::string ResolveUrl(const std::string& base, const std::string& reference);

// True for an absolute address (one that starts with a scheme).
bool HasScheme(const std::string& url);

// A manifest's relative package address must stay in the repository: no
// leading '/', no backslash, no "." or ".." segment (also percent-encoded).
// Absolute addresses are the operator's explicit choice and pass. False,
// with why, for an address that would leave the repository's directory.
bool StaysInRepository(const std::string& url, std::string& why);

}  // namespace liveupdate
