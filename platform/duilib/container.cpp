/*
 * Lays out and owns child controls: CContainerUI places each child at its fixed offset inside its
 * own rectangle, CListUI stacks children as scrollable rows of one height, and CComboUI gives them
 * no place in the window. Every change writes the shared State under the library lock, lays the
 * items out again through the virtual LayoutItems, and calls Invalidate only after the locked
 * block ends. Adding or removing items bumps itemsGeneration. The container owns its children:
 * RemoveAll hands them to win::DeferDelete, and the destructor deletes them.
 */
#include "control_state.h"
#include "paint_manager_impl.h"
#include "ui_lock.h"
#include "window_system.h"

#include <algorithm>

namespace DuiLib {
namespace {

// A child's rectangle from its fixed position inside the parent's.
RECT ChildRect(const CControlUI::State& child, const RECT& parent)
{
    // Example: parent {10,20,210,120}, fixedXY (5,5), fixedWidth 50, fixedHeight 0 gives
    // {15,25,65,120}; a zero size stretches to the parent's edge.
    RECT rc;
    rc.left = parent.left + child.fixedXY.cx;
    rc.top = parent.top + child.fixedXY.cy;
    rc.right = child.fixedWidth > 0 ? rc.left + child.fixedWidth : parent.right;
    rc.bottom = child.fixedHeight > 0 ? rc.top + child.fixedHeight : parent.bottom;
    return rc;
}

}  // namespace

CStdString CContainerUI::GetClass() const { return L"ContainerUI"; }

int CContainerUI::GetCount() const
{
    UiGuard lock(UiMutex());
    return static_cast<int>(m_items.size());
}

CControlUI* CContainerUI::GetItemAt(int index) const
{
    UiGuard lock(UiMutex());
    // An index out of range gives null instead of failing.
    if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
    return m_items[static_cast<std::size_t>(index)];
}

bool CContainerUI::Add(CControlUI* child)
{
    {
        UiGuard lock(UiMutex());
        // Null, the container itself and a child that already has a parent are refused, so a
        // control sits in at most one container.
        if (!child || child == this || ControlAccess::Of(child).parent) return false;
        m_items.push_back(child);
        ++m_state->itemsGeneration;
        // The child gets this container's manager and parent before layout, so its SetPos can find
        // the window to repaint.
        child->SetManager(m_state->manager, this);
        // Every item is laid out again, not only the new one.
        LayoutItems();
    }
    Invalidate();
    return true;
}

void CContainerUI::RemoveAll()
{
    {
        UiGuard lock(UiMutex());
        for (CControlUI* item : m_items) {
            // The manager forgets each item before it is unparented and queued for deferred
            // deletion.
            if (m_state->manager) m_state->manager->GetImpl()->Forget(item);
            item->SetManager(nullptr, nullptr);
            win::DeferDelete(item);
        }
        m_items.clear();
        ++m_state->itemsGeneration;
        // No item is left to be selected.
        m_state->curSel = -1;
    }
    Invalidate();
}

void CContainerUI::SetPos(RECT rc)
{
    {
        UiGuard lock(UiMutex());
        m_state->rc = rc;
        LayoutItems();
    }
    Invalidate();
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent)
{
    UiGuard lock(UiMutex());
    CControlUI::SetManager(manager, parent);
    // The manager is passed down, with this container as parent, so a whole subtree follows when
    // it is attached or detached.
    for (CControlUI* item : m_items) item->SetManager(manager, this);
}

void CContainerUI::LayoutItems()
{
    for (CControlUI* item : m_items) item->SetPos(ChildRect(ControlAccess::Of(item), m_state->rc));
}

CContainerUI::~CContainerUI()
{
    std::vector<CControlUI*> items;
    {
        UiGuard lock(UiMutex());
        // The items are taken out under the lock and deleted outside it; each child's destructor
        // takes the lock itself.
        items.swap(m_items);
    }
    for (CControlUI* item : items) delete item;
}

CStdString CListUI::GetClass() const { return L"ListUI"; }

int CListUI::GetCurSel() const
{
    UiGuard lock(UiMutex());
    return m_state->curSel;
}

bool CListUI::SelectItem(int index)
{
    {
        UiGuard lock(UiMutex());
        // -1 is accepted and clears the selection.
        if (index < -1 || index >= static_cast<int>(m_items.size())) return false;
        // Choosing the current index succeeds without a repaint.
        if (m_state->curSel == index) return true;
        for (std::size_t i = 0; i < m_items.size(); ++i)
            ControlAccess::Of(m_items[i]).selected = static_cast<int>(i) == index;
        m_state->curSel = index;
    }
    Invalidate();
    return true;
}

void CListUI::ScrollBy(int dy)
{
    {
        UiGuard lock(UiMutex());
        // The new offset may be out of range; LayoutItems clamps it.
        m_state->scrollY += dy;
        LayoutItems();
    }
    Invalidate();
}

void CListUI::LayoutItems()
{
    // Items are rows of the item height from the list's top edge, moved up
    // by the scrolled distance (kept between the first and the last row).
    const RECT& list = m_state->rc;
    const int content = static_cast<int>(m_items.size()) * m_state->itemHeight;
    // Example: 10 items of 24 give 240 pixels of content; in a list 100 high maxScroll is 140, so
    // a scrollY of 200 becomes 140. Content shorter than the list gives 0.
    const int maxScroll = std::max(0, content - static_cast<int>(list.bottom - list.top));
    m_state->scrollY = std::clamp(m_state->scrollY, 0, maxScroll);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        RECT rc;
        rc.left = list.left;
        rc.right = list.right;
        // Example: list.top 0, scrollY 30, row 2 of height 24 gives a top of 18.
        rc.top = list.top - m_state->scrollY + static_cast<LONG>(i) * m_state->itemHeight;
        rc.bottom = rc.top + m_state->itemHeight;
        m_items[i]->SetPos(rc);
    }
}

CStdString CComboUI::GetClass() const { return L"ComboUI"; }

CStdString CComboUI::GetText() const
{
    UiGuard lock(UiMutex());
    const int sel = m_state->curSel;
    // The selected item's text wins; without a valid selection the combo's own text is used.
    if (sel >= 0 && sel < static_cast<int>(m_items.size())) return m_items[static_cast<std::size_t>(sel)]->GetText();
    return m_state->text;
}

void CComboUI::LayoutItems()
{
    // The items show only in the drop-down; inside the window they have no place.
    for (CControlUI* item : m_items) item->SetPos(RECT{});
}

}  // namespace DuiLib
