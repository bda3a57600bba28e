/*
 * Compatibility layers have no counterpart here, so setting them always reports false.
 */
#include "platform/os/compatibility_layers.h"

namespace os {

bool SetCompatibilityLayers(const std::vector<std::wstring>&, const std::wstring&)
{
    return false;
}

}  // namespace os
