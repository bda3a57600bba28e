// The compatibility-layer values Windows keeps per program under the
// player's "Software\Microsoft\Windows NT\CurrentVersion\AppCompatFlags\Layers"
// key. Other systems have none: there the call does nothing.
#pragma once

#include <string>
#include <vector>

namespace os {

// Sets the value named by each program's full path to layers (REG_SZ).
// The key is opened, never created: false, with nothing written, when it
// is missing or not writable. Failures of single values are passed over.
bool SetCompatibilityLayers(const std::vector<std::wstring>& programPaths, const std::wstring& layers);

}  // namespace os
