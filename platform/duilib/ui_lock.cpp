#include "ui_lock.h"

namespace DuiLib {

std::recursive_mutex& UiMutex()
{
    // Never destroyed: controls freed by static destructors still lock it.
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

}  // namespace DuiLib
