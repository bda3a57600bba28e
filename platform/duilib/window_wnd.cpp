/*
 * Implements the library's window object over the shared window records. Create fills a record,
 * registers it for a handle, asks the backend for a native window and sends WM_CREATE. The other
 * members read or change that record under the UI mutex and act through the win:: operations on
 * the UI thread. Calls from other threads are forwarded: Create and SendMessage wait for the UI
 * thread's result, while ShowWindow, CenterWindow and ResizeClient run there at once or later.
 * WindowDispatch gives the library a way to reach the protected handler, final-message hook, class
 * name and handle.
 */
#include "backend.h"
#include "ui_lock.h"
#include "window_system.h"

#include <algorithm>

namespace DuiLib {

LRESULT WindowDispatch::Handle(CWindowWnd* wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return wnd->HandleMessage(msg, wParam, lParam);
}

void WindowDispatch::Final(CWindowWnd* wnd, HWND hwnd)
{
    wnd->OnFinalMessage(hwnd);
}

std::wstring WindowDispatch::ClassName(const CWindowWnd* wnd)
{
    LPCTSTR name = wnd->GetWindowClassName();
    // A null class name becomes an empty string, so the record never holds a null.
    return name ? name : L"";
}

void WindowDispatch::ClearHandle(CWindowWnd* wnd)
{
    wnd->m_hWnd = nullptr;
}

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd()
{
    // The object goes while its window still exists: the window goes
    // quietly, without messages and without the final-message hook.
    if (m_hWnd) {
        const HWND hwnd = m_hWnd;
        // The handle is cleared first, so the object no longer names a window that is about to go.
        m_hWnd = nullptr;
        if (auto rec = win::Find(hwnd)) {
            {
                UiGuard lock(UiMutex());
                // The record stops pointing at the object before the destroy runs, which may
                // happen later when posted from another thread.
                rec->wnd = nullptr;
            }
            win::OnUiThread([hwnd] { win::DestroySilently(hwnd); });
        }
    }
}

HWND CWindowWnd::GetHWND() const
{
    return m_hWnd;
}

LPCTSTR CWindowWnd::GetSuperClassName() const
{
    return nullptr;
}

UINT CWindowWnd::GetClassStyle() const
{
    return 0;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx,
                        int cy, HMENU)
{
    // The first thread to create a window becomes the UI thread; any later thread is forwarded
    // there and waits for the handle.
    win::MarkUiThread();
    if (!win::IsUiThread())
        return win::CallOnUiThread<HWND>(
            [=, this] { return Create(hwndParent, pstrName, dwStyle, dwExStyle, x, y, cx, cy, nullptr); });
    auto rec = std::make_shared<WindowRecord>();
    rec->wnd = this;
    rec->owner = hwndParent;
    rec->className = WindowDispatch::ClassName(this);
    rec->title = pstrName ? pstrName : L"";
    // The record starts hidden even when WS_VISIBLE is asked for; the window is shown only after
    // WM_CREATE succeeded, through Show below.
    rec->style = dwStyle & ~WS_VISIBLE;
    rec->exStyle = dwExStyle;
    // Negative sizes are clamped to zero: x 10 with cx -5 gives left 10 and right 10.
    rec->rect = RECT{x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
    const HWND hwnd = win::Register(rec);
    m_hWnd = hwnd;

    NativeWindowParams params;
    params.owner = hwndParent;
    params.title = rec->title;
    params.className = rec->className;
    params.rect = rec->rect;
    params.style = dwStyle;
    // On backend failure the handle is unregistered and m_hWnd cleared, leaving the object as it
    // was before Create.
    if (!TheBackend().CreateNative(hwnd, params)) {
        win::Unregister(hwnd);
        m_hWnd = nullptr;
        return nullptr;
    }
    // A WM_CREATE handler returning -1 aborts creation: the window is destroyed and Create returns
    // null.
    if (win::Send(hwnd, WM_CREATE, 0, 0) == -1) {
        win::Destroy(hwnd);
        return nullptr;
    }
    // Handlers of WM_CREATE or of showing may destroy the window, so each Find checks it still
    // exists before the handle is returned.
    if (!win::Find(hwnd)) return nullptr;
    if (dwStyle & WS_VISIBLE) win::Show(hwnd, true, true);
    return win::Find(hwnd) ? hwnd : nullptr;
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus)
{
    const HWND hwnd = m_hWnd;
    win::OnUiThread([hwnd, bShow, bTakeFocus] { win::Show(hwnd, bShow, bTakeFocus); });
}

UINT CWindowWnd::ShowModal()
{
    const HWND hwnd = m_hWnd;
    auto rec = win::Find(hwnd);
    // A modal loop needs the UI thread and a live window; otherwise the result is (UINT)-1.
    if (!rec || !win::IsUiThread()) return static_cast<UINT>(-1);
    // Only locals from here on: the object may delete itself in its
    // final-message hook while the modal loop runs.
    const HWND owner = rec->owner;
    // The owner is re-enabled afterwards only if it was enabled before, so an owner already
    // disabled, for example by an outer modal window, stays disabled.
    bool ownerWasEnabled = false;
    if (auto ownerRec = win::Find(owner)) {
        UiGuard lock(UiMutex());
        ownerWasEnabled = ownerRec->enabled;
    }
    if (owner) win::SetEnabled(owner, false);
    win::Show(hwnd, true, true);
    // The loop ends when this window's record is marked destroyed or a quit is requested; the quit
    // request is left in place for any outer loop. The shared record stays readable after
    // unregistering.
    TheBackend().RunLoop([rec] {
        UiGuard lock(UiMutex());
        return rec->destroyed || win::QuitRequested();
    });
    if (owner && ownerWasEnabled && win::Find(owner)) {
        win::SetEnabled(owner, true);
        if (DuiLib::IsWindowVisible(owner)) win::Show(owner, true, true);
    }
    UiGuard lock(UiMutex());
    // IDOK unless Close stored another value.
    return rec->modalResult;
}

void CWindowWnd::Close(UINT nRet)
{
    if (auto rec = win::Find(m_hWnd)) {
        {
            UiGuard lock(UiMutex());
            // Stored before WM_CLOSE is posted so ShowModal returns nRet once the window is
            // destroyed.
            rec->modalResult = nRet;
        }
        PostMessage(WM_CLOSE, nRet, 0);
    }
}

void CWindowWnd::CenterWindow()
{
    const HWND hwnd = m_hWnd;
    win::OnUiThread([hwnd] {
        auto rec = win::Find(hwnd);
        if (!rec) return;
        // The work area is the default; the owner's rectangle replaces it only when the owner is
        // visible and not minimised.
        RECT rc, area = TheBackend().WorkArea();
        {
            UiGuard lock(UiMutex());
            rc = rec->rect;
            if (auto owner = win::Find(rec->owner); owner && owner->visible && !owner->iconic) area = owner->rect;
        }
        const LONG w = rc.right - rc.left, h = rc.bottom - rc.top;
        const RECT work = TheBackend().WorkArea();
        // Example: area 0 to 1920 and width 800 give x 560; clamping then keeps the window on the
        // work area, and a window wider than the work area starts at its left edge.
        LONG x = area.left + (area.right - area.left - w) / 2;
        LONG y = area.top + (area.bottom - area.top - h) / 2;
        // Keep the window on the work area.
        x = std::max(work.left, std::min(x, work.right - w));
        y = std::max(work.top, std::min(y, work.bottom - h));
        win::SetRect(hwnd, RECT{x, y, x + w, y + h});
    });
}

void CWindowWnd::ResizeClient(int cx, int cy)
{
    const HWND hwnd = m_hWnd;
    win::OnUiThread([hwnd, cx, cy] {
        auto rec = win::Find(hwnd);
        if (!rec) return;
        RECT rc;
        {
            UiGuard lock(UiMutex());
            rc = rec->rect;
        }
        // -1 keeps that dimension; the top-left corner never moves.
        if (cx != -1) rc.right = rc.left + cx;
        if (cy != -1) rc.bottom = rc.top + cy;
        win::SetRect(hwnd, rc);
    });
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    const HWND hwnd = m_hWnd;
    // A worker thread blocks here until the UI thread has handled the message.
    return win::CallOnUiThread<LRESULT>([=] { return win::Send(hwnd, uMsg, wParam, lParam); });
}

bool CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DuiLib::PostMessage(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    const HWND hwnd = m_hWnd;
    switch (uMsg) {
    case WM_CLOSE:
        win::Destroy(hwnd);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_MOUSEACTIVATE:
        return 1;  // activate
    case WM_NCACTIVATE:
        return 1;
    case WM_SYSCOMMAND: {
        // The low four bits of wParam are masked off before comparing with the SC_ values.
        const WPARAM cmd = wParam & 0xFFF0;
        if (cmd == SC_CLOSE) {
            // Closing goes through WM_CLOSE so the window's own handler sees it first.
            win::Send(hwnd, WM_CLOSE, 0, 0);
        } else if (cmd == SC_MINIMIZE) {
            win::SetIconic(hwnd, true);
        } else if (cmd == SC_RESTORE) {
            auto rec = win::Find(hwnd);
            if (!rec) return 0;
            bool iconic, zoomed;
            RECT restore;
            {
                UiGuard lock(UiMutex());
                iconic = rec->iconic;
                zoomed = rec->zoomed;
                restore = rec->restoreRect;
                // Restoring a non-minimised window clears zoomed and puts back restoreRect;
                // restoring a minimised one only un-minimises, keeping zoomed.
                if (!iconic) rec->zoomed = false;
            }
            if (iconic)
                win::SetIconic(hwnd, false);
            else if (zoomed)
                win::SetRect(hwnd, restore);
        } else if (cmd == SC_MAXIMIZE) {
            auto rec = win::Find(hwnd);
            if (!rec) return 0;
            const RECT work = TheBackend().WorkArea();
            // The work area is the default maximised position and size; WM_GETMINMAXINFO handlers
            // may change them before use.
            MINMAXINFO info;
            info.ptMaxPosition = POINT{work.left, work.top};
            info.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
            win::Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
            {
                UiGuard lock(UiMutex());
                // Maximising twice does nothing; otherwise the current rectangle is saved for
                // SC_RESTORE first.
                if (rec->zoomed) return 0;
                rec->restoreRect = rec->rect;
                rec->zoomed = true;
            }
            win::SetRect(hwnd, RECT{info.ptMaxPosition.x, info.ptMaxPosition.y,
                                    info.ptMaxPosition.x + info.ptMaxSize.x, info.ptMaxPosition.y + info.ptMaxSize.y});
        }
        return 0;
    }
    default:
        return 0;
    }
}

void CWindowWnd::OnFinalMessage(HWND) {}

}  // namespace DuiLib
