/*
 * Keeps per-window state in Impl (root tree, hot and pushed controls, notifiers, filters) and
 * process-wide resource settings in one global. Shared fields are read and written under the
 * library lock. Calls into controls, notifiers and the window system mostly run after the lock is
 * released. Hit testing walks the tree front to back. AttachDialog swaps the root, lays it out,
 * applies the skin's initial size and schedules window init. Message loops run on the backend, and
 * a ticker thread wakes a timed loop.
 */
#include "backend.h"
#include "control_state.h"
#include "paint_manager_impl.h"
#include "rect_ops.h"
#include "ui_lock.h"
#include "window_system.h"

#include "platform/os/program_dir.h"
#include "platform/os/ticks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace DuiLib {
namespace {

struct Globals {
    HINSTANCE instance = nullptr;
    std::wstring resourcePath;
    std::wstring resourceZip;
};

Globals& G()
{
    // Never deleted, so the object stays valid for any caller, including during static
    // destruction.
    static auto* g = new Globals;
    return *g;
}

// Right and bottom edges are excluded: with rc {0,0,10,10}, x = 10 misses.
bool Inside(const RECT& rc, POINT pt)
{
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

// The topmost visible control under pt; children lie inside their parent.
CControlUI* HitTest(CControlUI* c, POINT pt, const RECT& clip)
{
    // The clip narrows at each level, so any part of a child outside its parent cannot be hit.
    const CControlUI::State& s = ControlAccess::Of(c);
    if (!s.visible) return nullptr;
    const RECT r = Intersect(s.rc, clip);
    if (!Inside(r, pt)) return nullptr;
    // A combo answers for itself, so its items never become hit targets.
    if (dynamic_cast<CComboUI*>(c)) return c;
    // Children are tried last to first because later children are painted over earlier ones. If no
    // child is hit, c itself is the result.
    if (const auto* items = ControlAccess::Items(c))
        for (auto it = items->rbegin(); it != items->rend(); ++it)
            if (CControlUI* hit = HitTest(*it, pt, r)) return hit;
    return c;
}

}  // namespace

// Clears hot and pushed when they lie in the subtree, so the mouse handlers raise no events on
// controls that have left the tree. Returning true keeps the walk going.
void CPaintManagerUI::Impl::Forget(CControlUI* subtree)
{
    WalkTree(subtree, [this](CControlUI* c) {
        if (hot == c) hot = nullptr;
        if (pushed == c) pushed = nullptr;
        return true;
    });
}

void CPaintManagerUI::Impl::LayoutRoot(SIZE client)
{
    if (root) root->SetPos(RECT{0, 0, client.cx, client.cy});
}

CPaintManagerUI::CPaintManagerUI() : m_impl(std::make_unique<Impl>()) {}

CPaintManagerUI::~CPaintManagerUI()
{
    // Unbinding comes first, so no further messages reach this manager while its tree is being
    // deleted. The root is taken under the lock but deleted outside it.
    win::UnbindManager(this);
    CControlUI* root;
    {
        UiGuard lock(UiMutex());
        root = m_impl->root;
        m_impl->root = nullptr;
        m_impl->hot = m_impl->pushed = nullptr;
    }
    delete root;
}

void CPaintManagerUI::SetInstance(HINSTANCE instance)
{
    // The thread calling SetInstance is marked as the UI thread.
    win::MarkUiThread();
    UiGuard lock(UiMutex());
    G().instance = instance;
}

void CPaintManagerUI::SetResourcePath(LPCTSTR path)
{
    UiGuard lock(UiMutex());
    G().resourcePath = path ? path : L"";
    // Adds a trailing '/' so ReadResource can simply append names, for example "skins" becomes
    // "skins/". An empty path stays empty.
    if (!G().resourcePath.empty() && G().resourcePath.back() != L'/') G().resourcePath += L'/';
}

void CPaintManagerUI::SetResourceZip(LPCTSTR zipName)
{
    UiGuard lock(UiMutex());
    G().resourceZip = zipName ? zipName : L"";
}

CStdString CPaintManagerUI::GetInstancePath()
{
    return os::ProgramDirectory();
}

CStdString CPaintManagerUI::GetResourcePath()
{
    UiGuard lock(UiMutex());
    return G().resourcePath;
}

CStdString CPaintManagerUI::GetResourceZip()
{
    UiGuard lock(UiMutex());
    return G().resourceZip;
}

void CPaintManagerUI::MessageLoop()
{
    win::MarkUiThread();
    TheBackend().RunLoop([] { return win::QuitRequested(); });
    win::ConsumeQuit();
}

bool CPaintManagerUI::MessageLoopUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    win::MarkUiThread();
    // Ticks are unsigned, so the subtraction survives wrap-around. For example, a start of
    // 0xFFFFFFF0 and a current tick of 0x10 give 0x20 = 32 ms.
    const DWORD start = os::GetTickCount();
    // A loop asks its condition when it is woken; nothing else may wake it
    // while it waits, so a ticker does.
    std::atomic<bool> finished{false};
    // Waking the loop every 20 ms means the condition and the timeout are checked at least that
    // often.
    std::thread ticker([&finished] {
        while (!finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            TheBackend().Wake();
        }
    });
    TheBackend().RunLoop([&] { return done() || os::GetTickCount() - start >= timeoutMs; });
    // The ticker holds finished by reference, so it must be stopped and joined before this frame
    // ends.
    finished = true;
    ticker.join();
    // Asks done() once more, so false means the timeout ended the loop.
    return done();
}

