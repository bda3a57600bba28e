/*
 * Base control: every property lives in the State behind m_state, and each getter or setter takes
 * the library lock only for its read or write. Setters of what is drawn return early when the
 * value is unchanged; otherwise they call Invalidate after unlocking, which looks up the manager's
 * window and asks for a repaint. Containers replace the item calls that a leaf answers with
 * nothing. WalkTree visits a tree in pre-order and reaches children through ControlAccess::Items.
 */
#include "control_state.h"
#include "paint_manager_impl.h"
#include "ui_lock.h"
#include "window_system.h"

namespace DuiLib {

const std::vector<CControlUI*>* ControlAccess::Items(const CControlUI* c)
{
    // The dynamic_cast picks out containers; any other control has no items, which ends WalkTree's
    // descent there.
    auto* container = dynamic_cast<const CContainerUI*>(c);
    return container ? &container->m_items : nullptr;
}

CControlUI::CControlUI() : m_state(std::make_unique<State>()) {}

CControlUI::~CControlUI()
{
    UiGuard lock(UiMutex());
    // The manager forgets a destroyed control, so it no longer refers to it.
    if (m_state->manager) m_state->manager->GetImpl()->Forget(this);
}

CStdString CControlUI::GetClass() const { return L"ControlUI"; }

CStdString CControlUI::GetName() const
{
    UiGuard lock(UiMutex());
    return m_state->name;
}

void CControlUI::SetName(const CStdString& name)
{
    UiGuard lock(UiMutex());
    m_state->name = name;
}

CStdString CControlUI::GetText() const
{
    UiGuard lock(UiMutex());
    return m_state->text;
}

void CControlUI::SetText(const CStdString& text)
{
    {
        UiGuard lock(UiMutex());
        // Unchanged text triggers no repaint.
        if (m_state->text == text) return;
        m_state->text = text;
    }
    Invalidate();
}

bool CControlUI::IsEnabled() const
{
    UiGuard lock(UiMutex());
    return m_state->enabled;
}

void CControlUI::SetEnabled(bool enabled)
{
    {
        UiGuard lock(UiMutex());
        if (m_state->enabled == enabled) return;
        m_state->enabled = enabled;
    }
    Invalidate();
}

bool CControlUI::IsVisible() const
{
    UiGuard lock(UiMutex());
    return m_state->visible;
}

void CControlUI::SetVisible(bool visible)
{
    {
        UiGuard lock(UiMutex());
        if (m_state->visible == visible) return;
        m_state->visible = visible;
        // A hidden control is forgotten by its manager, as it is on destruction.
        if (!visible && m_state->manager) m_state->manager->GetImpl()->Forget(this);
    }
    Invalidate();
}

void CControlUI::SetUserPtrData(void* data)
{
    UiGuard lock(UiMutex());
    m_state->userData = data;
}

void* CControlUI::GetUserPtrData() const
{
    UiGuard lock(UiMutex());
    return m_state->userData;
}

CStdString CControlUI::GetToolTip() const
{
    UiGuard lock(UiMutex());
    return m_state->tooltip;
}

SIZE CControlUI::GetFixedXY() const
{
    UiGuard lock(UiMutex());
    return m_state->fixedXY;
}

int CControlUI::GetFixedWidth() const
{
    UiGuard lock(UiMutex());
    return m_state->fixedWidth;
}

int CControlUI::GetFixedHeight() const
{
    UiGuard lock(UiMutex());
    return m_state->fixedHeight;
}

RECT CControlUI::GetPos() const
{
    UiGuard lock(UiMutex());
    return m_state->rc;
}

void CControlUI::SetPos(RECT rc)
{
    {
        UiGuard lock(UiMutex());
        // The rectangle is stored and a repaint requested even when it is unchanged.
        m_state->rc = rc;
    }
    Invalidate();
}

CControlUI* CControlUI::GetParent() const
{
    UiGuard lock(UiMutex());
    return m_state->parent;
}

CPaintManagerUI* CControlUI::GetManager() const
{
    UiGuard lock(UiMutex());
    return m_state->manager;
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent)
{
    UiGuard lock(UiMutex());
    // Nothing is checked here; Add on the container is where a second parent is refused.
    m_state->manager = manager;
    m_state->parent = parent;
}

// Leaf controls have no children: no count, no items, and Add refuses every child.
int CControlUI::GetCount() const { return 0; }
CControlUI* CControlUI::GetItemAt(int) const { return nullptr; }
bool CControlUI::Add(CControlUI*) { return false; }
void CControlUI::RemoveAll() {}

void CControlUI::Invalidate()
{
    // The window handle is read under the lock and the repaint requested outside it; a control
    // without a manager requests nothing.
    HWND hwnd = nullptr;
    {
        UiGuard lock(UiMutex());
        if (m_state->manager) hwnd = m_state->manager->GetImpl()->hwnd;
    }
    if (hwnd) win::RequestRepaint(hwnd);
}

}  // namespace DuiLib

namespace DuiLib {

bool WalkTree(CControlUI* root, const std::function<bool(CControlUI*)>& visit)
{
    if (!root) return true;
    // The lock is held across the whole walk, so visit runs with it held.
    UiGuard lock(UiMutex());
    // A false from visit ends the walk at every level of the recursion.
    if (!visit(root)) return false;
    if (const auto* items = ControlAccess::Items(root))
        for (CControlUI* item : *items)
            if (!WalkTree(item, visit)) return false;
    return true;
}

}  // namespace DuiLib
