// A window of the headless UI backend built from a skin of the built
// bt.dat, the way the launcher's windows build theirs.
#pragma once

#include "platform/duilib/UIlib.h"
#include "platform/duilib/headless/headless_testing.h"

#include <memory>
#include <string>

namespace skintest {

class SkinWindow {
public:
    explicit SkinWindow(const std::wstring& skinFile);
    ~SkinWindow();
    SkinWindow(const SkinWindow&) = delete;
    SkinWindow& operator=(const SkinWindow&) = delete;

    bool Built() const;
    int Width() const;
    int Height() const;
    DuiLib::Headless::ControlState Control(const std::wstring& name) const;
    DuiLib::CControlUI* FindControl(const std::wstring& name) const;

private:
    class Wnd;
    std::unique_ptr<Wnd> wnd_;
    DuiLib::HWND hwnd_ = nullptr;
};

// Points the UI library at the built program directory's bt.dat.
void UseBuiltSkinArchive();

// An ASCII name (file or control) for messages.
inline std::string Narrow(const std::wstring& name)
{
    return std::string(name.begin(), name.end());
}

}  // namespace skintest
