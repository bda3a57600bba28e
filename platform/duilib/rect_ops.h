// Rectangle arithmetic shared by hit testing and painting.
#pragma once

#include "wintypes.h"

#include <algorithm>

namespace DuiLib {

// The common part of two rectangles; empty (right <= left or bottom <= top)
// when they do not overlap.
inline RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r;
    r.left = std::max(a.left, b.left);
    r.top = std::max(a.top, b.top);
    r.right = std::min(a.right, b.right);
    r.bottom = std::min(a.bottom, b.bottom);
    return r;
}

}  // namespace DuiLib
