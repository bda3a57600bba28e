// State of a control, guarded by the library lock. All control classes keep
// their data here so that readers (painting, hit tests, test probes) copy it
// under one lock.
#pragma once

#include "UIlib.h"
#include "paint_list.h"

#include <functional>
#include <string>

namespace DuiLib {

struct CControlUI::State {
    CStdString name;
    CStdString text;
    CStdString tooltip;
    bool enabled = true;
    bool visible = true;
    void* userData = nullptr;
    SIZE fixedXY;
    int fixedWidth = 0;  // 0: up to the parent's right edge
    int fixedHeight = 0;
    RECT rc;  // client coordinates
    CPaintManagerUI* manager = nullptr;
    CControlUI* parent = nullptr;

    int font = -1;
    DWORD textColor = 0xFF000000;
    DWORD disabledTextColor = 0;
    TextAlign align = kAlignLeft;
    RECT textPadding;
    DWORD bkColor = 0;
    DWORD borderColor = 0;
    int borderSize = 0;
    SIZE borderRound;
    std::wstring bkImage;

    // Buttons and options
    std::wstring normalImage, hotImage, pushedImage, disabledImage, selectedImage, selectedHotImage;
    DWORD hotBkColor = 0, pushedBkColor = 0, disabledBkColor = 0, selectedBkColor = 0;
    bool selected = false;  // options and list items
    std::wstring group;

    // Progress
    int minValue = 0;
    int maxValue = 100;
    int value = 0;
    std::wstring foreImage;
    DWORD foreColor = 0;

    // Lists and combos: item look and the selection
    int itemHeight = 24;
    int curSel = -1;
    // Containers: changes with every item added or removed, so that a pick
    // made against an earlier set of items is recognised as stale.
    unsigned itemsGeneration = 0;
    int scrollY = 0;  // lists: pixels scrolled from the first item
    DWORD scrollBarColor = 0x80FFFFFF;
    DWORD itemBkColor = 0, itemHotBkColor = 0, itemSelectedBkColor = 0;
    DWORD itemTextColor = 0xFF000000;
    int itemFont = -1;
    TextAlign itemAlign = kAlignLeft;
};

// Internal access to a control's state and to container items; every call
// expects the caller to hold the library lock.
struct ControlAccess {
    static CControlUI::State& Of(const CControlUI* c) { return *c->m_state; }
    static const std::vector<CControlUI*>* Items(const CControlUI* c);
};

}  // namespace DuiLib

namespace DuiLib {

// Pre-order walk of a tree under the library lock; visit returns false to stop.
// False when the walk was stopped.
bool WalkTree(CControlUI* root, const std::function<bool(CControlUI*)>& visit);

}  // namespace DuiLib
