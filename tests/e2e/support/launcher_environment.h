// The environment a launcher under test runs with.
#pragma once

#include "subprocess.h"

#include <filesystem>
#include <string>

namespace e2e {

// This process's environment for `display`, with `home` as HOME, without
// anything that would change the display size the launcher sees or send
// its requests through a proxy; pathPrefix (when not empty) comes first on PATH.
Environment LauncherEnvironment(const std::string& display, const std::filesystem::path& home,
                                const std::filesystem::path& pathPrefix = {});

}  // namespace e2e
