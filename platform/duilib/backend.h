// The boundary between the window model and a toolkit. Exactly one backend
// library (duilib_wx or duilib_headless) is linked into a program and
// defines TheBackend(). The core calls the window operations on the UI
// thread only; Wake is the one call made from any thread.
#pragma once

#include "wintypes.h"

#include <functional>
#include <string>
#include <vector>

namespace DuiLib {

class IWebBrowser2;

struct NativeWindowParams {
    HWND owner = nullptr;
    std::wstring title;
    std::wstring className;
    RECT rect;  // screen coordinates; the client area fills the window
    DWORD style = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Native windows (UI thread). Created hidden.
    virtual bool CreateNative(HWND hwnd, const NativeWindowParams& params) = 0;
    virtual void DestroyNative(HWND hwnd) = 0;
    virtual void SetNativeRect(HWND hwnd, const RECT& rc) = 0;
    virtual void ShowNative(HWND hwnd, bool show, bool activate) = 0;
    virtual void SetNativeShape(HWND hwnd, int width, int height, SIZE corner) = 0;
    virtual void SetNativeEnabled(HWND hwnd, bool enabled) = 0;
    virtual void SetNativeIconic(HWND hwnd, bool iconic) = 0;
    virtual void RaiseNative(HWND hwnd) = 0;
    // Paint the window from its paint manager's tree.
    virtual void Repaint(HWND hwnd) = 0;

    // The loop (UI thread). RunLoop returns once stop() is true; the core
    // calls Wake whenever stop() may have changed or work was posted.
    virtual void RunLoop(const std::function<bool()>& stop) = 0;
    // Any thread: run the core's pending work on the UI thread soon.
    virtual void Wake() = 0;

    // True when MessageBox, CursorPos, WorkArea and CreateWebBrowser may be
    // called from any thread; otherwise workers have them run on the UI thread.
    virtual bool AnyThreadQueries() const { return false; }
    virtual int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) = 0;
    virtual POINT CursorPos() = 0;
    virtual RECT WorkArea() = 0;

    // A drop-down list of texts under rc (client coordinates of hwnd);
    // the chosen index, or -1.
    virtual int ChooseFromList(HWND hwnd, const RECT& rc, const std::vector<std::wstring>& texts, int current) = 0;
    // The browser child for an ActiveX control at rc; null when none can be made.
    virtual IWebBrowser2* CreateWebBrowser(HWND hwnd, const RECT& rc) = 0;
};

Backend& TheBackend();

}  // namespace DuiLib
