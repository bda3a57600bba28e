// The wxWidgets (GTK) backend: each window is a borderless wxFrame; owned
// windows are frames of their owner's frame.
#pragma once

#include "platform/duilib/backend.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class wxDialog;
class wxFrame;
class wxGUIEventLoop;

namespace DuiLib::wxui {

class DuiFrame;
class FontCache;
class ImageCache;

class WxBackend : public Backend {
public:
    WxBackend();
    ~WxBackend() override;

    bool CreateNative(HWND hwnd, const NativeWindowParams& params) override;
    void DestroyNative(HWND hwnd) override;
    void SetNativeRect(HWND hwnd, const RECT& rc) override;
    void ShowNative(HWND hwnd, bool show, bool activate) override;
    void SetNativeShape(HWND hwnd, int width, int height, SIZE corner) override;
    void SetNativeEnabled(HWND hwnd, bool enabled) override;
    void SetNativeIconic(HWND hwnd, bool iconic) override;
    void RaiseNative(HWND hwnd) override;
    void Repaint(HWND hwnd) override;
    void RunLoop(const std::function<bool()>& stop) override;
    void Wake() override;
    int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) override;
    POINT CursorPos() override;
    RECT WorkArea() override;
    int ChooseFromList(HWND hwnd, const RECT& rc, const std::vector<std::wstring>& texts, int current) override;
    IWebBrowser2* CreateWebBrowser(HWND hwnd, const RECT& rc) override;

    // The application object came up or is going away (wx start-up and
    // clean-up); wakes are dropped while no application exists.
    void AppStarted();
    void AppEnding();
    // A frame deleted by the toolkit itself.
    void FrameGone(HWND hwnd);
    ImageCache& Images() { return *m_images; }
    FontCache& Fonts() { return *m_fonts; }

private:
    bool EnsureGui();
    void OnWake();
    void StopLoop(wxGUIEventLoop& loop);
    DuiFrame* FrameOf(HWND hwnd) const;

    std::mutex m_wakeMutex;
    bool m_appAlive = false;
    bool m_wakePending = false;
    std::map<HWND, DuiFrame*> m_frames;
    struct Loop {
        wxGUIEventLoop* loop;
        std::function<bool()> stop;
    };
    std::vector<Loop> m_loops;
    // Message boxes being shown, innermost last.
    std::vector<wxDialog*> m_dialogs;
    std::unique_ptr<ImageCache> m_images;
    std::unique_ptr<FontCache> m_fonts;
};

WxBackend& Wx();

}  // namespace DuiLib::wxui
