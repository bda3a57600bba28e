/*
 * Builds the rounded rectangle from a full-height middle band plus one-pixel rows, each inset to
 * where the corner arc crosses the row's centre and mirrored top and bottom.
 */
#include "round_region.h"

#include <algorithm>
#include <cmath>

namespace DuiLib::wxui {

wxRegion RoundRectRegion(int width, int height, double radius)
{
    if (width <= 0 || height <= 0) return wxRegion();
    radius = std::min({radius, width / 2.0, height / 2.0});
    if (radius <= 0) return wxRegion(0, 0, width, height);
    const int rows = static_cast<int>(std::ceil(radius));
    wxRegion region(0, rows, width, std::max(0, height - 2 * rows));
    for (int y = 0; y < rows; ++y) {
        const double dy = radius - (y + 0.5);
        const double half = std::sqrt(std::max(0.0, radius * radius - dy * dy));
        // Radius 4, row 0: dy 3.5, half about 1.94, inset ceil(1.56) = 2.
        const int inset = std::max(0, static_cast<int>(std::ceil(radius - half - 0.5)));
        if (width - 2 * inset <= 0) continue;
        region.Union(inset, y, width - 2 * inset, 1);
        region.Union(inset, height - 1 - y, width - 2 * inset, 1);
    }
    return region;
}

}  // namespace DuiLib::wxui
