// Inside of a paint manager, shared by the core's files. Guarded by the
// library lock except where noted.
#pragma once

#include "UIlib.h"
#include "paint_list.h"

#include <string>
#include <vector>

namespace DuiLib {

// What a skin's <Window> element sets of its paint manager.
struct WindowAttributes {
    RECT caption{};
    SIZE roundCorner{};
    SIZE initSize{};
    SIZE minInfo{};
    DWORD bkColor = 0;
    std::wstring bkImage;
    std::vector<FontSpec> fonts;
};

struct CPaintManagerUI::Impl : WindowAttributes {
    HWND hwnd = nullptr;
    CControlUI* root = nullptr;
    std::vector<INotifyUI*> notifiers;
    std::vector<IMessageFilterUI*> preFilters;

    // Mouse state (UI thread; cleared when a control leaves the tree)
    CControlUI* hot = nullptr;
    CControlUI* pushed = nullptr;
    bool initNotified = false;

    // Drops pointers into a subtree that is leaving the tree.
    void Forget(CControlUI* subtree);
    void LayoutRoot(SIZE client);
};

}  // namespace DuiLib
