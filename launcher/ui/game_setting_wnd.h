// UIGameSettingWnd: the game settings dialog (full screen and one of four
// resolutions), saved to "resolution.ini" by OK.
#pragma once

#include "platform/duilib/UIlib.h"

#include <wx/string.h>

class UIBackGroundWnd;

class UIGameSettingWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public DuiLib::IMessageFilterUI {
public:
    explicit UIGameSettingWnd(UIBackGroundWnd* owner) : backdrop(owner) {}

    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;
    DuiLib::LRESULT MessageHandler(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                   bool& bHandled) override;

    // The stored resolution value of a resolution option's name, or null.
    static const wchar_t* ResolutionValueOf(const DuiLib::CStdString& optionName);

    DuiLib::CPaintManagerUI paintManager;
    DuiLib::COptionUI* fullScreenOption = nullptr;
    DuiLib::COptionUI* pel800x600 = nullptr;
    DuiLib::COptionUI* pel1024x768 = nullptr;
    DuiLib::COptionUI* pel1280x800 = nullptr;
    DuiLib::COptionUI* pel1280x768 = nullptr;
    UIBackGroundWnd* backdrop;
    wxString pendingResolution;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"UIGameSettingFrame"; }
    DuiLib::UINT GetClassStyle() const override { return 0x80B; }
    void OnFinalMessage(DuiLib::HWND hWnd) override;

private:
    void BindControls();
    // Enables the settings button again and closes dialog and backdrop.
    void CloseWithBackdrop();
};