void CPaintManagerUI::Init(HWND hWnd)
{
    {
        UiGuard lock(UiMutex());
        m_impl->hwnd = hWnd;
    }
    // Binding happens after hwnd is stored and outside the lock.
    win::BindManager(hWnd, this);
}

HWND CPaintManagerUI::GetPaintWindow() const
{
    UiGuard lock(UiMutex());
    return m_impl->hwnd;
}

bool CPaintManagerUI::AttachDialog(CControlUI* root)
{
    CControlUI* old;
    HWND hwnd;
    SIZE init;
    {
        // hot and pushed are cleared because they pointed into the old tree. SetManager runs under
        // the same lock as the swap.
        UiGuard lock(UiMutex());
        old = m_impl->root;
        m_impl->root = root;
        m_impl->hot = m_impl->pushed = nullptr;
        m_impl->initNotified = false;
        if (root) root->SetManager(this, nullptr);
        hwnd = m_impl->hwnd;
        init = m_impl->initSize;
    }
    // The old root is deleted outside the lock, and not at all if the same root is attached again.
    // A null root still deletes the old one and returns false.
    if (old && old != root) delete old;
    if (!root) return false;
    auto rec = win::Find(hwnd);
    // Without a window record the root is laid out to the skin's initial size.
    if (!rec) {
        UiGuard lock(UiMutex());
        m_impl->LayoutRoot(init);
        return true;
    }
    RECT rc;
    bool visible;
    {
        UiGuard lock(UiMutex());
        rc = rec->rect;
        visible = rec->visible;
        // The root takes the window's current size first. A positive initial size from the skin
        // then resizes the window on the UI thread, keeping its top-left corner.
        m_impl->LayoutRoot(SIZE{rc.right - rc.left, rc.bottom - rc.top});
    }
    if (init.cx > 0 && init.cy > 0) {
        rc.right = rc.left + init.cx;
        rc.bottom = rc.top + init.cy;
        win::OnUiThread([hwnd, rc] { win::SetRect(hwnd, rc); });
    }
    win::RequestRepaint(hwnd);
    // Window init is scheduled only for a visible window.
    if (visible) win::ScheduleWindowInit(hwnd);
    return true;
}

CControlUI* CPaintManagerUI::GetRoot() const
{
    UiGuard lock(UiMutex());
    return m_impl->root;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier)
{
    UiGuard lock(UiMutex());
    auto& v = m_impl->notifiers;
    // Null and duplicate entries are refused, so each notifier appears once. The Remove methods
    // return false when the entry is absent.
    if (!notifier || std::find(v.begin(), v.end(), notifier) != v.end()) return false;
    v.push_back(notifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier)
{
    UiGuard lock(UiMutex());
    auto& v = m_impl->notifiers;
    auto it = std::find(v.begin(), v.end(), notifier);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter)
{
    UiGuard lock(UiMutex());
    auto& v = m_impl->preFilters;
    if (!filter || std::find(v.begin(), v.end(), filter) != v.end()) return false;
    v.push_back(filter);
    return true;
}

bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter)
{
    UiGuard lock(UiMutex());
    auto& v = m_impl->preFilters;
    auto it = std::find(v.begin(), v.end(), filter);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR name) const
{
    // A null or empty name finds nothing. The first match in WalkTree order is returned, and
    // returning false stops the walk there.
    if (!name || !*name) return nullptr;
    UiGuard lock(UiMutex());
    CControlUI* found = nullptr;
    WalkTree(m_impl->root, [&](CControlUI* c) {
        if (ControlAccess::Of(c).name == name) {
            found = c;
            return false;
        }
        return true;
    });
    return found;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const
{
    UiGuard lock(UiMutex());
    if (!m_impl->root) return nullptr;
    // The root's own rectangle is the first clip.
    return HitTest(m_impl->root, pt, ControlAccess::Of(m_impl->root).rc);
}

RECT& CPaintManagerUI::GetCaptionRect()
{
    // Returns a reference into Impl without the lock, so writes through it go straight to the
    // manager.
    return m_impl->caption;
}

SIZE CPaintManagerUI::GetRoundCorner() const
{
    UiGuard lock(UiMutex());
    return m_impl->roundCorner;
}

SIZE CPaintManagerUI::GetInitSize() const
{
    UiGuard lock(UiMutex());
    return m_impl->initSize;
}

void CPaintManagerUI::SendNotify(CControlUI* control, LPCTSTR type, WPARAM wParam, LPARAM lParam)
{
    TNotifyUI msg;
    // A null type becomes an empty string.
    msg.sType = type ? type : L"";
    msg.pSender = control;
    msg.dwTimestamp = os::GetTickCount();
    msg.wParam = wParam;
    msg.lParam = lParam;
    std::vector<INotifyUI*> notifiers;
    {
        UiGuard lock(UiMutex());
        // Notifiers are called on a copy taken under the lock. A Notify may therefore add or
        // remove notifiers without altering the loop, and a notifier removed meanwhile still gets
        // this message.
        notifiers = m_impl->notifiers;
    }
    for (INotifyUI* n : notifiers) n->Notify(msg);
}

}  // namespace DuiLib
