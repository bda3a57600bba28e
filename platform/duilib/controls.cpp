/*
 * Leaf controls on CControlUI's State: labels, texts, buttons with centred text, options whose
 * selection can be exclusive within a group, progress values, list elements, and an ActiveX host
 * that asks the backend for a web browser. As in the base class, each accessor locks only around
 * its state access and invalidates afterwards.
 */
#include "backend.h"
#include "control_state.h"
#include "paint_manager_impl.h"
#include "ui_lock.h"
#include "window_system.h"

namespace DuiLib {

CStdString CLabelUI::GetClass() const { return L"LabelUI"; }
CStdString CTextUI::GetClass() const { return L"TextUI"; }

CButtonUI::CButtonUI()
{
    // Set before any attribute, so a skin's align still overrides it.
    m_state->align = kAlignCenter;
}

CStdString CButtonUI::GetClass() const { return L"ButtonUI"; }

CStdString COptionUI::GetClass() const { return L"OptionUI"; }

bool COptionUI::IsSelected() const
{
    UiGuard lock(UiMutex());
    return m_state->selected;
}

void COptionUI::Selected(bool selected)
{
    {
        UiGuard lock(UiMutex());
        if (m_state->selected == selected) return;
        m_state->selected = selected;
        CPaintManagerUI* m = m_state->manager;
        // Selecting a grouped option clears every other option of that group in the manager's
        // tree; deselecting leaves the others alone, and options without a group or a manager are
        // independent.
        if (selected && !m_state->group.empty() && m) {
            // The group is copied because the lambda compares against it for every control in the
            // tree.
            const std::wstring group = m_state->group;
            WalkTree(m->GetImpl()->root, [&](CControlUI* c) {
                auto* option = dynamic_cast<COptionUI*>(c);
                State& s = ControlAccess::Of(c);
                if (option && option != this && s.group == group) s.selected = false;
                return true;
            });
        }
    }
    Invalidate();
}

CStdString COptionUI::GetGroup() const
{
    UiGuard lock(UiMutex());
    return m_state->group;
}

bool COptionUI::SetAttribute(const CStdString& name, const CStdString& value)
{
    // Only group and selected are read here; every other attribute goes to the shared table.
    if (name == L"group") {
        UiGuard lock(UiMutex());
        m_state->group = value;
    } else if (name == L"selected") {
        // Only true or 1 select. While the builder sets attributes the option has no manager yet,
        // so no group peers are cleared at that point.
        Selected(value == L"true" || value == L"1");
    } else {
        return CButtonUI::SetAttribute(name, value);
    }
    return true;
}

CStdString CProgressUI::GetClass() const { return L"ProgressUI"; }

int CProgressUI::GetMinValue() const
{
    UiGuard lock(UiMutex());
    return m_state->minValue;
}

int CProgressUI::GetMaxValue() const
{
    UiGuard lock(UiMutex());
    return m_state->maxValue;
}

int CProgressUI::GetValue() const
{
    UiGuard lock(UiMutex());
    return m_state->value;
}

void CProgressUI::SetMinValue(int value)
{
    {
        UiGuard lock(UiMutex());
        // Min and max are stored as given, with no check against each other or against value.
        m_state->minValue = value;
    }
    Invalidate();
}

void CProgressUI::SetMaxValue(int value)
{
    {
        UiGuard lock(UiMutex());
        m_state->maxValue = value;
    }
    Invalidate();
}

void CProgressUI::SetValue(int value)
{
    {
        UiGuard lock(UiMutex());
        if (m_state->value == value) return;
        m_state->value = value;
    }
    Invalidate();
}

CStdString CListLabelElementUI::GetClass() const { return L"ListLabelElementUI"; }

CStdString CActiveXUI::GetClass() const { return L"ActiveXUI"; }

bool CActiveXUI::GetControl(const IID& iid, LPVOID* ppRet)
{
    // A null out-pointer is rejected; otherwise it is cleared first, so every failure leaves it
    // null.
    if (!ppRet) return false;
    *ppRet = nullptr;
    // IWebBrowser2 is the only interface served.
    if (!(iid == IID_IWebBrowser2)) return false;
    HWND hwnd = nullptr;
    RECT rc;
    {
        UiGuard lock(UiMutex());
        if (m_state->manager) hwnd = m_state->manager->GetImpl()->hwnd;
        // The window and rectangle are copied under the lock and the backend is called without it.
        rc = m_state->rc;
    }
    if (!hwnd || !win::Find(hwnd)) return false;
    std::function<IWebBrowser2*()> make = [hwnd, rc] { return TheBackend().CreateWebBrowser(hwnd, rc); };
    // The backend decides where this may run: directly when AnyThreadQueries is true, otherwise on
    // the UI thread through CallOnUiThread.
    IWebBrowser2* browser = TheBackend().AnyThreadQueries() ? make() : win::CallOnUiThread<IWebBrowser2*>(make);
    *ppRet = browser;
    return browser != nullptr;
}

}  // namespace DuiLib
