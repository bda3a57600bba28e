/*
 * Copies the control tree into a flat PaintList under the library lock, so painting can run from
 * the copy alone. Collector walks the tree depth first from the root and emits each visible
 * control before its children, which gives the back-to-front order. Each child is clipped to the
 * visible part of its parent. Lists hand their own state down so rows take the list's colours.
 * Buttons pick an image from the manager's hot and pushed controls. A combo emits only itself, and
 * a list adds a scroll bar after its rows.
 */
#include "paint_list.h"

#include "control_state.h"
#include "paint_manager_impl.h"
#include "rect_ops.h"
#include "ui_lock.h"

#include <algorithm>

namespace DuiLib {
namespace {

// A zero-width or inverted rectangle counts as empty, which is what Intersect yields for
// rectangles that do not overlap.
bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

struct Collector {
    const CPaintManagerUI::Impl& m;
    PaintList& out;

    // Precedence is disabled, then selected and hot, then selected, then pushed, then hot, then
    // normal. A state applies only when it has an image or a colour; otherwise the next one is
    // tried. Only options can be selected.
    void ButtonLook(PaintItem& item, const CControlUI::State& s, CControlUI* c) const
    {
        const bool hot = m.hot == c, pushed = m.pushed == c;
        const bool selected = dynamic_cast<COptionUI*>(c) && s.selected;
        auto pick = [](const std::wstring& img, DWORD color, PaintItem& it) {
            // Returning false lets the caller fall through to the next state. A colour of 0 keeps
            // the background already chosen from the control or the list.
            if (img.empty() && !color) return false;
            it.stateImage = img;
            if (color) it.bkColor = color;
            return true;
        };
        if (!s.enabled && pick(s.disabledImage, s.disabledBkColor, item)) return;
        if (selected && hot && pick(s.selectedHotImage, 0, item)) return;
        if (selected && pick(s.selectedImage, s.selectedBkColor, item)) return;
        if (pushed && pick(s.pushedImage, s.pushedBkColor, item)) return;
        if (hot && pick(s.hotImage, s.hotBkColor, item)) return;
        item.stateImage = s.normalImage;
    }

    // A thin bar at the list's right edge when its rows do not all fit.
    void AddScrollBar(const CControlUI::State& s, const RECT& clip, int rows) const
    {
        // Example: a height of 100 and 10 rows of 20 give content 200. The thumb is max(8,
        // 100*100/200) = 50 long, and scrollY 50 puts its top 50*100/200 = 25 below the list's
        // top.
        const long height = s.rc.bottom - s.rc.top;
        const long content = static_cast<long>(rows) * s.itemHeight;
        // Requiring content > height > 0 also keeps the divisor used below positive.
        if (content <= height || height <= 0 || !s.scrollBarColor) return;
        PaintItem bar;
        bar.rc.right = s.rc.right;
        bar.rc.left = s.rc.right - 4;
        bar.rc.top = s.rc.top + s.scrollY * height / content;
        bar.rc.bottom = bar.rc.top + std::max(8L, height * height / content);
        bar.clip = clip;
        bar.bkColor = s.scrollBarColor;
        out.items.push_back(bar);
    }

    // list is the parent list's state when c is one of its rows, and listItemSelected marks that
    // row as the list's current selection.
    void Add(CControlUI* c, const RECT& clip, const CControlUI::State* list, bool listItemSelected)
    {
        const CControlUI::State& s = ControlAccess::Of(c);
        // An invisible control, or one clipped away entirely, skips its whole subtree too.
        if (!s.visible) return;
        const RECT visible = Intersect(s.rc, clip);
        if (IsEmpty(visible)) return;
        PaintItem item;
        item.rc = s.rc;
        item.clip = visible;
        item.bkColor = s.bkColor;
        item.borderColor = s.borderColor;
        item.borderSize = s.borderSize;
        item.borderRound = s.borderRound;
        item.bkImage = s.bkImage;
        item.text = s.text;
        item.textColor = (!s.enabled && s.disabledTextColor) ? s.disabledTextColor : s.textColor;
        item.fontId = s.font;
        item.align = s.align;
        item.textPadding = s.textPadding;
        if (list) {
            // List items take their look from the list.
            item.bkColor = listItemSelected ? list->itemSelectedBkColor : (m.hot == c ? list->itemHotBkColor : list->itemBkColor);
            item.textColor = list->itemTextColor;
            item.fontId = list->itemFont;
            item.align = list->itemAlign;
        }
        if (dynamic_cast<CButtonUI*>(c)) ButtonLook(item, s, c);
        if (dynamic_cast<CProgressUI*>(c)) {
            item.progress = true;
            item.progressMin = s.minValue;
            item.progressMax = s.maxValue;
            item.progressValue = s.value;
            item.foreImage = s.foreImage;
            item.foreColor = s.foreColor;
        }
        const auto* items = ControlAccess::Items(c);
        // A combo's items are never emitted. It shows the text of the selected item when curSel is
        // in range, and its own text otherwise.
        if (dynamic_cast<CComboUI*>(c)) {
            if (items && s.curSel >= 0 && s.curSel < static_cast<int>(items->size()))
                item.text = ControlAccess::Of((*items)[static_cast<std::size_t>(s.curSel)]).text;
            out.items.push_back(std::move(item));
            return;
        }
        out.items.push_back(std::move(item));
        if (!items) return;
        const bool isList = dynamic_cast<CListUI*>(c) != nullptr;
        for (std::size_t i = 0; i < items->size(); ++i)
            Add((*items)[i], visible, isList ? &s : nullptr, isList && static_cast<int>(i) == s.curSel);
        // The bar is pushed after the rows, so it is painted on top of them.
        if (isList) AddScrollBar(s, visible, static_cast<int>(items->size()));
    }
};

}  // namespace

PaintList BuildPaintList(const CPaintManagerUI& manager)
{
    PaintList out;
    UiGuard lock(UiMutex());
    const CPaintManagerUI::Impl& m = *manager.GetImpl();
    out.bkColor = m.bkColor;
    out.bkImage = m.bkImage;
    out.fonts = m.fonts;
    // With no root, the list carries only the background and fonts, and its items stay empty.
    if (!m.root) return out;
    const RECT client = ControlAccess::Of(m.root).rc;
    out.client = SIZE{client.right - client.left, client.bottom - client.top};
    Collector{m, out}.Add(m.root, client, nullptr, false);
    return out;
}

}  // namespace DuiLib
