// The launcher as a process: which program started us, waiting for it to
// end, and starting it again.
#pragma once

#include <sys/types.h>

#include <string>

namespace selfupdate {

// The executable of a running process, or empty.
std::string ExecutableOf(pid_t pid);

// Waits until the process pid has ended and no process runs the program
// launcherPath any more, or until timeoutMs has passed. True when they
// ended in time.
bool WaitForLauncherExit(pid_t pid, const std::string& launcherPath, int timeoutMs);

// Starts the program without a shell, in its own session, with workDir as
// its working directory, default signal dispositions, no blocked signal and
// only the standard descriptors; does not wait for it.
bool StartDetached(const std::string& program, const std::string& workDir, std::string& error);

}  // namespace selfupdate
