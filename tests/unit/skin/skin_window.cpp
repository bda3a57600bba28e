/*
 * Builds a skin into a window of the headless UI backend and reads back its size and controls. The
 * SkinWindow constructor creates the inner Wnd. Wnd's WM_CREATE handler starts the paint manager,
 * attaches the dialog built from the skin file and records whether that worked in built. The
 * constructor then pumps messages until idle, so layout is finished before anything is read. Sizes
 * come from the client rectangle, and control lookups go through the headless helpers by window
 * handle. UseBuiltSkinArchive must run first so that the builder reads from bt.dat.
 */
#include "skin_window.h"

#include <filesystem>

namespace skintest {

using namespace DuiLib;

class SkinWindow::Wnd : public CWindowWnd, public INotifyUI {
public:
    explicit Wnd(std::wstring skin) : skin_(std::move(skin)) {}
    void Notify(TNotifyUI&) override {}
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        // Returning 0 lets window creation go on even when the skin fails to build; Built()
        // reports that failure instead.
        if (uMsg == WM_CREATE) {
            paintManager.Init(m_hWnd);
            CDialogBuilder builder;
            built = paintManager.AttachDialog(builder.Create(skin_, nullptr, nullptr, &paintManager));
            paintManager.AddNotifier(this);
            return 0;
        }
        LRESULT lRes = 0;
        // Messages the paint manager handles are answered with its result; all others go to the
        // default window handling.
        if (paintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }

    CPaintManagerUI paintManager;
    bool built = false;

protected:
    LPCTSTR GetWindowClassName() const override { return L"SkinTestFrame"; }

private:
    std::wstring skin_;
};

void UseBuiltSkinArchive()
{
    CPaintManagerUI::SetResourcePath(std::filesystem::path(LAUNCHER_PROGRAM_DIR).wstring().c_str());
    CPaintManagerUI::SetResourceZip(L"bt.dat");
}

SkinWindow::SkinWindow(const std::wstring& skinFile) : wnd_(std::make_unique<Wnd>(skinFile))
{
    hwnd_ = wnd_->Create(nullptr, L"", WS_VISIBLE, 0, 0, 0, 0, 0);
    // Pumps messages so layout and pending work settle before any size or control is read.
    Headless::PumpUntilIdle();
}

SkinWindow::~SkinWindow()
{
    // The IsWindow check means a window that is already gone is not destroyed again.
    if (hwnd_ && DuiLib::IsWindow(hwnd_)) DuiLib::DestroyWindow(hwnd_);
    Headless::PumpUntilIdle();
}

bool SkinWindow::Built() const
{
    // False both when creation gave no handle and when the dialog did not attach.
    return hwnd_ && wnd_->built;
}

int SkinWindow::Width() const
{
    RECT rc{};
    DuiLib::GetClientRect(hwnd_, &rc);
    return rc.right - rc.left;
}

int SkinWindow::Height() const
{
    RECT rc{};
    DuiLib::GetClientRect(hwnd_, &rc);
    return rc.bottom - rc.top;
}

Headless::ControlState SkinWindow::Control(const std::wstring& name) const
{
    return Headless::ReadControl(hwnd_, name);
}

}  // namespace skintest

namespace skintest {

DuiLib::CControlUI* SkinWindow::FindControl(const std::wstring& name) const
{
    return DuiLib::Headless::FindControl(hwnd_, name);
}

}  // namespace skintest
