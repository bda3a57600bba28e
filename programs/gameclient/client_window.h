// The stand-in client's window: what the launcher handed over.
#pragma once

#include "platform/duilib/UIlib.h"

#include <string>

namespace gameclient {

inline constexpr wchar_t kWindowTitle[] = L"游戏客户端";

struct HandOver {
    std::wstring arguments;
    std::wstring serverAddr;
    std::wstring serverPort;
    std::wstring serverSid;
};

// The arguments as given and the "Setup" server keys of "tn.ini" in the
// program directory (empty when missing).
HandOver ReadHandOver(const std::wstring& arguments);

class ClientWindow : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    explicit ClientWindow(HandOver handOver) : handOver_(std::move(handOver)) {}
    bool HasSkin() const { return hasSkin_; }

    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;

    DuiLib::CPaintManagerUI paintManager;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"GameClientFrame"; }

private:
    void ShowHandOver();

    HandOver handOver_;
    bool hasSkin_ = false;
};

}  // namespace gameclient
