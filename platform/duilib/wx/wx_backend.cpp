#include "wx_backend.h"

#include "duiframe.h"
#include "painter.h"
#include "round_region.h"
#include "web_browser_module.h"
#include "window_title.h"

#include "platform/duilib/ui_lock.h"
#include "platform/duilib/window_system.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/utils.h>

#include <cstdio>

#include <gtk/gtk.h>

namespace DuiLib::wxui {

WxBackend& Wx()
{
    // Never destroyed: detached workers may still wake it at exit.
    static auto* backend = new WxBackend;
    return *backend;
}

WxBackend::WxBackend() : m_images(std::make_unique<ImageCache>()), m_fonts(std::make_unique<FontCache>()) {}
WxBackend::~WxBackend() = default;

void WxBackend::AppStarted()
{
    std::lock_guard lock(m_wakeMutex);
    m_appAlive = true;
    m_wakePending = false;
}

void WxBackend::AppEnding()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_appAlive = false;
    }
    // Bitmaps and fonts go before the toolkit does.
    m_images = std::make_unique<ImageCache>();
    m_fonts = std::make_unique<FontCache>();
}

bool WxBackend::EnsureGui()
{
    if (!wxTheApp) {
        // The program did not initialise wx itself: the backend holds the
        // library for the rest of the process.
        static const bool initialised = wxInitialize();
        if (!initialised) std::fprintf(stderr, "duilib: the GUI cannot be initialised (no display?)\n");
    }
    std::lock_guard lock(m_wakeMutex);
    return wxTheApp && m_appAlive;
}

DuiFrame* WxBackend::FrameOf(HWND hwnd) const
{
    auto it = m_frames.find(hwnd);
    return it == m_frames.end() ? nullptr : it->second;
}

void WxBackend::FrameGone(HWND hwnd)
{
    m_frames.erase(hwnd);
    win::NativeGone(hwnd);
}

bool WxBackend::CreateNative(HWND hwnd, const NativeWindowParams& params)
{
    if (!EnsureGui()) return false;
    DuiFrame* owner = FrameOf(params.owner);
    const wxRect rect(params.rect.left, params.rect.top, std::max(1L, params.rect.right - params.rect.left),
                      std::max(1L, params.rect.bottom - params.rect.top));
    auto* frame = new DuiFrame(hwnd, owner, wxString(params.title), rect);
    m_frames[hwnd] = frame;
    return true;
}

void WxBackend::DestroyNative(HWND hwnd)
{
    DuiFrame* frame = FrameOf(hwnd);
    if (!frame) return;
    m_frames.erase(hwnd);
    frame->Detach();
    frame->Hide();
    // Deleted by the toolkit between events: a handler of this frame may
    // still be on the stack.
    frame->Destroy();
}

void WxBackend::SetNativeRect(HWND hwnd, const RECT& rc)
{
    if (DuiFrame* f = FrameOf(hwnd))
        f->SetSize(rc.left, rc.top, std::max(1L, rc.right - rc.left), std::max(1L, rc.bottom - rc.top),
                   wxSIZE_ALLOW_MINUS_ONE);
}

void WxBackend::ShowNative(HWND hwnd, bool show, bool activate)
{
    DuiFrame* f = FrameOf(hwnd);
    if (!f) return;
    if (!show) {
        f->Hide();
        return;
    }
    // GTK shows a window again where it was when hidden, dropping moves and
    // sizes made meanwhile, while wx believes they happened (and skips a
    // change to the same values). The X window is put where the library has
    // it before it maps: mapped at its old place and moved after, it would
    // leave its picture on web views there, which do not repaint what it
    // uncovers. GTK is told too, so that it keeps that place.
    RECT rc{};
    const auto rec = win::Find(hwnd);
    auto* window = GTK_WINDOW(f->GetHandle());
    if (rec) {
        {
            UiGuard lock(UiMutex());
            rc = rec->rect;
        }
        const int width = static_cast<int>(std::max(1L, rc.right - rc.left));
        const int height = static_cast<int>(std::max(1L, rc.bottom - rc.top));
        gtk_window_resize(window, width, height);
        gtk_window_move(window, rc.left, rc.top);
        if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window)))
            gdk_window_move_resize(native, rc.left, rc.top, width, height);
    }
    // The map event of an earlier showing, arriving after the window was
    // hidden again, marks it shown in wx while GTK keeps it hidden; wx would
    // then take the next showing for no change.
    if (f->IsShown() && !gtk_widget_get_visible(GTK_WIDGET(window))) f->wxWindowBase::Show(false);
    if (activate) {
        f->Show();
        f->Raise();
    } else {
        f->ShowWithoutActivating();
    }
    if (rec) gtk_window_move(window, rc.left, rc.top);
    PublishTitle(f, f->GetTitle());
}

void WxBackend::SetNativeShape(HWND hwnd, int width, int height, SIZE corner)
{
    DuiFrame* f = FrameOf(hwnd);
    if (!f || width <= 0 || height <= 0) return;
    f->SetShape(RoundRectRegion(width, height, std::max(corner.cx, corner.cy) / 2.0));
}

