// LauncherFrameWnd: the main window and the one record of launcher state
// every subsystem shares. Worker threads reach it through mainFrame.
#pragma once

#include "launcher/shared/layout.h"
#include "launcher/install/package_walk.h"
#include "launcher/install/space_check.h"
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

class LauncherFrameWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    LauncherFrameWnd();
    ~LauncherFrameWnd() override;

    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;

    // Teardown after the message loop, first: asks the workers to stop
    // (shuttingDown), hides the windows and serves posted work until no
    // worker is left or timeoutMs have passed. True when none is left, so
    // that Shutdown may free what they use.
    bool StopWorkers(unsigned timeoutMs);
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
    // The live-update module's event callback (package ready, download
    // progress, version step, update complete).
    static void liveUpdateProcess(const wchar_t* file, std::int32_t done, std::int32_t total, bool finished,
                                  LiveUpdateHolder* context, bool forLVersion, bool serviceFilesOnly);
    static void LoadServerListFromXml(void* param);
    bool CheckVersion();
    bool FileTranvers(wxString srcDir, wxString rootDir, bool plainIndexCopy);
    static std::uint32_t GetFileSize(const wxString& path);
    bool MergeDataFiles(const wxString& packageIndexPath, const wxString& installedIndexPath);
    // Completes or undoes an installation that a kill or a power loss cut
    // short, before anything reads the installed files; the update thread
    // runs it before the first version check. An installation left
    // incomplete is completed from its kept package when there is one.
    bool RecoverInterruptedInstall();
    // The installation is incomplete and its kept package could not be
    // installed yet (no room, a failure): nothing else may be installed
    // before it, so the update waits for the next start.
    bool WaitsForKeptPackage() const { return waitsForKeptPackage_; }
    // Measures an unpacked package tree and sets the progress counters
    // (totalInstallBytes, installedBytes) for its installation, and keeps
    // what the installation's journal records of the package (the package
    // file, whether it is a full package, the Version it brings) for the
    // FileTranvers of that tree; false when the tree cannot be read.
    bool BeginPackageInstall(const install::PackageToInstall& package);
    // After the version step of installed packages is saved: the
    // installation is kept (its journal, trash and kept package go) and,
    // when it completed one, no longer incomplete.
    bool KeepInstalledPackages();
    // Enables or disables "EnterGameBtn"; never enabled while the
    // installation is incomplete. Any thread.
    void SetEnterGameEnabled(bool enabled);
    // True when the disk has room for an update step (or measured is false:
    // the step itself then tells); else says how much is needed and where,
    // in the run log and on the status line.
    bool HasRoom(bool measured, const install::SpaceNeed& need, const wxString& directory);
    // The Version the update starts from: "0.0" while the installation is
    // incomplete, so that the module brings the full package.
    std::wstring VersionForUpdate() const;
    // The update panel's status line (what the update does, or what went
    // wrong and what the player can do). Any thread.
    void ShowUpdateStatus(const wxString& text);
    void RemoveProtectionService();
    void StartGame();

    // The main window's actions (launcher/ui/main_actions.cpp).
    // An X display's depth cannot be switched by a client: answers true.
    bool ForceTrueColour();
    // The enter-game button: the wait message while an update is due, else
    // the chosen server into the settings record and StartGame.
    void EnterGame();
    // Opens an http or https address in the player's browser; anything else
    // is refused with a warning record.
    void OpenWebPage(const wxString& address);
    // Runs "CreateRegisterWindow" of "Register.dll" (modal); nothing when
    // the module or its export is missing.
    void OpenRegisterWindow();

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

    // Update driver state; the launcher runs one update per process.
    bool versionChecked = false;  // CheckVersion has returned true once
    std::uint32_t checkTick = 0;  // start of the update's retry window
    // A package of this update was not installed: no later package is
    // installed and no later version step saved, so the installation never
    // claims a version it does not have.
    std::atomic<bool> packageFailed{false};
    // The installation is not whole (a package that could neither be
    // completed nor undone exactly, or an installation cut short that the
    // next start completes): the game is not started until an update makes
    // it whole.
    std::atomic<bool> installIncomplete{false};

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"UIMainFrame"; }
    DuiLib::UINT GetClassStyle() const override { return 8; }
    void OnFinalMessage(DuiLib::HWND hWnd) override;

private:
    bool wxInitialised_ = false;
    // Set by BeginPackageInstall for FileTranvers.
    install::PackageToInstall installing_;
    bool waitsForKeptPackage_ = false;
};

// The one launcher record; null before construction and after deletion.
extern std::atomic<LauncherFrameWnd*> mainFrame;
