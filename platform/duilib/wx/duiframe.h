// A window of the library as a borderless wxFrame: paints the skin and
// turns mouse input into the window's messages; a press that the hit test
// answers with HTCAPTION drags the window.
#pragma once

#include "platform/duilib/wintypes.h"

#include <wx/frame.h>

namespace DuiLib::wxui {

class DuiFrame : public wxFrame {
public:
    DuiFrame(HWND hwnd, wxWindow* owner, const wxString& title, const wxRect& rect);
    ~DuiFrame() override;
    HWND Handle() const { return m_hwnd; }
    // The library let go of the window; the frame is only being deleted.
    void Detach() { m_hwnd = nullptr; }
    // Child windows (web browsers) keep the places the skin gives them; a
    // frame would otherwise stretch a sole child over its whole client area.
    bool Layout() override { return false; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDouble(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnChildFocus(wxChildFocusEvent& event);
    void Press(UINT msg, const wxPoint& pt);
    void EndCapture();

    HWND m_hwnd;
    bool m_dragging = false;
    wxPoint m_dragMouse;
    wxPoint m_dragWindow;
};

}  // namespace DuiLib::wxui
