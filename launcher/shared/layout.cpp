/*
 * Chooses a layout variant from a display size and gives fixed panel offsets for each variant.
 */
#include "layout.h"

int LayoutVariantFor(int width, int height)
{
    if (width >= 1024 && height >= 768) return 0;
    // Example: 1000 by 720 is medium, while 800 by 720 and 1280 by 700 both fall to small.
    if (width > 800 && height >= 720) return 1;
    return 2;
}

PanelOffsets PanelOffsetsFor(int variant)
{
    switch (variant) {
    case 0:
        return {{199, 323}, {499, 323}, {189, 197}, {106, 580}, {566, 280}};
    case 1:
        return {{186, 286}, {492, 286}, {190, 186}, {105, 545}, {567, 480}};
    default:
        return {{132, 236}, {383, 236}, {128, 148}, {70, 453}, {420, 480}};
    }
}
