// A skinned test window: builds its skin on WM_CREATE like the launcher's
// windows, records notifications and messages, and a skin directory of
// plain files for it.
#pragma once

#include "platform/duilib/UIlib.h"
#include "platform/duilib/headless/headless_testing.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace duitest {

using namespace DuiLib;

// One recorded notification; sender is kept only as an address for tests to compare, not owned.
struct Notice {
    std::wstring type;
    CControlUI* sender;
    WPARAM wParam;
    bool senderSelected;  // an option's selection while the notification runs
};

// Every message code goes into messages before any handling. WM_CREATE builds the skin,
// WM_NCHITTEST is answered here, and the paint manager gets all other messages, with CWindowWnd as
// the fallback.
class TestWindow : public CWindowWnd, public INotifyUI {
public:
    explicit TestWindow(std::wstring skin, std::wstring className = L"TestFrame")
        : m_skin(std::move(skin)), m_className(std::move(className))
    {
    }
    ~TestWindow() override = default;

    void Notify(TNotifyUI& msg) override
    {
        // dynamic_cast gives null for senders that are not options, so senderSelected is false for
        // them.
        auto* option = dynamic_cast<COptionUI*>(msg.pSender);
        notices.push_back({msg.sType, msg.pSender, msg.wParam, option && option->IsSelected()});
    }

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back(uMsg);
        if (uMsg == WM_CREATE) {
            // The manager is bound to the window handle before the skin is built with it as the
            // manager; attached keeps AttachDialog's result.
            paintManager.Init(m_hWnd);
            CDialogBuilder builder;
            attached = paintManager.AttachDialog(builder.Create(m_skin, nullptr, nullptr, &paintManager));
            // The notifier is registered after attaching, so the skin's notifications reach
            // Notify.
            paintManager.AddNotifier(this);
            return 0;
        }
        // lParam holds screen coordinates. The caption's left and right are insets from the client
        // edges, and its top and bottom are absolute; with caption="0,0,0,40" on a 400-wide
        // client, x 0..399 and y 0..39 count as caption.
        if (uMsg == WM_NCHITTEST) {
            // The launcher's caption test: caption area minus buttons.
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            DuiLib::ScreenToClient(m_hWnd, &pt);
            const RECT& caption = paintManager.GetCaptionRect();
            RECT client;
            DuiLib::GetClientRect(m_hWnd, &client);
            if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top &&
                pt.y < caption.bottom) {
                CControlUI* c = paintManager.FindControl(pt);
                // A non-button, non-option control under the point makes the area draggable; if no
                // control is found, or it is a button or option, the result is HTCLIENT, so
                // buttons in the caption still click.
                if (c && c->GetClass() != L"ButtonUI" && c->GetClass() != L"OptionUI") return HTCAPTION;
            }
            return HTCLIENT;
        }
        LRESULT lRes = 0;
        // A message the paint manager handles returns its result; the rest get default handling.
        if (paintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }

    // Counts the recorded notices whose type equals the given string.
    int Count(const std::wstring& type) const
    {
        int n = 0;
        for (auto& x : notices) n += x.type == type;
        return n;
    }

    CPaintManagerUI paintManager;
    std::vector<Notice> notices;
    std::vector<UINT> messages;
    bool attached = false;
    // Incremented by each OnFinalMessage call.
    int finalMessages = 0;

protected:
    LPCTSTR GetWindowClassName() const override { return m_className.c_str(); }
    void OnFinalMessage(HWND) override { ++finalMessages; }

private:
    std::wstring m_skin;
    std::wstring m_className;
};

// A fresh directory under the system temp dir, removed afterwards.
class TempDir {
public:
    const std::filesystem::path& path() const { return m_dir.path(); }
    // Ends with a slash, so the resource path joins directly with skin file names.
    std::wstring wide() const { return path().wstring() + L"/"; }
    void Write(const std::string& name, const std::string& content) const
    {
        // Parent folders are created so names with subdirectories can be written; binary mode
        // writes the bytes unchanged.
        std::filesystem::create_directories((path() / name).parent_path());
        std::ofstream(path() / name, std::ios::binary) << content;
    }

private:
    testsupport::TempDir m_dir;
};

// Serves skins as plain files from a temp directory for one test.
class PlainSkins {
public:
    // The resource path and zip settings are set through static setters, so the most recently
    // constructed PlainSkins decides where every window's skins load from.
    PlainSkins()
    {
        CPaintManagerUI::SetResourcePath(dir.wide().c_str());
        CPaintManagerUI::SetResourceZip(L"");
    }
    void Add(const std::string& name, const std::string& xml) const { dir.Write(name, xml); }
    TempDir dir;
};

}  // namespace duitest
