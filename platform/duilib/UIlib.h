// The UI library the launcher's windows are written against: windows that
// receive messages through HandleMessage, a paint manager per window, skins
// built from XML inside the resource archive, controls, notifications and
// the markup reader. Everything is wide text.
//
// Threads: any thread may change a control (text, enabled, visible, value,
// position, selection, list items). Control state is guarded inside the
// library; the change is repainted on the UI thread. Only the UI thread
// creates windows, runs the message loop and receives notifications.
#pragma once

#include "wintypes.h"
#include "UIMarkup.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DuiLib {

class CControlUI;
class CComboUI;
class CPaintManagerUI;

// Wide text of the library.
class CStdString : public std::wstring {
public:
    using std::wstring::wstring;
    CStdString() = default;
    CStdString(const std::wstring& s) : std::wstring(s) {}
    CStdString(std::wstring&& s) : std::wstring(std::move(s)) {}
    CStdString(const wchar_t* s) : std::wstring(s ? s : L"") {}

    const wchar_t* GetData() const { return c_str(); }
    int GetLength() const { return static_cast<int>(size()); }
    bool IsEmpty() const { return empty(); }
    void Empty() { clear(); }
    operator const wchar_t*() const { return c_str(); }
};

class CRect : public RECT {
public:
    CRect() = default;
    CRect(const RECT& r) : RECT(r) {}
    CRect(LONG l, LONG t, LONG r, LONG b) { left = l; top = t; right = r; bottom = b; }
    LONG GetWidth() const { return right - left; }
    LONG GetHeight() const { return bottom - top; }
    bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    void Offset(LONG dx, LONG dy) { left += dx; right += dx; top += dy; bottom += dy; }
};

// Notification: "windowinit", "click", "itemclick", "itemselect", ...
struct TNotifyUI {
    CStdString sType;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

class IMessageFilterUI {
public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

// Control events delivered to handlers attached to a control's OnEvent.
enum EventType {
    UIEVENT_MOUSEMOVE = 9,
    UIEVENT_MOUSELEAVE = 10,
    UIEVENT_MOUSEENTER = 11,
    UIEVENT_MOUSEHOVER = 12,
    UIEVENT_BUTTONDOWN = 13,
    UIEVENT_BUTTONUP = 14,
    UIEVENT_DBLCLICK = 16,
};

struct TEventUI {
    int Type = 0;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// A static handler taking the event record (TEventUI*) as untyped pointer.
class CDelegateBase {
public:
    using Fn = bool (*)(void*);
    explicit CDelegateBase(Fn fn) : m_fn(fn) {}
    bool operator()(void* param) const { return m_fn ? m_fn(param) : true; }
    bool Equals(const CDelegateBase& other) const { return m_fn == other.m_fn; }
    Fn GetFn() const { return m_fn; }

private:
    Fn m_fn;
};

inline CDelegateBase MakeDelegate(bool (*fn)(void*)) { return CDelegateBase(fn); }

class CEventSource {
public:
    CEventSource& operator+=(const CDelegateBase& d);
    CEventSource& operator-=(const CDelegateBase& d);
    // Calls every handler in order; false when one of them returned false.
    bool operator()(void* param) const;
    explicit operator bool() const;

private:
    std::vector<CDelegateBase> m_handlers;
};

// Web browser interface of the embedded browser control.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    unsigned char Data4[8];
};
using IID = GUID;
inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
// D30C1661-CDAF-11D0-8A3E-00C04FC9E26E
inline constexpr IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

class IWebBrowser2 {
public:
    virtual ~IWebBrowser2() = default;
    virtual void put_Silent(bool silent) = 0;
    virtual bool Navigate(const wchar_t* url) = 0;
    virtual void Release() = 0;
};

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    virtual CStdString GetClass() const;  // "ControlUI", "ButtonUI", "OptionUI", "TextUI", ...
    CStdString GetName() const;
    void SetName(const CStdString& name);
    virtual CStdString GetText() const;
    virtual void SetText(const CStdString& text);
    bool IsEnabled() const;
    virtual void SetEnabled(bool enabled = true);
    bool IsVisible() const;
    virtual void SetVisible(bool visible = true);
    void SetUserPtrData(void* data);
    void* GetUserPtrData() const;
    CStdString GetToolTip() const;

