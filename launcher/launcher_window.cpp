// The main window: skin, control binding, messages and notifications.
#include "launcher.h"

#include "runlog.h"

#include "launcher/config/addresses.h"
#include "launcher/config/settings_startup.h"

#include "platform/os/ticks.h"

using namespace DuiLib;

namespace {

LPCTSTR MainSkinFor(int variant)
{
    switch (variant) {
    case 0: return L"launcherSkin.xml";
    case 1: return L"launcherSkin_720.xml";
    default: return L"launcherSkin_600.xml";
    }
}

}  // namespace

void LauncherFrameWnd::Init()
{
    closeBtn = paintManager.FindControl(L"CloseBtn");
    minBtn = paintManager.FindControl(L"MinBtn");
    webBtn = paintManager.FindControl(L"WebBtn");
    registerBtn = paintManager.FindControl(L"RegisterBtn");
    rechargeBtn = paintManager.FindControl(L"RechargeBtn");
    forumBtn = paintManager.FindControl(L"ForumBtn");
    gameSetBtn = paintManager.FindControl(L"GameSetBtn");
    enterGameBtn = paintManager.FindControl(L"EnterGameBtn");
    custServiceBtn = paintManager.FindControl(L"CustServiceBtn");
    SetLogFile();
    instanceDir = wxString(CPaintManagerUI::GetInstancePath().c_str());
    LoadSettingsFiles(*this);
    ApplyDefaultAddresses(*this);
    ReadServiceAddresses(*this);
    ReadWebAddresses(*this);
    if (runLog) RUNLOG_MESSAGE(LOCATED_TEXT("%s(%d): %s", wxS("launcher Init!")));
}

void LauncherFrameWnd::OnPrepare()
{
    prepared = true;
    serverListRequested = true;
    prepareTick = os::GetTickCount();
    if (runLog) RUNLOG_MESSAGE(LOCATED_TEXT("%s(%d): finish  launcher OnPrepare! "));
}

void LauncherFrameWnd::Notify(TNotifyUI& msg)
{
    if (msg.sType == L"windowinit") {
        OnPrepare();
    } else if (msg.sType == L"click") {
        if (msg.pSender == closeBtn) {
            PostQuitMessage(0);
        } else if (msg.pSender == minBtn) {
            SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        }
    }
}

LRESULT LauncherFrameWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE: {
        SetWindowStyle(m_hWnd, (GetWindowStyle(m_hWnd) & 0xFF3FFFFF) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        paintManager.Init(m_hWnd);
        CDialogBuilder builder;
        CControlUI* root = builder.Create(MainSkinFor(layoutVariant), nullptr, nullptr, &paintManager);
        paintManager.AttachDialog(root);
        paintManager.AddNotifier(this);
        Init();
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_SIZE: {
        const SIZE corner = paintManager.GetRoundCorner();
        if (!IsIconic(m_hWnd) && (corner.cx != 0 || corner.cy != 0)) {
            RECT rc;
            GetWindowRect(m_hWnd, &rc);
            SetWindowRoundRegion(m_hWnd, rc.right - rc.left + 1, rc.bottom - rc.top + 1, corner);
        }
        break;
    }
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        const RECT work = GetWorkArea();
        info->ptMaxPosition = {0, 0};
        info->ptMaxSize = {work.right - work.left, work.bottom - work.top};
        break;
    }
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        return 0;
    case WM_NCACTIVATE:
        if (!IsIconic(m_hWnd)) return wParam == 0 ? 1 : 0;
        break;
    case WM_NCHITTEST: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(m_hWnd, &pt);
        RECT client;
        GetClientRect(m_hWnd, &client);
        const RECT& caption = paintManager.GetCaptionRect();
        if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top &&
            pt.y < caption.bottom) {
            CControlUI* control = paintManager.FindControl(pt);
            if (control) {
                const CStdString cls = control->GetClass();
                if (cls != L"ButtonUI" && cls != L"OptionUI" && cls != L"TextUI") return HTCAPTION;
            }
        }
        return HTCLIENT;
    }
    case WM_SYSCOMMAND:
        if (wParam == SC_CLOSE) {
            PostQuitMessage(0);
            return 0;
        }
        if (wParam == 0xF032) return 0;  // maximise from a caption double-click
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    default:
        break;
    }
    LRESULT lRes = 0;
    if (uMsg != WM_DESTROY && uMsg != WM_SIZE && uMsg != WM_GETMINMAXINFO && uMsg != WM_NCACTIVATE &&
        paintManager.MessageHandler(uMsg, wParam, lParam, lRes))
        return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}
