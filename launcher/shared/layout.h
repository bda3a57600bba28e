// The layout variant of a display size and the panel offsets of a variant:
// the main window and the registration module take their skins by it.
#pragma once

// Layout variant of a display size: 0 full, 1 medium, 2 small.
int LayoutVariantFor(int width, int height);

struct PanelOffset {
    int x = 0;
    int y = 0;
};

// Panel offsets of a layout variant, in the order news, news2, top, update,
// server list.
struct PanelOffsets {
    PanelOffset news, news2, top, update, serverList;
};
PanelOffsets PanelOffsetsFor(int variant);
