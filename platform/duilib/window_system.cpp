/*
 * Holds the window records and the UI thread's work queue that the Win32-style functions stand on.
 * A single System, reached through Sys() and guarded by UiMutex, maps handles to records and paint
 * managers and tracks the active window. It also queues posted tasks, windows to repaint and
 * controls to delete, which RunPendingWork drains on the UI thread. Functions that change a window
 * update its record under the lock, release the lock before calling the backend or sending
 * messages, and look the record up again afterwards, since a handler may have destroyed the
 * window. Messages go through Dispatch, which gives the manager's pre-filters the first chance, or
 * through Send straight to the window.
 */
#include "window_system.h"

#include "backend.h"
#include "paint_manager_impl.h"
#include "ui_lock.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <thread>

namespace DuiLib::win {
namespace {

// Everything is read and written under UiMutex except quit and uiThreadSet. Those two are atomic
// so that QuitRequested and IsUiThread can test them without the lock.
struct System {
    std::map<HWND, std::shared_ptr<WindowRecord>> windows;
    std::map<HWND, CPaintManagerUI*> managers;
    std::uintptr_t lastHandle = 0x10000;
    HWND active = nullptr;
    std::deque<std::function<void()>> tasks;
    std::vector<HWND> dirty;
    std::vector<CControlUI*> graveyard;
    std::atomic<bool> quit{false};
    std::atomic<bool> uiThreadSet{false};
    std::thread::id uiThread;
};

System& Sys()
{
    // Never destroyed: detached workers may still post after main returns.
    static auto* sys = new System;
    return *sys;
}

// Frees what is still waiting for deletion when the process ends normally.
struct GraveyardAtExit {
    // Runs during static destruction. As in RunPendingWork, the list is taken under the lock and
    // the controls are deleted after it is released.
    ~GraveyardAtExit()
    {
        std::vector<CControlUI*> dead;
        {
            UiGuard lock(UiMutex());
            dead.swap(Sys().graveyard);
        }
        for (CControlUI* c : dead) delete c;
    }
} graveyardAtExit;

LONG Width(const RECT& rc) { return rc.right - rc.left; }
LONG Height(const RECT& rc) { return rc.bottom - rc.top; }

}  // namespace

std::shared_ptr<WindowRecord> Find(HWND hwnd)
{
    UiGuard lock(UiMutex());
    auto it = Sys().windows.find(hwnd);
    return it == Sys().windows.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<WindowRecord>> All()
{
    UiGuard lock(UiMutex());
    std::vector<std::shared_ptr<WindowRecord>> out;
    for (auto& [h, rec] : Sys().windows) out.push_back(rec);
    return out;
}

// Handles step by 0x10 from 0x10000, so the first window gets 0x10010.
HWND Register(const std::shared_ptr<WindowRecord>& rec)
{
    UiGuard lock(UiMutex());
    // Handles are never reused, so a stale handle never names a new window.
    Sys().lastHandle += 0x10;
    rec->hwnd = reinterpret_cast<HWND>(Sys().lastHandle);
    Sys().windows[rec->hwnd] = rec;
    return rec->hwnd;
}

// Also drops the window's manager binding and clears the active window if it was this one, so
// neither keeps naming a dead handle.
void Unregister(HWND hwnd)
{
    UiGuard lock(UiMutex());
    Sys().windows.erase(hwnd);
    Sys().managers.erase(hwnd);
    if (Sys().active == hwnd) Sys().active = nullptr;
}

HWND ActiveWindow()
{
    UiGuard lock(UiMutex());
    return Sys().active;
}

void BindManager(HWND hwnd, CPaintManagerUI* manager)
{
    UiGuard lock(UiMutex());
    if (hwnd) Sys().managers[hwnd] = manager;
}

void UnbindManager(CPaintManagerUI* manager)
{
    UiGuard lock(UiMutex());
    for (auto it = Sys().managers.begin(); it != Sys().managers.end();) {
        if (it->second == manager)
            it = Sys().managers.erase(it);
        else
            ++it;
    }
}

CPaintManagerUI* ManagerOf(HWND hwnd)
{
    UiGuard lock(UiMutex());
    auto it = Sys().managers.find(hwnd);
    return it == Sys().managers.end() ? nullptr : it->second;
}

// Until MarkUiThread has run, every thread counts as the UI thread, so OnUiThread runs its tasks
// inline.
bool IsUiThread()
{
    System& s = Sys();
    if (!s.uiThreadSet.load()) return true;
    UiGuard lock(UiMutex());
    return s.uiThread == std::this_thread::get_id();
}

void MarkUiThread()
{
    UiGuard lock(UiMutex());
    // The first caller becomes the UI thread; later calls change nothing.
    if (Sys().uiThreadSet.load()) return;
    Sys().uiThread = std::this_thread::get_id();
    Sys().uiThreadSet = true;
}

void PostTask(std::function<void()> task)
{
    {
        UiGuard lock(UiMutex());
        Sys().tasks.push_back(std::move(task));
    }
    TheBackend().Wake();
}

void OnUiThread(std::function<void()> task)
{
    if (IsUiThread())
        task();
    else
        PostTask(std::move(task));
}

// Returns true when it ran a task, repainted or deleted anything, so the caller can tell whether
// the pass did work. The count is taken first, so tasks posted while this pass runs wait for the
// next pass. The break covers a nested loop that has already drained the queue.
bool RunPendingWork()
{
    // One task at a time from the shared queue: a task may run a nested
    // (modal) loop, which must see the tasks posted before it.
    std::size_t count;
    {
        UiGuard lock(UiMutex());
        count = Sys().tasks.size();
    }
    bool did = false;
    for (std::size_t i = 0; i < count; ++i) {
        std::function<void()> task;
        {
            UiGuard lock(UiMutex());
            if (Sys().tasks.empty()) break;
            task = std::move(Sys().tasks.front());
            Sys().tasks.pop_front();
        }
        task();
        did = true;
    }
    std::vector<HWND> dirty;
    std::vector<CControlUI*> dead;
    {
        UiGuard lock(UiMutex());
        dirty.swap(Sys().dirty);
        dead.swap(Sys().graveyard);
    }
    // Windows destroyed since they were marked are skipped.
    for (HWND hwnd : dirty)
        if (Find(hwnd)) TheBackend().Repaint(hwnd);
    for (CControlUI* c : dead) delete c;
    return did || !dirty.empty() || !dead.empty();
}

void RequestRepaint(HWND hwnd)
{
    {
        UiGuard lock(UiMutex());
        auto& dirty = Sys().dirty;
        // Each window is in the list once; a second request returns early without waking the
        // backend again.
        if (std::find(dirty.begin(), dirty.end(), hwnd) != dirty.end()) return;
        dirty.push_back(hwnd);
    }
    TheBackend().Wake();
}

void DeferDelete(CControlUI* control)
{
    {
        UiGuard lock(UiMutex());
        Sys().graveyard.push_back(control);
    }
    TheBackend().Wake();
}

void RequestQuit()
{
    // Set without the lock, then the backend is woken so a waiting loop sees the flag. ConsumeQuit
    // clears it again.
    Sys().quit = true;
    TheBackend().Wake();
}

bool QuitRequested()
{
    return Sys().quit.load();
}

void ConsumeQuit()
{
    Sys().quit = false;
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The window pointer is read under the lock and the handler is called without it. An unknown
    // handle, or a window whose wnd was cleared, gets 0.
    CWindowWnd* wnd = nullptr;
    {
        UiGuard lock(UiMutex());
        auto it = Sys().windows.find(hwnd);
        if (it != Sys().windows.end()) wnd = it->second->wnd;
    }
    return wnd ? WindowDispatch::Handle(wnd, msg, wParam, lParam) : 0;
}

LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The filter list is copied, so filters can be added or removed while they run. The first
    // filter that sets handled ends the search with its result.
    std::vector<IMessageFilterUI*> filters;
    {
        UiGuard lock(UiMutex());
        if (CPaintManagerUI* m = ManagerOf(hwnd)) filters = m->GetImpl()->preFilters;
    }
    for (IMessageFilterUI* f : filters) {
        bool handled = false;
        const LRESULT r = f->MessageHandler(msg, wParam, lParam, handled);
        if (handled) return r;
    }
    return Send(hwnd, msg, wParam, lParam);
}

// Layout runs before WM_SIZE, so handlers see the new layout. Going from {0,0,100,100} to
// {10,0,110,100} is a move only: no layout, no WM_SIZE, just WM_MOVE.
void SetRect(HWND hwnd, const RECT& rc)
{
    auto rec = Find(hwnd);
    if (!rec) return;
    RECT old;
    {
        UiGuard lock(UiMutex());
        old = rec->rect;
        rec->rect = rc;
    }
    TheBackend().SetNativeRect(hwnd, rc);
    const bool sized = Width(old) != Width(rc) || Height(old) != Height(rc);
    const bool moved = old.left != rc.left || old.top != rc.top;
    if (sized) {
        {
            UiGuard lock(UiMutex());
            if (CPaintManagerUI* m = ManagerOf(hwnd)) m->GetImpl()->LayoutRoot(SIZE{Width(rc), Height(rc)});
        }
        Send(hwnd, WM_SIZE, 0, MAKELPARAM(Width(rc), Height(rc)));
        RequestRepaint(hwnd);
    }
    // WM_MOVE goes out only if the window survived the WM_SIZE handler.
    if (moved && Find(hwnd)) Send(hwnd, WM_MOVE, 0, MAKELPARAM(rc.left, rc.top));
}

void Show(HWND hwnd, bool show, bool activate)
{
    auto rec = Find(hwnd);
    if (!rec) return;
    bool changed;
    {
        UiGuard lock(UiMutex());
        changed = rec->visible != show;
        rec->visible = show;
        rec->style = show ? (rec->style | WS_VISIBLE) : (rec->style & ~WS_VISIBLE);
        if (show && activate) Sys().active = hwnd;
        if (!show && Sys().active == hwnd) Sys().active = nullptr;
    }
    // WM_SHOWWINDOW goes out only on a change. The backend call, the init scheduling and the
    // repaint happen on every call that finds the window still there.
    if (changed) Send(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
    if (!Find(hwnd)) return;
    TheBackend().ShowNative(hwnd, show, activate);
    if (show) {
        ScheduleWindowInit(hwnd);
        RequestRepaint(hwnd);
    }
}

void SetEnabled(HWND hwnd, bool enabled)
{
    auto rec = Find(hwnd);
    if (!rec) return;
    {
        UiGuard lock(UiMutex());
        rec->enabled = enabled;
        rec->style = enabled ? (rec->style & ~WS_DISABLED) : (rec->style | WS_DISABLED);
    }
    TheBackend().SetNativeEnabled(hwnd, enabled);
}

// No change means no backend call and no message. Minimising sends a size of 0; restoring sends
// the recorded size.
void SetIconic(HWND hwnd, bool iconic)
{
    auto rec = Find(hwnd);
    if (!rec) return;
    RECT rc;
    {
        UiGuard lock(UiMutex());
        if (rec->iconic == iconic) return;
        rec->iconic = iconic;
        rec->style = iconic ? (rec->style | WS_MINIMIZE) : (rec->style & ~WS_MINIMIZE);
        rc = rec->rect;
    }
    TheBackend().SetNativeIconic(hwnd, iconic);
    constexpr WPARAM kSizeRestored = 0, kSizeMinimized = 1;
    if (iconic)
        Send(hwnd, WM_SIZE, kSizeMinimized, 0);
    else
        Send(hwnd, WM_SIZE, kSizeRestored, MAKELPARAM(Width(rc), Height(rc)));
}

// The destroying flag makes repeated and recursive calls return false. The order is: owned
// windows, WM_DESTROY, the native window, then marking the record and unregistering it. Only after
// that is the handle cleared from wnd and Final called.
bool Destroy(HWND hwnd)
{
    auto rec = Find(hwnd);
    if (!rec) return false;
    {
        UiGuard lock(UiMutex());
        if (rec->destroying) return false;
        rec->destroying = true;
    }
    // Owned windows go first, as their owner's destruction takes them along.
    for (auto& other : All())
        if (other->owner == hwnd) Destroy(other->hwnd);
    Send(hwnd, WM_DESTROY, 0, 0);
    TheBackend().DestroyNative(hwnd);
    CWindowWnd* wnd;
    {
        UiGuard lock(UiMutex());
        wnd = rec->wnd;
        rec->destroyed = true;
    }
    Unregister(hwnd);
    if (wnd) {
        WindowDispatch::ClearHandle(wnd);
        WindowDispatch::Final(wnd, hwnd);
    }
    TheBackend().Wake();
    return true;
}

// Clearing wnd first means Send finds no handler, so this window gets no WM_DESTROY and no Final.
// Owned windows still go through the full Destroy.
void DestroySilently(HWND hwnd)
{
    auto rec = Find(hwnd);
    if (!rec) return;
    {
        UiGuard lock(UiMutex());
        rec->wnd = nullptr;
        if (rec->destroying) return;
        rec->destroying = true;
    }
    for (auto& other : All())
        if (other->owner == hwnd) Destroy(other->hwnd);
    TheBackend().DestroyNative(hwnd);
    {
        UiGuard lock(UiMutex());
        rec->destroyed = true;
    }
    Unregister(hwnd);
    TheBackend().Wake();
}

// For a native window that is already gone: the record is marked and dropped without any message
// or backend call.
void NativeGone(HWND hwnd)
{
    auto rec = Find(hwnd);
    if (!rec) return;
    {
        UiGuard lock(UiMutex());
        rec->destroying = true;
        rec->destroyed = true;
    }
    Unregister(hwnd);
}

void ScheduleWindowInit(HWND hwnd)
{
    // The notify goes out once per manager, only while the window is visible and has a root. It is
    // sent after the lock is released.
    PostTask([hwnd] {
        CPaintManagerUI* m = nullptr;
        CControlUI* root = nullptr;
        {
            UiGuard lock(UiMutex());
            auto rec = Find(hwnd);
            m = ManagerOf(hwnd);
            if (!rec || !rec->visible || !m) return;
            CPaintManagerUI::Impl* impl = m->GetImpl();
            if (impl->initNotified || !impl->root) return;
            impl->initNotified = true;
            root = impl->root;
        }
        m->SendNotify(root, L"windowinit");
    });
}

bool AcceptsInput(HWND hwnd)
{
    auto rec = Find(hwnd);
    UiGuard lock(UiMutex());
    return rec && rec->enabled && rec->visible && !rec->destroying;
}

namespace {

// False when the window went away meanwhile.
bool ActivateByMouse(HWND hwnd, LRESULT hit, UINT msg)
{
    // An active window gets nothing. Otherwise WM_MOUSEACTIVATE is sent and its result ignored,
    // the window becomes active, and WM_ACTIVATE follows with 1 as its wParam.
    if (ActiveWindow() == hwnd) return true;
    constexpr UINT kActivate = 1;
    Dispatch(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(static_cast<int>(hit), msg));
    if (!Find(hwnd)) return false;
    {
        UiGuard lock(UiMutex());
        Sys().active = hwnd;
    }
    Send(hwnd, WM_ACTIVATE, kActivate, 0);
    return Find(hwnd) != nullptr;
}

}  // namespace

void ChildPressed(HWND hwnd)
{
    // A press in a child (the web view) activates the window as a left click in its client area
    // would.
    if (!AcceptsInput(hwnd)) return;
    ActivateByMouse(hwnd, HTCLIENT, WM_LBUTTONDOWN);
}

LRESULT MouseInput(HWND hwnd, UINT msg, POINT client, WPARAM wParam)
{
    if (!AcceptsInput(hwnd)) return 0;
    const LPARAM at = MAKELPARAM(client.x, client.y);
    RECT rc;
    {
        auto rec = Find(hwnd);
        UiGuard lock(UiMutex());
        rc = rec->rect;
    }
    // The wheel gets screen-style coordinates, the window origin plus the client point. A window
    // at left 100, top 50 with client (10,5) gives (110,55).
    if (msg == WM_MOUSEWHEEL) {
        Dispatch(hwnd, msg, wParam, MAKELPARAM(rc.left + client.x, rc.top + client.y));
        return HTCLIENT;
    }
    if (msg != WM_LBUTTONDOWN && msg != WM_LBUTTONDBLCLK) {
        Dispatch(hwnd, msg, wParam, at);
        return HTCLIENT;
    }
    // A left press is hit-tested first; if the handlers destroyed the window, 0 is returned.
    const LRESULT hit = Dispatch(hwnd, WM_NCHITTEST, 0, MAKELPARAM(rc.left + client.x, rc.top + client.y));
    if (!Find(hwnd)) return 0;
    if (!ActivateByMouse(hwnd, hit, msg)) return 0;
    // On the caption the press itself is not dispatched, and HTCAPTION goes back to the caller.
    if (hit == HTCAPTION) return HTCAPTION;
    Dispatch(hwnd, msg, 0, at);
    return hit;
}

}  // namespace DuiLib::win
