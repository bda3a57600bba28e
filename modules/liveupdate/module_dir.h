// Where this module was loaded from: its key and settings live beside it,
// and so does the installation it updates.
#pragma once

#include <string>

namespace liveupdate {

// The directory of the module file (UTF-8) with a trailing separator ('/',
// on Windows '\\'), or empty.
std::string ModuleDirectory();

}  // namespace liveupdate
