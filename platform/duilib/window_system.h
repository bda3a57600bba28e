// The window model the backends share: window records by handle, the UI
// thread's posted work (messages, window operations from workers, repaint
// requests, the quit request) and message dispatch.
#pragma once

#include "UIlib.h"

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace DuiLib {

struct WindowRecord {
    HWND hwnd = nullptr;
    CWindowWnd* wnd = nullptr;  // null once the object let go of the window
    HWND owner = nullptr;
    std::wstring className;
    std::wstring title;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect;         // screen coordinates; the client area is the whole window
    RECT restoreRect;  // before maximising
    bool visible = false;
    bool iconic = false;
    bool zoomed = false;
    bool enabled = true;
    bool destroying = false;
    bool destroyed = false;
    UINT modalResult = IDOK;
};

// Calls the protected window operations on behalf of the library.
struct WindowDispatch {
    static LRESULT Handle(CWindowWnd* wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static void Final(CWindowWnd* wnd, HWND hwnd);
    static std::wstring ClassName(const CWindowWnd* wnd);
    static void ClearHandle(CWindowWnd* wnd);
};

namespace win {

// Records (any thread).
std::shared_ptr<WindowRecord> Find(HWND hwnd);
std::vector<std::shared_ptr<WindowRecord>> All();
HWND Register(const std::shared_ptr<WindowRecord>& rec);
void Unregister(HWND hwnd);
HWND ActiveWindow();

// Paint managers bound to windows.
void BindManager(HWND hwnd, CPaintManagerUI* manager);
void UnbindManager(CPaintManagerUI* manager);
CPaintManagerUI* ManagerOf(HWND hwnd);

// The UI thread is the first thread that made a window or ran the loop.
bool IsUiThread();
void MarkUiThread();

// Work for the UI thread (any thread may post).
void PostTask(std::function<void()> task);
// Runs now on the UI thread, else posted.
void OnUiThread(std::function<void()> task);
// Runs on the UI thread and waits for the result.
template <typename R>
R CallOnUiThread(std::function<R()> fn)
{
    if (IsUiThread()) return fn();
    auto done = std::make_shared<std::promise<R>>();
    std::future<R> result = done->get_future();
    PostTask([fn, done] { done->set_value(fn()); });
    return result.get();
}
// UI thread: runs posted work, repaints what changed and frees removed
// controls. True when anything was done.
bool RunPendingWork();
void RequestRepaint(HWND hwnd);
// Removed controls are freed on the UI thread between messages, so that a
// sender or handler in flight never points at freed memory.
void DeferDelete(CControlUI* control);

// The quit request of PostQuitMessage / WM_QUIT.
void RequestQuit();
bool QuitRequested();
void ConsumeQuit();

// Message delivery (UI thread). Dispatch lets the pre-message filters of
// the window's paint manager see the message first; Send goes straight to
// HandleMessage.
LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Window operations (UI thread).
void SetRect(HWND hwnd, const RECT& rc);
void Show(HWND hwnd, bool show, bool activate);
void SetEnabled(HWND hwnd, bool enabled);
void SetIconic(HWND hwnd, bool iconic);
bool Destroy(HWND hwnd);
// The window object is being deleted with its window still there: the
// window goes without messages and without the final-message hook.
void DestroySilently(HWND hwnd);
// The toolkit destroyed the native window on its own (toolkit shutdown).
void NativeGone(HWND hwnd);
// Sends "windowinit" once the window is shown with a skin attached.
void ScheduleWindowInit(HWND hwnd);
bool AcceptsInput(HWND hwnd);

// Mouse input from a backend, client coordinates. Button presses run the
// hit test first: the result is HTCAPTION when the press starts a drag.
// Wheel messages carry the delta in wParam's high word.
LRESULT MouseInput(HWND hwnd, UINT msg, POINT client, WPARAM wParam = 0);
// A press went to a native child of the window (a web page): the window is
// activated by the mouse as a press on itself would activate it
// (WM_MOUSEACTIVATE, then WM_ACTIVATE), unless it already is the active one.
void ChildPressed(HWND hwnd);

}  // namespace win
}  // namespace DuiLib
