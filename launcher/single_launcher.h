// One launcher per installation (os::InstanceLock): program entry takes the
// installation's lock before anything touches the program directory.
#pragma once

namespace os {
class InstanceLock;
}

// True when this launcher now holds the installation (or the lock cannot be
// taken at all: the launcher then runs without it, as before). False when
// another launcher holds it, which was asked to come to the front, or
// launcherupdate.exe, which starts the launcher itself once it is done:
// this launcher ends at once.
bool TakeInstallation(os::InstanceLock& lock);

// Brings the main window to the front whenever another start asks for it.
void BringToFrontOnRequest(os::InstanceLock& lock);