void WxBackend::SetNativeEnabled(HWND hwnd, bool enabled)
{
    if (DuiFrame* f = FrameOf(hwnd)) f->Enable(enabled);
}

void WxBackend::SetNativeIconic(HWND hwnd, bool iconic)
{
    if (DuiFrame* f = FrameOf(hwnd)) f->Iconize(iconic);
}

void WxBackend::RaiseNative(HWND hwnd)
{
    if (DuiFrame* f = FrameOf(hwnd)) f->Raise();
}

void WxBackend::Repaint(HWND hwnd)
{
    if (DuiFrame* f = FrameOf(hwnd)) f->Refresh(false);
}

void WxBackend::RunLoop(const std::function<bool()>& stop)
{
    if (!EnsureGui()) return;
    wxGUIEventLoop loop;
    m_loops.push_back(Loop{&loop, stop});
    Wake();
    loop.Run();
    m_loops.pop_back();
    // An outer loop may have to stop too (quit during a modal loop).
    Wake();
}

void WxBackend::Wake()
{
    std::lock_guard lock(m_wakeMutex);
    if (!m_appAlive || !wxTheApp || m_wakePending) return;
    m_wakePending = true;
    wxTheApp->CallAfter([this] { OnWake(); });
}

void WxBackend::OnWake()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_wakePending = false;
    }
    const bool didWork = win::RunPendingWork();
    if (!m_loops.empty() && m_loops.back().stop()) {
        StopLoop(*m_loops.back().loop);
        return;
    }
    if (didWork) Wake();
}

// A quit ends every loop that runs, as on Windows: a loop nested in the one
// to stop that this backend did not start (a message box, or the modal
// window of a module with its own copy of the library) is ended, and the
// loop itself ends once control is back in it. wx allows Exit() only on
// the innermost loop.
void WxBackend::StopLoop(wxGUIEventLoop& loop)
{
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    if (active == &loop) {
        loop.Exit();
        return;
    }
    loop.ScheduleExit();
    if (!m_dialogs.empty()) {
        if (m_dialogs.back()->IsModal()) m_dialogs.back()->EndModal(wxID_CANCEL);
    } else if (active) {
        active->Exit();
    }
}

int WxBackend::MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)
{
    if (!EnsureGui()) {
        std::fprintf(stderr, "%ls: %ls\n", caption.c_str(), text.c_str());
        return IDOK;
    }
    long style = wxCENTRE;
    switch (type & 0xF) {
    case MB_OKCANCEL: style |= wxOK | wxCANCEL; break;
    case MB_YESNO: style |= wxYES_NO; break;
    default: style |= wxOK; break;
    }
    if ((type & 0xF0) == MB_ICONERROR) style |= wxICON_ERROR;
    if ((type & 0xF0) == MB_ICONINFORMATION) style |= wxICON_INFORMATION;
    // The generic dialog is a wx window, so its title can be published for
    // name lookups like every other window's (the native one is not).
    wxGenericMessageDialog dialog(FrameOf(owner), wxString(text), wxString(caption), style);
    dialog.Bind(wxEVT_SHOW, [&dialog](wxShowEvent& event) {
        if (event.IsShown()) PublishTitle(&dialog, dialog.GetTitle());
        event.Skip();
    });
    // A quit while it shows closes it as cancelled (StopLoop).
    m_dialogs.push_back(&dialog);
    const int answer = dialog.ShowModal();
    m_dialogs.pop_back();
    switch (answer) {
    case wxID_CANCEL: return IDCANCEL;
    case wxID_YES: return IDYES;
    case wxID_NO: return IDNO;
    default: return IDOK;
    }
}

POINT WxBackend::CursorPos()
{
    if (!EnsureGui()) return POINT{};
    const wxPoint p = wxGetMousePosition();
    return POINT{p.x, p.y};
}

namespace {
RECT ToRECT(const wxRect& r)
{
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}
}  // namespace

RECT WxBackend::WorkArea()
{
    if (!EnsureGui() || wxDisplay::GetCount() == 0) return RECT{0, 0, 1024, 768};
    return ToRECT(wxDisplay(0u).GetClientArea());
}

int WxBackend::ChooseFromList(HWND hwnd, const RECT& rc, const std::vector<std::wstring>& texts, int current)
{
    DuiFrame* f = FrameOf(hwnd);
    if (!f || texts.empty()) return -1;
    wxMenu menu;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        wxMenuItem* item = menu.AppendCheckItem(static_cast<int>(i) + 1, wxString(texts[i]));
        item->Check(static_cast<int>(i) == current);
    }
    const int id = f->GetPopupMenuSelectionFromUser(menu, wxPoint(rc.left, rc.bottom));
    return id == wxID_NONE ? -1 : id - 1;
}

IWebBrowser2* WxBackend::CreateWebBrowser(HWND hwnd, const RECT& rc)
{
    DuiFrame* f = FrameOf(hwnd);
    if (!f) return nullptr;
    return wxui::CreateWebBrowser(f, wxRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top));
}

}  // namespace DuiLib::wxui
