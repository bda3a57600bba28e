/*
 * Implements the test API over two stores: the window system's records, read through win:: calls,
 * and HeadlessState, which the backend shares and which each call here reads or writes under its
 * mutex. Input helpers move the simulated cursor and then hand button and wheel messages to
 * win::MouseInput, so the window's own hit test and handlers decide the outcome. Pumping runs
 * posted work on the calling thread after marking it as the UI thread. One-shot settings must come
 * before the action that uses them: SetNextListChoice before the click that opens a combo, and
 * SetMessageBoxAnswer before code shows a box.
 */
#include "headless_state.h"

#include "platform/duilib/control_state.h"
#include "platform/duilib/ui_lock.h"
#include "platform/duilib/window_system.h"

namespace DuiLib::Headless {

std::vector<HWND> Windows()
{
    std::vector<HWND> out;
    for (auto& rec : win::All()) out.push_back(rec->hwnd);
    return out;
}

HWND FindWindowByClass(const std::wstring& className)
{
    for (auto& rec : win::All())
        if (rec->className == className) return rec->hwnd;
    return nullptr;
}

HWND FindWindowByTitle(const std::wstring& title)
{
    UiGuard lock(UiMutex());
    for (auto& rec : win::All())
        if (rec->title == title) return rec->hwnd;
    return nullptr;
}

std::wstring ClassNameOf(HWND hwnd)
{
    auto rec = win::Find(hwnd);
    return rec ? rec->className : std::wstring();
}

HWND OwnerOf(HWND hwnd)
{
    auto rec = win::Find(hwnd);
    return rec ? rec->owner : nullptr;
}

bool IsEnabled(HWND hwnd)
{
    auto rec = win::Find(hwnd);
    UiGuard lock(UiMutex());
    return rec && rec->enabled;
}

CControlUI* FindControl(HWND hwnd, const std::wstring& name)
{
    CPaintManagerUI* m = win::ManagerOf(hwnd);
    return m ? m->FindControl(name.c_str()) : nullptr;
}

namespace {

// The cursor follows the simulated mouse, as handlers of WM_MOUSEACTIVATE
// ask for it.
void MoveCursorTo(HWND hwnd, POINT client)
{
    // Client to screen: adds the window rect's top-left corner, so client (10,20) in a window at
    // (100,50) becomes (110,70). If the rect is unknown, the client point is used as it is.
    POINT screen = client;
    RECT rc;
    if (DuiLib::GetWindowRect(hwnd, &rc)) {
        screen.x += rc.left;
        screen.y += rc.top;
    }
    SetCursorPos(screen);
}

}  // namespace

// A press that hit-tests as HTCAPTION has started a caption drag, so no release follows and the
// click counts as not made.
bool ClickAt(HWND hwnd, POINT client)
{
    if (!win::AcceptsInput(hwnd)) return false;
    MoveCursorTo(hwnd, client);
    if (win::MouseInput(hwnd, WM_LBUTTONDOWN, client) == HTCAPTION) return false;
    win::MouseInput(hwnd, WM_LBUTTONUP, client);
    return true;
}

// A combo item is chosen through SelectComboItem with its index, not by a mouse click. Other
// controls are clicked at their centre: rect {10,20,110,60} gives (60,40).
bool ClickControl(HWND hwnd, const std::wstring& name)
{
    CControlUI* c = FindControl(hwnd, name);
    if (!c || !c->IsVisible()) return false;
    if (auto* combo = dynamic_cast<CComboUI*>(c->GetParent())) {
        if (!win::AcceptsInput(hwnd)) return false;
        for (int i = 0, n = combo->GetCount(); i < n; ++i)
            if (combo->GetItemAt(i) == c) return win::ManagerOf(hwnd)->SelectComboItem(combo, i);
        return false;
    }
    const RECT rc = c->GetPos();
    return ClickAt(hwnd, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
}

// If the press is not on the caption, a release is still sent to balance it. A caption press
// shifts the rect instead: {0,0,200,100} with dx 10 and dy 5 becomes {10,5,210,105}.
bool DragWindow(HWND hwnd, POINT client, int dx, int dy)
{
    MoveCursorTo(hwnd, client);
    if (win::MouseInput(hwnd, WM_LBUTTONDOWN, client) != HTCAPTION) {
        win::MouseInput(hwnd, WM_LBUTTONUP, client);
        return false;
    }
    RECT rc;
    if (!DuiLib::GetWindowRect(hwnd, &rc)) return false;
    win::SetRect(hwnd, RECT{rc.left + dx, rc.top + dy, rc.right + dx, rc.bottom + dy});
    return true;
}

// The delta goes in the high word as -notches times WHEEL_DELTA, so 2 notches send -240 (down),
// and the key state in the low word is 0.
bool Wheel(HWND hwnd, POINT client, int notches)
{
    if (!win::AcceptsInput(hwnd)) return false;
    MoveCursorTo(hwnd, client);
    win::MouseInput(hwnd, WM_MOUSEWHEEL, client, static_cast<WPARAM>(MAKELPARAM(0, -notches * WHEEL_DELTA)));
    return true;
}

void SetNextListChoice(int index, std::function<void()> whileOpen)
{
    std::lock_guard lock(State().mutex);
    State().nextListChoice = index;
    State().whileListOpen = std::move(whileOpen);
}

// A missing control leaves found false and every other field at its default. Fields are copied
// under the UI mutex so that work on other threads is not read half done.
ControlState ReadControl(HWND hwnd, const std::wstring& name)
{
    ControlState out;
    CControlUI* c = FindControl(hwnd, name);
    if (!c) return out;
    UiGuard lock(UiMutex());
    const CControlUI::State& s = ControlAccess::Of(c);
    out.found = true;
    out.className = c->GetClass();
    out.text = c->GetText();
    out.enabled = s.enabled;
    out.visible = s.visible;
    out.selected = s.selected;
    out.value = s.value;
    out.count = c->GetCount();
    out.curSel = s.curSel;
    out.pos = s.rc;
    out.userData = s.userData;
    return out;
}

// Marks the calling thread first, so posted work that checks for the UI thread accepts the test
// thread.
bool PumpOnce()
{
    win::MarkUiThread();
    return win::RunPendingWork();
}

// Counts only rounds that did work: two busy rounds followed by an idle one return 2. A return of
// maxRounds means work may still be pending.
int PumpUntilIdle(int maxRounds)
{
    int rounds = 0;
    while (rounds < maxRounds && PumpOnce()) ++rounds;
    return rounds;
}

// Reads the flag before consuming it, so the request is reported once.
bool TakeQuitRequest()
{
    const bool requested = win::QuitRequested();
    win::ConsumeQuit();
    return requested;
}

std::vector<MessageBoxRecord> MessageBoxes()
{
    std::lock_guard lock(State().mutex);
    return State().messageBoxes;
}

void ClearMessageBoxes()
{
    std::lock_guard lock(State().mutex);
    State().messageBoxes.clear();
}

void SetMessageBoxAnswer(int answer)
{
    std::lock_guard lock(State().mutex);
    State().messageBoxAnswer = answer;
}

void SetWorkArea(RECT workArea)
{
    std::lock_guard lock(State().mutex);
    State().work = workArea;
}

// An unknown window yields a zero shape, as it does for the paint count, last paint and browsers
// below; each of these returns a copy.
WindowShape ShapeOf(HWND hwnd)
{
    std::lock_guard lock(State().mutex);
    auto it = State().windows.find(hwnd);
    return it == State().windows.end() ? WindowShape{} : it->second.shape;
}

void SetCursorPos(POINT screen)
{
    std::lock_guard lock(State().mutex);
    State().cursor = screen;
}

int PaintCount(HWND hwnd)
{
    std::lock_guard lock(State().mutex);
    auto it = State().windows.find(hwnd);
    return it == State().windows.end() ? 0 : it->second.paintCount;
}

PaintList LastPaint(HWND hwnd)
{
    std::lock_guard lock(State().mutex);
    auto it = State().windows.find(hwnd);
    return it == State().windows.end() ? PaintList{} : it->second.lastPaint;
}

std::vector<BrowserRecord> Browsers(HWND hwnd)
{
    std::lock_guard lock(State().mutex);
    auto it = State().windows.find(hwnd);
    return it == State().windows.end() ? std::vector<BrowserRecord>{} : it->second.browsers;
}

void SetBrowserAvailable(bool available)
{
    std::lock_guard lock(State().mutex);
    State().browserAvailable = available;
}

}  // namespace DuiLib::Headless
