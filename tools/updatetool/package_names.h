// What a package's file name tells the tools: a step package
// "<from>_<to>.upd|.tre", the full package "full-<to>.upd|.tre", the
// launcher package "launcher-<L>.upd".
#pragma once

#include <string>

namespace updatetool {

struct NamedPackage {
    enum Kind { None, Step, Full, Launcher } kind = None;
    std::string from;  // a step's; "*" for the full package
    std::string to;    // the Version it brings, or the launcher's LVersion
};

// None for a name of no package. False, with error, for a package name
// whose versions are no version texts or missing.
bool ReadPackageName(const std::string& name, NamedPackage& named, std::string& error);

bool EndsWith(const std::string& s, const std::string& suffix);

}  // namespace updatetool
