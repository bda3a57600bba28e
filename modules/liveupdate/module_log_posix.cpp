#include "module_log.h"

namespace liveupdate {

// The module and the launcher share one wxWidgets library here.
LauncherLogFn HostLog() { return nullptr; }

}  // namespace liveupdate
