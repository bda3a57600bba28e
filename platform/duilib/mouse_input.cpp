// The paint manager's message handler: mouse messages become control
// events (OnEvent) and notifications ("click", "itemclick", "itemselect"),
// one handler per message.
#include "backend.h"
#include "control_state.h"
#include "paint_manager_impl.h"
#include "ui_lock.h"
#include "window_system.h"

#include "platform/os/ticks.h"

#include <vector>

namespace DuiLib {
namespace {

bool Inside(const RECT& rc, POINT pt)
{
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

POINT PointOf(LPARAM lParam)
{
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// False when a handler asked to skip the control's own handling.
bool RaiseEvent(CControlUI* c, int type, POINT pt, WPARAM wParam, LPARAM lParam)
{
    TEventUI ev;
    ev.Type = type;
    ev.pSender = c;
    ev.dwTimestamp = os::GetTickCount();
    ev.ptMouse = pt;
    ev.wParam = wParam;
    ev.lParam = lParam;
    return c->OnEvent(&ev);
}

bool IsClickable(CControlUI* c)
{
    return dynamic_cast<CButtonUI*>(c) != nullptr;
}

int IndexIn(CControlUI* parent, CControlUI* item)
{
    for (int i = 0, n = parent->GetCount(); i < n; ++i)
        if (parent->GetItemAt(i) == item) return i;
    return -1;
}

// The items of a combo as its drop-down shows them, read in one go.
struct ComboItems {
    std::vector<std::wstring> texts;
    unsigned generation = 0;
};

ComboItems SnapshotItems(CComboUI* combo)
{
    ComboItems out;
    UiGuard lock(UiMutex());
    out.generation = ControlAccess::Of(combo).itemsGeneration;
    if (const auto* items = ControlAccess::Items(combo))
        for (CControlUI* item : *items) out.texts.push_back(ControlAccess::Of(item).text);
    return out;
}

}  // namespace

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes)
{
    lRes = 0;
    switch (uMsg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: OnButtonDown(uMsg, wParam, lParam); break;
    case WM_LBUTTONUP: OnButtonUp(wParam, lParam); break;
    case WM_MOUSEMOVE: OnMouseMove(wParam, lParam); break;
    case WM_MOUSEWHEEL: OnMouseWheel(wParam, lParam); break;
    case WM_MOUSELEAVE: OnMouseLeave(wParam, lParam); break;
    default: break;
    }
    // The window's own handling always goes on (default handling).
    return false;
}

void CPaintManagerUI::OnButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    const POINT pt = PointOf(lParam);
    CControlUI* c = FindControl(pt);
    if (!c || !c->IsEnabled()) return;
    {
        UiGuard lock(UiMutex());
        m_impl->pushed = c;
    }
    const int type = uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK;
    if (!RaiseEvent(c, type, pt, wParam, lParam)) return;
    if (IsClickable(c)) {
        win::RequestRepaint(GetPaintWindow());
        return;
    }
    if (dynamic_cast<CListLabelElementUI*>(c)) {
        // As with buttons, the notification comes before the item's own change.
        SendNotify(c, L"itemclick");
        if (auto* list = dynamic_cast<CListUI*>(c->GetParent())) list->SelectItem(IndexIn(list, c));
    } else if (auto* combo = dynamic_cast<CComboUI*>(c)) {
        ChooseComboItem(combo);
    }
}

void CPaintManagerUI::OnButtonUp(WPARAM wParam, LPARAM lParam)
{
    const POINT pt = PointOf(lParam);
    CControlUI* c;
    {
        UiGuard lock(UiMutex());
        c = m_impl->pushed;
        m_impl->pushed = nullptr;
    }
    if (!c) return;
    if (!RaiseEvent(c, UIEVENT_BUTTONUP, pt, wParam, lParam)) return;
    win::RequestRepaint(GetPaintWindow());
    if (!IsClickable(c) || !c->IsEnabled() || !Inside(c->GetPos(), pt)) return;
    // "click" first: its handlers see an option's selection from before
    // the click, which the option then toggles.
    SendNotify(c, L"click");
    if (auto* option = dynamic_cast<COptionUI*>(c)) {
        // An option of a group stays selected when clicked again.
        if (!option->GetGroup().empty())
            option->Selected(true);
        else
            option->Selected(!option->IsSelected());
    }
}

void CPaintManagerUI::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    const POINT pt = PointOf(lParam);
    CControlUI* now = FindControl(pt);
    CControlUI* before;
    {
        UiGuard lock(UiMutex());
        before = m_impl->hot;
        m_impl->hot = now;
    }
    if (before != now) {
        if (before) RaiseEvent(before, UIEVENT_MOUSELEAVE, pt, wParam, lParam);
        if (now) RaiseEvent(now, UIEVENT_MOUSEENTER, pt, wParam, lParam);
        win::RequestRepaint(GetPaintWindow());
    }
    if (now) RaiseEvent(now, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
}

void CPaintManagerUI::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    // The wheel's point comes in screen coordinates.
    POINT client = PointOf(lParam);
    DuiLib::ScreenToClient(GetPaintWindow(), &client);
    for (CControlUI* c = FindControl(client); c; c = c->GetParent()) {
        auto* list = dynamic_cast<CListUI*>(c);
        if (!list || dynamic_cast<CComboUI*>(c)) continue;
        const int rows = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        UiGuard lock(UiMutex());
        list->ScrollBy(rows * ControlAccess::Of(list).itemHeight);
        return;
    }
}

void CPaintManagerUI::OnMouseLeave(WPARAM wParam, LPARAM lParam)
{
    CControlUI* before;
    {
        UiGuard lock(UiMutex());
        before = m_impl->hot;
        m_impl->hot = nullptr;
    }
    if (!before) return;
    RaiseEvent(before, UIEVENT_MOUSELEAVE, PointOf(lParam), wParam, lParam);
    win::RequestRepaint(GetPaintWindow());
}

void CPaintManagerUI::ChooseComboItem(CComboUI* combo)
{
    // A worker may change the items while the drop-down is open: it shows
    // the texts read here, and a pick counts only when the items are still
    // the ones that were shown.
    const ComboItems shown = SnapshotItems(combo);
    const int chosen = TheBackend().ChooseFromList(GetPaintWindow(), combo->GetPos(), shown.texts, combo->GetCurSel());
    {
        UiGuard lock(UiMutex());
        if (ControlAccess::Of(combo).itemsGeneration != shown.generation) return;
    }
    SelectComboItem(combo, chosen);
}

bool CPaintManagerUI::SelectComboItem(CComboUI* combo, int index)
{
    const int before = combo->GetCurSel();
    if (index < 0 || index == before || !combo->SelectItem(index)) return false;
    SendNotify(combo, L"itemselect", static_cast<WPARAM>(index), before);
    return true;
}

}  // namespace DuiLib
