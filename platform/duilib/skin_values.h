// Attribute values of the skin format: colours, rectangles, sizes, flags.
#pragma once

#include "wintypes.h"

#include <string>

namespace DuiLib::skin {

// "#AARRGGBB" or "#RRGGBB" (opaque); 0 when malformed.
DWORD ParseColor(const std::wstring& text);
// Comma-separated integers; missing ones are 0.
RECT ParseRect(const std::wstring& text);
SIZE ParseSize(const std::wstring& text);
bool ParseBool(const std::wstring& text);
int ParseInt(const std::wstring& text, int fallback = 0);
long ParseLong(const std::wstring& text, long fallback = 0);

// True when every number lies within kMaxPixels either way (skin_limits.h).
bool PixelsWithin(const RECT& rc);
bool PixelsWithin(const SIZE& size);
bool PixelsWithin(long value);

}  // namespace DuiLib::skin
