// The library's one lock. Control state, the control trees, the window
// records and the posted work are shared between the UI thread and workers;
// every access goes through this recursive mutex. It is never held while
// calling the toolkit or code outside the library (handlers, notifiers).
#pragma once

#include <mutex>

namespace DuiLib {

std::recursive_mutex& UiMutex();
using UiGuard = std::lock_guard<std::recursive_mutex>;

}  // namespace DuiLib
