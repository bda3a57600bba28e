// What a window shows, copied out of the control tree under the library
// lock so that a backend paints without touching a control that a worker
// may change or delete meanwhile.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

namespace DuiLib {

class CPaintManagerUI;

struct FontSpec {
    int id = 0;
    std::wstring face;  // empty: the default face
    int size = 12;
    bool bold = false;
};

enum TextAlign { kAlignLeft, kAlignCenter, kAlignRight };

struct PaintItem {
    RECT rc;    // client coordinates
    RECT clip;  // the part that may be drawn (clipped by the ancestors)
    DWORD bkColor = 0;  // 0: none (colours are #AARRGGBB)
    DWORD borderColor = 0;
    int borderSize = 0;
    SIZE borderRound;
    std::wstring bkImage;
    std::wstring stateImage;  // image for the current state (buttons, options)
    std::wstring text;
    DWORD textColor = 0;
    int fontId = -1;  // -1: the default font
    TextAlign align = kAlignLeft;
    RECT textPadding;
    bool progress = false;
    int progressMin = 0, progressMax = 100, progressValue = 0;
    std::wstring foreImage;
    DWORD foreColor = 0;
};

struct PaintList {
    SIZE client;
    DWORD bkColor = 0;
    std::wstring bkImage;
    std::vector<FontSpec> fonts;
    std::vector<PaintItem> items;  // back to front
};

// Walks the manager's tree under the lock; empty when nothing is attached.
PaintList BuildPaintList(const CPaintManagerUI& manager);

}  // namespace DuiLib
