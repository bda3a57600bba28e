// The stand-in client's window: what the launcher handed over.
#pragma once

#include "hand_over.h"

#include "platform/duilib/UIlib.h"

#include <string>

namespace gameclient {

// Window title passed to Create by main.
inline constexpr wchar_t kWindowTitle[] = L"游戏客户端";

class ClientWindow : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    // Takes the hand-over by value and moves it in; it is read only by ShowHandOver.
    explicit ClientWindow(HandOver handOver) : handOver_(std::move(handOver)) {}
    // Valid only after Create has run WM_CREATE; false means the skin did not load.
    bool HasSkin() const { return hasSkin_; }

    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;

    DuiLib::CPaintManagerUI paintManager;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"GameClientFrame"; }

private:
    void ShowHandOver();

    HandOver handOver_;
    // Set once in WM_CREATE from AttachDialog's result.
    bool hasSkin_ = false;
};

}  // namespace gameclient
