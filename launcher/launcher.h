// LauncherFrameWnd: the main window and the one record of launcher state
// every subsystem shares. Worker threads reach it through mainFrame.
#pragma once

#include "platform/duilib/UIlib.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>

class wxLog;
class UIUpdateWnd;
class UIServerListWnd;
class UINewsWnd;
class UINews2Wnd;
class UITopWnd;
struct LiveUpdateHolder;

struct PanelOffset {
    int x = 0;
    int y = 0;
};

// Layout variant of a display size: 0 full, 1 medium, 2 small.
int LayoutVariantFor(int width, int height);
// Panel offsets of a layout variant, in the order news, news2, top, update,
// server list.
struct PanelOffsets {
    PanelOffset news, news2, top, update, serverList;
};
PanelOffsets PanelOffsetsFor(int variant);

class LauncherFrameWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    LauncherFrameWnd();
    ~LauncherFrameWnd() override;

    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;

    // Teardown after the message loop: panels, run log, update panel, wx.
    void Shutdown();

    // False when the toolkit could not be initialised (no display).
    bool ToolkitReady() const { return wxInitialised_; }

    // Opens run.log in the program directory as the process's log target.
    void SetLogFile();

    // Operations of the subsystems (defined in their folders).
    void Init();
    void OnPrepare();
    static void LinkUpdate(void* param);
    static void LoadServerListFromXml(void* param);
    bool CheckVersion();
    bool FileTranvers(wxString srcDir, wxString rootDir, bool plainIndexCopy);
    static std::uint32_t GetFileSize(const wxString& path);
    bool MergeDataFiles(const wxString& packageIndexPath, const wxString& installedIndexPath);
    // Completes or undoes an installation that a kill or a power loss cut
    // short, before anything reads the installed files; the update thread
    // runs it before the first version check.
    bool RecoverInterruptedInstall();
    // Measures an unpacked package tree and sets the progress counters
    // (totalInstallBytes, installedBytes) for its installation; false when
    // the tree cannot be read.
    bool BeginPackageInstall(const wxString& unpackDir);
    void RemoveProtectionService();
    void StartGame();

    // Fields, in the record's order.
    DuiLib::CPaintManagerUI paintManager;
    DuiLib::CStdString serverListFile;
    wxString instanceDir;
    std::atomic<bool> needUpdate{false};
    std::uint32_t totalInstallBytes = 0;
    std::uint32_t installedBytes = 0;
    // Both counters hold bytes divided by 2^installProgressShift, so that a
    // package over 4 GiB fits them (set by BeginPackageInstall).
    unsigned installProgressShift = 0;
    wxLog* runLog = nullptr;
    std::atomic<bool> selfUpdatePending{false};
    wxString selfUpdateProgram;
    wxString selfUpdateParameters;
    std::atomic<bool> prepared{false};
    std::atomic<bool> serverListRequested{false};
    std::atomic<bool> serviceRemoved{false};
    // Set on the UI thread when the message loop has ended: workers stop at
    // their next step instead of starting new work (downloads, installs).
    std::atomic<bool> shuttingDown{false};
    std::uint32_t prepareTick = 0;
    int layoutVariant = 0;
    UIUpdateWnd* updateWnd = nullptr;
    PanelOffset newsOffset, news2Offset, topOffset, updateOffset, serverListOffset;
    DuiLib::CControlUI* gameSetBtn = nullptr;
    UIServerListWnd* serverListWnd = nullptr;
    DuiLib::CControlUI* registerBtn = nullptr;
    DuiLib::CControlUI* enterGameBtn = nullptr;
    wxString top600Url, left600Url, right600Url, topUrl, rightUrl, leftUrl, websiteUrl, registerUrl;
    DuiLib::CControlUI* closeBtn = nullptr;
    DuiLib::CControlUI* minBtn = nullptr;
    DuiLib::CControlUI* webBtn = nullptr;
    DuiLib::CControlUI* rechargeBtn = nullptr;
    DuiLib::CControlUI* forumBtn = nullptr;
    DuiLib::CControlUI* custServiceBtn = nullptr;
    UINewsWnd* newsWnd = nullptr;
    UINews2Wnd* news2Wnd = nullptr;
    UITopWnd* topWnd = nullptr;
    LiveUpdateHolder* liveUpdate = nullptr;
    wxString serverListUrl1, serverListUrl2;
    wxString updateVersionUrl1, updateVersionUrl2;
    wxString cdnUpdateVersionUrl;
    wxString rechargeUrl, bbsUrl, web404Url;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"UIMainFrame"; }
    DuiLib::UINT GetClassStyle() const override { return 8; }
    void OnFinalMessage(DuiLib::HWND hWnd) override;

private:
    bool wxInitialised_ = false;
};

// The one launcher record; null before construction and after deletion.
extern std::atomic<LauncherFrameWnd*> mainFrame;
