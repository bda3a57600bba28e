// The paint manager's message handler: mouse messages become control
// events (OnEvent) and notifications ("click", "itemclick", "itemselect").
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

}  // namespace

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes)
{
    lRes = 0;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (uMsg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        CControlUI* c = FindControl(pt);
        if (!c || !c->IsEnabled()) return false;
        {
            UiGuard lock(UiMutex());
            m_impl->pushed = c;
        }
        const int type = uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK;
        if (!RaiseEvent(c, type, pt, wParam, lParam)) return false;
        if (IsClickable(c)) {
            win::RequestRepaint(GetPaintWindow());
            return false;
        }
        if (dynamic_cast<CListLabelElementUI*>(c)) {
            // As with buttons, the notification comes before the item's own change.
            SendNotify(c, L"itemclick");
            if (auto* list = dynamic_cast<CListUI*>(c->GetParent())) list->SelectItem(IndexIn(list, c));
        } else if (auto* combo = dynamic_cast<CComboUI*>(c)) {
            ChooseComboItem(combo);
        }
        return false;
    }
    case WM_LBUTTONUP: {
        CControlUI* c;
        {
            UiGuard lock(UiMutex());
            c = m_impl->pushed;
            m_impl->pushed = nullptr;
        }
        if (!c) return false;
        if (!RaiseEvent(c, UIEVENT_BUTTONUP, pt, wParam, lParam)) return false;
        win::RequestRepaint(GetPaintWindow());
        if (!IsClickable(c) || !c->IsEnabled() || !Inside(c->GetPos(), pt)) return false;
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
        return false;
    }
    case WM_MOUSEMOVE: {
        CControlUI* now = FindControl(pt);
        CControlUI* before;
        {
            UiGuard lock(UiMutex());
            before = m_impl->hot;
            m_impl->hot = now;
        }
        if (before != now) {
            if (before) {
                RaiseEvent(before, UIEVENT_MOUSELEAVE, pt, wParam, lParam);
                win::RequestRepaint(GetPaintWindow());
            }
            if (now) {
                RaiseEvent(now, UIEVENT_MOUSEENTER, pt, wParam, lParam);
                win::RequestRepaint(GetPaintWindow());
            }
        }
        if (now) RaiseEvent(now, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
        return false;
    }
    case WM_MOUSEWHEEL: {
        POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(GetPaintWindow(), &client);
        for (CControlUI* c = FindControl(client); c; c = c->GetParent()) {
            auto* list = dynamic_cast<CListUI*>(c);
            if (!list || dynamic_cast<CComboUI*>(c)) continue;
            const int rows = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            UiGuard lock(UiMutex());
            list->ScrollBy(rows * ControlAccess::Of(list).itemHeight);
            break;
        }
        return false;
    }
    case WM_MOUSELEAVE: {
        CControlUI* before;
        {
            UiGuard lock(UiMutex());
            before = m_impl->hot;
            m_impl->hot = nullptr;
        }
        if (before) {
            RaiseEvent(before, UIEVENT_MOUSELEAVE, pt, wParam, lParam);
            win::RequestRepaint(GetPaintWindow());
        }
        return false;
    }
    default:
        return false;
    }
}

void CPaintManagerUI::ChooseComboItem(CComboUI* combo)
{
    std::vector<std::wstring> texts;
    for (int i = 0, n = combo->GetCount(); i < n; ++i) texts.push_back(combo->GetItemAt(i)->GetText());
    const int before = combo->GetCurSel();
    HWND hwnd = GetPaintWindow();
    const int chosen = TheBackend().ChooseFromList(hwnd, combo->GetPos(), texts, before);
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
