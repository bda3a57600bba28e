#include "update_wnd.h"

#include "launcher/launcher.h"

UIUpdateWnd::UIUpdateWnd(LauncherFrameWnd* launcher) : launcherRecord(launcher) {}

UIUpdateWnd::~UIUpdateWnd() = default;

void UIUpdateWnd::Notify(DuiLib::TNotifyUI&) {}

DuiLib::LRESULT UIUpdateWnd::HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam)
{
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void UIUpdateWnd::OnFinalMessage(DuiLib::HWND)
{
    delete this;
}

void UIUpdateWnd::SetProgress(float percentage)
{
    // Text, bar and marker as the progress display shows them.
    if (progressTxt) progressTxt->SetText(std::to_wstring(static_cast<int>(percentage)) + L"%");
    if (progressCtrl) {
        const float value = static_cast<float>(progressCtrl->GetMaxValue()) * percentage / 100.0f;
        progressCtrl->SetValue(static_cast<int>(value));
    }
    PlaceProgressImage(percentage / 100.0f);
}

void UIUpdateWnd::PlaceProgressImage(float fraction)
{
    if (!progressImg || !progressCtrl) return;
    const DuiLib::SIZE markerXY = progressImg->GetFixedXY();
    const DuiLib::SIZE barXY = progressCtrl->GetFixedXY();
    DuiLib::RECT rc;
    rc.top = markerXY.cy;
    rc.left = static_cast<DuiLib::LONG>(static_cast<float>(barXY.cx) +
                                        static_cast<float>(progressCtrl->GetFixedWidth()) * fraction - 5.0f);
    rc.right = rc.left + progressImg->GetFixedWidth();
    rc.bottom = rc.top + progressImg->GetFixedHeight();
    progressImg->SetPos(rc);
}

bool UIUpdateWnd::ReloadServers()
{
    return false;
}
