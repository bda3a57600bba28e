// The launcher as a process: waiting for it to end, and starting it again.
#pragma once

#include "platform/os/parent_process.h"

#include <string>

namespace selfupdate {

// True when program (UTF-8) names a file directly in the directory dir.
bool IsDirectlyIn(const std::string& program, const std::string& dir);

// Waits until the process that started this one has ended and no process
// runs the program launcherPath any more, or until timeoutMs has passed.
// True when they ended in time.
bool WaitForLauncherExit(const os::ParentProcess& starter, const std::string& launcherPath, int timeoutMs);

// Starts the program without a shell, with workDir as its working
// directory and nothing of this process's (see os::StartDetached); does
// not wait for it.
bool StartDetached(const std::string& program, const std::string& workDir, std::string& error);

}  // namespace selfupdate