    // Layout: fixed position and size as the skin gives them; SetPos moves
    // the control to a rectangle in client pixels.
    SIZE GetFixedXY() const;
    int GetFixedWidth() const;
    int GetFixedHeight() const;
    RECT GetPos() const;
    virtual void SetPos(RECT rc);

    // Skin attributes (name, value) as the builder reads them. False when
    // the value lies beyond the skin format's limits (the control keeps what
    // it had); names the control does not know are ignored.
    virtual bool SetAttribute(const CStdString& name, const CStdString& value);

    CControlUI* GetParent() const;
    CPaintManagerUI* GetManager() const;
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent);
    // Child controls (containers); plain controls have none.
    virtual int GetCount() const;
    virtual CControlUI* GetItemAt(int index) const;
    virtual bool Add(CControlUI* child);
    virtual void RemoveAll();

    CEventSource OnEvent;

    struct State;

protected:
    friend struct ControlAccess;
    std::unique_ptr<State> m_state;
    // Asks for a repaint of the control's window; any thread.
    void Invalidate();
};

class CContainerUI : public CControlUI {
public:
    CStdString GetClass() const override;
    int GetCount() const override;
    CControlUI* GetItemAt(int index) const override;
    bool Add(CControlUI* child) override;
    // Detaches every item; the items are freed on the UI thread between
    // messages, so a notification still being handled keeps its sender.
    void RemoveAll() override;
    void SetPos(RECT rc) override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
    ~CContainerUI() override;

protected:
    friend struct ControlAccess;
    // Places the items inside the container; called under the library lock.
    virtual void LayoutItems();
    std::vector<CControlUI*> m_items;
};

class CLabelUI : public CControlUI {
public:
    CStdString GetClass() const override;  // "LabelUI"
};

class CTextUI : public CLabelUI {
public:
    CStdString GetClass() const override;  // "TextUI"
};

class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    CStdString GetClass() const override;  // "ButtonUI"
};

class COptionUI : public CButtonUI {
public:
    CStdString GetClass() const override;  // "OptionUI"
    bool IsSelected() const;
    // Selecting an option of a group unselects the others of that group.
    void Selected(bool selected);
    CStdString GetGroup() const;
    bool SetAttribute(const CStdString& name, const CStdString& value) override;
};

class CProgressUI : public CLabelUI {
public:
    CStdString GetClass() const override;  // "ProgressUI"
    int GetMinValue() const;
    int GetMaxValue() const;
    int GetValue() const;
    void SetMinValue(int value);
    void SetMaxValue(int value);
    void SetValue(int value);  // kept as given; painting clamps to the range
};

class CListLabelElementUI : public CLabelUI {
public:
    CStdString GetClass() const override;  // "ListLabelElementUI"
};

class CListUI : public CContainerUI {
public:
    CStdString GetClass() const override;  // "ListUI"
    int GetCurSel() const;
    bool SelectItem(int index);
    // Scrolls the rows by dy pixels (down when positive), within the rows.
    void ScrollBy(int dy);

protected:
    void LayoutItems() override;
};

class CComboUI : public CListUI {
public:
    CStdString GetClass() const override;  // "ComboUI"
    // The text of the selected item, or the combo's own text when none is.
    CStdString GetText() const override;

protected:
    void LayoutItems() override;
};

