// The Win32-style functions over the window records. Queries read the
// records under the lock from any thread; changes run on the UI thread
// (posted there when a worker asks).
#include "backend.h"
#include "ui_lock.h"
#include "window_system.h"

namespace DuiLib {
namespace {

// Runs f on hWnd's record under the lock. With no record it returns a value-initialised result: 0,
// false or an empty string. The shared_ptr from Find keeps the record alive even if the window is
// unregistered between Find's lock and this one.
template <typename F>
auto WithRecord(HWND hWnd, F f) -> decltype(f(std::declval<WindowRecord&>()))
{
    auto rec = win::Find(hWnd);
    using R = decltype(f(*rec));
    if (!rec) return R{};
    UiGuard lock(UiMutex());
    return f(*rec);
}

// Backend queries: on the UI thread unless the backend answers any thread.
template <typename R>
R Query(std::function<R()> fn)
{
    // When the backend cannot answer from any thread, the call is handed to win::CallOnUiThread
    // and its result is returned.
    return TheBackend().AnyThreadQueries() ? fn() : win::CallOnUiThread<R>(std::move(fn));
}

}  // namespace

DWORD GetWindowStyle(HWND hWnd)
{
    return WithRecord(hWnd, [](WindowRecord& r) { return r.style; });
}

void SetWindowStyle(HWND hWnd, DWORD style)
{
    // Only the bookkeeping changes: windows here have no frame to switch.
    WithRecord(hWnd, [style](WindowRecord& r) {
        // The state bits (visible, disabled, minimised, maximised) always come from the record and
        // never from style. For example, passing WS_VISIBLE for a hidden window leaves it hidden.
        const DWORD kept = r.style & (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
        r.style = (style & ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE)) | kept;
        return 0;
    });
}

bool GetWindowRect(HWND hWnd, RECT* rc)
{
    if (!rc) return false;
    return WithRecord(hWnd, [rc](WindowRecord& r) {
        *rc = r.rect;
        return true;
    });
}

bool GetClientRect(HWND hWnd, RECT* rc)
{
    if (!rc) return false;
    return WithRecord(hWnd, [rc](WindowRecord& r) {
        *rc = RECT{0, 0, r.rect.right - r.rect.left, r.rect.bottom - r.rect.top};
        return true;
    });
}

// Returns true as soon as the work is run or posted, so the caller does not learn how it went. The
// task looks the record up again because the window may be gone by the time it runs.
bool SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!win::Find(hWnd)) return false;
    win::OnUiThread([=] {
        auto rec = win::Find(hWnd);
        if (!rec) return;
        RECT rc;
        {
            UiGuard lock(UiMutex());
            rc = rec->rect;
        }
        // A move keeps the old size. With {10,10,110,60}, x=50, y=20, cx=200, cy=100 and neither
        // flag, the move gives {50,20,150,70} and the resize gives {50,20,250,120}.
        if (!(flags & SWP_NOMOVE)) {
            const LONG w = rc.right - rc.left, h = rc.bottom - rc.top;
            rc = RECT{x, y, x + w, y + h};
        }
        if (!(flags & SWP_NOSIZE)) {
            rc.right = rc.left + cx;
            rc.bottom = rc.top + cy;
        }
        win::SetRect(hWnd, rc);
        // Only HWND_TOP and HWND_TOPMOST raise the window; any other insertAfter leaves the
        // stacking as it is.
        if (!(flags & SWP_NOZORDER) && (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST))
            TheBackend().RaiseNative(hWnd);
        if (flags & SWP_SHOWWINDOW) win::Show(hWnd, true, !(flags & SWP_NOACTIVATE));
        if (flags & SWP_HIDEWINDOW) win::Show(hWnd, false, false);
    });
    return true;
}

bool IsWindow(HWND hWnd)
{
    return WithRecord(hWnd, [](WindowRecord& r) { return !r.destroyed; });
}

bool IsWindowVisible(HWND hWnd)
{
    return WithRecord(hWnd, [](WindowRecord& r) { return r.visible; });
}

bool IsIconic(HWND hWnd)
{
    return WithRecord(hWnd, [](WindowRecord& r) { return r.iconic; });
}

bool IsZoomed(HWND hWnd)
{
    return WithRecord(hWnd, [](WindowRecord& r) { return r.zoomed; });
}

bool DestroyWindow(HWND hWnd)
{
    if (!win::Find(hWnd)) return false;
    // On the UI thread, Destroy's result is passed back, which is false for a window already being
    // destroyed. From a worker the call is posted and true is returned.
    if (win::IsUiThread()) return win::Destroy(hWnd);
    win::PostTask([hWnd] { win::Destroy(hWnd); });
    return true;
}

bool ScreenToClient(HWND hWnd, POINT* pt)
{
    if (!pt) return false;
    return WithRecord(hWnd, [pt](WindowRecord& r) {
        // Client coordinates are taken relative to the window rect's top-left, the same origin
        // GetClientRect uses.
        pt->x -= r.rect.left;
        pt->y -= r.rect.top;
        return true;
    });
}

bool GetCursorPos(POINT* pt)
{
    if (!pt) return false;
    *pt = Query<POINT>([] { return TheBackend().CursorPos(); });
    return true;
}

CStdString GetWindowText(HWND hWnd)
{
    return WithRecord(hWnd, [](WindowRecord& r) { return CStdString(r.title); });
}

void SetWindowRoundRegion(HWND hWnd, int width, int height, SIZE corner)
{
    if (!DuiLib::IsWindow(hWnd)) return;
    win::OnUiThread([=] {
        // The window is checked again inside the task, as it may have been destroyed before a
        // posted task runs.
        if (win::Find(hWnd)) TheBackend().SetNativeShape(hWnd, width, height, corner);
    });
}

RECT GetWorkArea()
{
    return Query<RECT>([] { return TheBackend().WorkArea(); });
}

void PostQuitMessage(int)
{
    win::RequestQuit();
}

bool PostMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // WM_QUIT needs no window: hWnd is not looked at, and the loop is asked to quit.
    if (uMsg == WM_QUIT) {
        win::RequestQuit();
        return true;
    }
    if (!win::Find(hWnd)) return false;
    win::PostTask([=] {
        // Goes through Dispatch, so the manager's message filters see posted messages first, and
        // only if the window still exists when the task runs.
        if (win::Find(hWnd)) win::Dispatch(hWnd, uMsg, wParam, lParam);
    });
    return true;
}

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type)
{
    // Null text or caption becomes empty. Both are copied into strings captured by value, so a
    // call run on the UI thread does not read the caller's pointers.
    const std::wstring t = text ? text : L"", c = caption ? caption : L"";
    return Query<int>([=] { return TheBackend().MessageBox(owner, t, c, type); });
}

}  // namespace DuiLib

namespace DuiLib {

bool IsUiThread()
{
    return win::IsUiThread();
}

void PostTask(std::function<void()> task)
{
    win::PostTask(std::move(task));
}

}  // namespace DuiLib
