// The update panel's progress display: text, bar and the marker riding on
// the front of the bar.
#include "update_wnd.h"

#include <string>

void UIUpdateWnd::SetProgress(float percentage)
{
    if (progressTxt) progressTxt->SetText(std::to_wstring(static_cast<int>(percentage)) + L"%");
    if (progressCtrl) {
        const float value = static_cast<float>(progressCtrl->GetMaxValue()) * percentage / 100.0f;
        progressCtrl->SetValue(static_cast<int>(value));
    }
    PlaceProgressImage(percentage / 100.0f);
}

void UIUpdateWnd::PlaceProgressImage(float fraction)
{
    // The marker's left edge sits 5 pixels before the filled end of the bar.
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