class CActiveXUI : public CControlUI {
public:
    CStdString GetClass() const override;  // "ActiveXUI"
    // The web browser when iid is IID_IWebBrowser2; the caller releases it.
    bool GetControl(const IID& iid, LPVOID* ppRet);
};

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // Process-wide set-up, once at start.
    static void SetInstance(HINSTANCE instance);
    static void SetResourcePath(LPCTSTR path);
    static void SetResourceZip(LPCTSTR zipName);
    static CStdString GetInstancePath();  // program directory, trailing '/'
    static CStdString GetResourcePath();
    static CStdString GetResourceZip();
    // Runs until WM_QUIT is posted (PostQuitMessage or PostMessage(WM_QUIT)).
    static void MessageLoop();
    // Runs the loop until done() answers true or timeoutMs have passed
    // (done is asked at least every few tens of milliseconds); the answer
    // of done() at the end.
    static bool MessageLoopUntil(const std::function<bool()>& done, DWORD timeoutMs);

    void Init(HWND hWnd);
    HWND GetPaintWindow() const;
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const;
    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    bool AddPreMessageFilter(IMessageFilterUI* filter);
    bool RemovePreMessageFilter(IMessageFilterUI* filter);
    CControlUI* FindControl(LPCTSTR name) const;
    CControlUI* FindControl(POINT pt) const;
    RECT& GetCaptionRect();
    SIZE GetRoundCorner() const;
    SIZE GetInitSize() const;
    // True when the paint manager handled the message; lRes is then its result.
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    void SendNotify(CControlUI* control, LPCTSTR type, WPARAM wParam = 0, LPARAM lParam = 0);
    // A pick in a combo's drop-down: selects the item and sends
    // "itemselect" (sender the combo) when the selection changed.
    bool SelectComboItem(CComboUI* combo, int index);

    struct Impl;
    Impl* GetImpl() const { return m_impl.get(); }

private:
    // One handler per mouse message (mouse_input.cpp).
    void OnButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnButtonUp(WPARAM wParam, LPARAM lParam);
    void OnMouseMove(WPARAM wParam, LPARAM lParam);
    void OnMouseWheel(WPARAM wParam, LPARAM lParam);
    void OnMouseLeave(WPARAM wParam, LPARAM lParam);
    void ChooseComboItem(CComboUI* combo);
    std::unique_ptr<Impl> m_impl;
};

class CWindowWnd {
public:
    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const;
    operator HWND() const { return GetHWND(); }

    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle,
                int x = 0, int y = 0, int cx = 0, int cy = 0, HMENU hMenu = nullptr);
    void ShowWindow(bool bShow = true, bool bTakeFocus = true);
    UINT ShowModal();
    void Close(UINT nRet = IDOK);
    void CenterWindow();
    void ResizeClient(int cx = -1, int cy = -1);
    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    virtual LPCTSTR GetWindowClassName() const = 0;
    virtual LPCTSTR GetSuperClassName() const;
    virtual UINT GetClassStyle() const;
    // Default handling of every message; subclasses call it for what they
    // do not handle themselves.
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // After the window is gone; the object may delete itself here.
    virtual void OnFinalMessage(HWND hWnd);

    friend struct WindowDispatch;
    HWND m_hWnd = nullptr;
};

// Builds a control tree from a skin file inside the resource archive.
class CMarkup;
class CDialogBuilder {
public:
    CDialogBuilder();
    ~CDialogBuilder();
    CControlUI* Create(const CStdString& skinFile, LPCTSTR type = nullptr, void* callback = nullptr,
                       CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    CMarkup* GetMarkup();

private:
    std::unique_ptr<CMarkup> m_markup;
};

// Win32-style window functions over the backend's windows.
DWORD GetWindowStyle(HWND hWnd);
void SetWindowStyle(HWND hWnd, DWORD style);
bool GetWindowRect(HWND hWnd, RECT* rc);
bool GetClientRect(HWND hWnd, RECT* rc);
bool SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
bool IsWindow(HWND hWnd);
bool IsWindowVisible(HWND hWnd);
bool IsIconic(HWND hWnd);
bool IsZoomed(HWND hWnd);
bool DestroyWindow(HWND hWnd);
bool ScreenToClient(HWND hWnd, POINT* pt);
bool GetCursorPos(POINT* pt);
CStdString GetWindowText(HWND hWnd);
// Shape the window as a rounded rectangle from (0,0) to (width, height).
void SetWindowRoundRegion(HWND hWnd, int width, int height, SIZE corner);
// Work area of the primary monitor.
RECT GetWorkArea();
void PostQuitMessage(int exitCode);
bool PostMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Modal message box; headless backend records it and answers IDOK.
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
// True on the UI thread (the thread that made the first window or ran the
// loop; before that, every thread).
bool IsUiThread();
// Runs task on the UI thread between messages (any thread may post; it
// never waits). Tasks still queued when the last loop has ended never run.
void PostTask(std::function<void()> task);

}  // namespace DuiLib
