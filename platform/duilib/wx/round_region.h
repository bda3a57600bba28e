// The region of a rectangle with rounded corners, built from rows of
// rectangles: drawing the shape as a path would need a bitmap, a memory
// device context and a text context, a few ms at every window's start.
#pragma once

#include <wx/region.h>

namespace DuiLib::wxui {

// width x height at the origin; a pixel is inside when its centre is.
// radius <= 0 gives the plain rectangle.
wxRegion RoundRectRegion(int width, int height, double radius);

}  // namespace DuiLib::wxui
