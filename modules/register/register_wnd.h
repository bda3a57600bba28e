// The account registration window: the operator's registration page in an
// embedded browser, in the launcher's look, closed by its close button.
#pragma once

#include "platform/duilib/UIlib.h"

#include <string>

namespace registration {

class RegisterWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    // page: the address shown, empty when none may be shown; skin: the
    // skin file for the display's layout.
    RegisterWnd(std::wstring page, std::wstring skin) : page_(std::move(page)), skin_(std::move(skin)) {}

    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;

    DuiLib::CPaintManagerUI paintManager;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"UIRegisterFrame"; }
    DuiLib::UINT GetClassStyle() const override { return 8; }

private:
    void ShowPage();

    std::wstring page_;
    std::wstring skin_;
};

// The skin of the registration window for a layout variant (0, 1 or 2).
const wchar_t* RegisterSkinFor(int variant);

}  // namespace registration
