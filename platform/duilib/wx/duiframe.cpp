#include "duiframe.h"

#include "painter.h"
#include "wx_backend.h"

#include "platform/duilib/window_system.h"

#include <wx/dcclient.h>
#include <wx/utils.h>

#include <algorithm>

namespace DuiLib::wxui {
namespace {

long FrameStyle(bool owned)
{
    long style = wxBORDER_NONE | wxFRAME_SHAPED | wxCLIP_CHILDREN;
    // Owned windows stay above their owner and out of the task bar.
    if (owned) style |= wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR;
    return style;
}

POINT ToPoint(const wxPoint& p)
{
    return POINT{p.x, p.y};
}

}  // namespace

DuiFrame::DuiFrame(HWND hwnd, wxWindow* owner, const wxString& title, const wxRect& rect)
    : wxFrame(owner, wxID_ANY, title, rect.GetPosition(), rect.GetSize(), FrameStyle(owner != nullptr)), m_hwnd(hwnd)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &DuiFrame::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &DuiFrame::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &DuiFrame::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &DuiFrame::OnLeftDouble, this);
    Bind(wxEVT_MOTION, &DuiFrame::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &DuiFrame::OnLeave, this);
    Bind(wxEVT_MOUSEWHEEL, &DuiFrame::OnWheel, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &DuiFrame::OnCaptureLost, this);
    Bind(wxEVT_CLOSE_WINDOW, &DuiFrame::OnClose, this);
    Bind(wxEVT_ICONIZE, &DuiFrame::OnIconize, this);
    Bind(wxEVT_CHILD_FOCUS, &DuiFrame::OnChildFocus, this);
}

DuiFrame::~DuiFrame()
{
    // Deleted by the toolkit (its clean-up) while the library still knew it.
    if (m_hwnd) Wx().FrameGone(m_hwnd);
}

void DuiFrame::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    CPaintManagerUI* manager = m_hwnd ? win::ManagerOf(m_hwnd) : nullptr;
    const PaintList list = manager ? BuildPaintList(*manager) : PaintList{};
    PaintWindow(dc, GetClientSize(), list, Wx().Images(), Wx().Fonts());
}

void DuiFrame::Press(UINT msg, const wxPoint& pt)
{
    const HWND hwnd = m_hwnd;
    if (!hwnd) return;
    // The frame outlives this call even when the window is destroyed by it:
    // frames are deleted by the toolkit between events.
    const LRESULT hit = win::MouseInput(hwnd, msg, ToPoint(pt));
    if (!m_hwnd || !win::Find(hwnd)) return;
    if (hit == HTCAPTION) {
        // Where the press happened, not where the pointer is now: a press
        // handled late (the UI thread was busy) must not lose the way the
        // pointer has already gone.
        m_dragging = true;
        m_dragMouse = ClientToScreen(pt);
        m_dragWindow = GetPosition();
    }
    if (!HasCapture()) CaptureMouse();
}

void DuiFrame::OnLeftDown(wxMouseEvent& event)
{
    Press(WM_LBUTTONDOWN, event.GetPosition());
}

void DuiFrame::OnLeftDouble(wxMouseEvent& event)
{
    Press(WM_LBUTTONDBLCLK, event.GetPosition());
}

void DuiFrame::OnLeftUp(wxMouseEvent& event)
{
    const bool dragging = m_dragging;
    EndCapture();
    if (!dragging && m_hwnd) win::MouseInput(m_hwnd, WM_LBUTTONUP, ToPoint(event.GetPosition()));
}

void DuiFrame::OnMotion(wxMouseEvent& event)
{
    if (!m_hwnd) return;
    if (m_dragging) {
        const wxPoint to = m_dragWindow + (wxGetMousePosition() - m_dragMouse);
        RECT rc;
        if (DuiLib::GetWindowRect(m_hwnd, &rc)) {
            const LONG w = rc.right - rc.left, h = rc.bottom - rc.top;
            win::SetRect(m_hwnd, RECT{to.x, to.y, to.x + w, to.y + h});
        }
        return;
    }
    win::MouseInput(m_hwnd, WM_MOUSEMOVE, ToPoint(event.GetPosition()));
}

void DuiFrame::OnLeave(wxMouseEvent& event)
{
    if (m_hwnd && !m_dragging) win::MouseInput(m_hwnd, WM_MOUSELEAVE, ToPoint(event.GetPosition()));
}

void DuiFrame::OnWheel(wxMouseEvent& event)
{
    if (!m_hwnd || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
    const int delta = event.GetWheelRotation() * WHEEL_DELTA / std::max(1, event.GetWheelDelta());
    win::MouseInput(m_hwnd, WM_MOUSEWHEEL, ToPoint(event.GetPosition()), static_cast<WPARAM>(MAKELPARAM(0, delta)));
}

void DuiFrame::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_dragging = false;
}

void DuiFrame::EndCapture()
{
    m_dragging = false;
    if (HasCapture()) ReleaseMouse();
}

void DuiFrame::OnClose(wxCloseEvent& event)
{
    // The window manager's close request is the system close command.
    if (!m_hwnd) {
        event.Skip();
        return;
    }
    event.Veto();
    win::Dispatch(m_hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DuiFrame::OnIconize(wxIconizeEvent& event)
{
    if (m_hwnd && DuiLib::IsIconic(m_hwnd) != event.IsIconized()) win::SetIconic(m_hwnd, event.IsIconized());
}

void DuiFrame::OnChildFocus(wxChildFocusEvent& event)
{
    // A press into a web page (the browser module reports it as a child
    // taking the focus) never reaches the frame as a press: it activates
    // the window here, as a press on the frame would.
    event.Skip();
    if (m_hwnd && event.GetWindow() != this) win::ChildPressed(m_hwnd);
}

}  // namespace DuiLib::wxui
