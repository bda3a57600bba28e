/*
 * Shows the launcher's hand-over in a borderless skinned window and ends the message loop when the
 * window is closed. On creation it attaches the skin, registers itself as the notifier and fills
 * the text controls, in that order. Hit testing makes the caption band, except its buttons, drag
 * the window. Messages it does not handle go to the paint manager first, then to CWindowWnd.
 */
#include "client_window.h"


namespace gameclient {

using namespace DuiLib;

void ClientWindow::ShowHandOver()
{
    // Pairs each skin control name with the member field it shows; the pointers stay valid because
    // handOver_ lives as long as the window.
    const std::pair<const wchar_t*, const std::wstring*> texts[] = {
        {L"ArgsTxt", &handOver_.arguments},
        {L"ServerAddrTxt", &handOver_.serverAddr},
        {L"ServerPortTxt", &handOver_.serverPort},
        {L"ServerSidTxt", &handOver_.serverSid},
    };
    // A control missing from the skin is skipped, and an empty value is shown as a dash so the
    // line never looks blank.
    for (const auto& [name, text] : texts)
        if (CControlUI* control = paintManager.FindControl(name)) control->SetText(text->empty() ? L"—" : *text);
}

LRESULT ClientWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE: {
        // The caption style is removed so the skin draws the whole frame, and the clip styles keep
        // child painting from overlapping.
        DuiLib::SetWindowStyle(m_hWnd, (DuiLib::GetWindowStyle(m_hWnd) & ~WS_CAPTION) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        paintManager.Init(m_hWnd);
        CDialogBuilder builder;
        // hasSkin_ stays false when gameClient.xml cannot be built or attached; main deletes the
        // window in that case.
        hasSkin_ = paintManager.AttachDialog(builder.Create(L"gameClient.xml", nullptr, nullptr, &paintManager));
        paintManager.AddNotifier(this);
        // Runs after AttachDialog, because FindControl can only find controls once the dialog is
        // attached.
        ShowHandOver();
        return 0;
    }
    case WM_SIZE: {
        const SIZE corner = paintManager.GetRoundCorner();
        RECT rc;
        // The region is one pixel larger each way, e.g. a 300×200 window gets a 301×201 region.
        // Minimised windows are skipped, and break passes the message on to the base class.
        if (DuiLib::GetWindowRect(m_hWnd, &rc) && !DuiLib::IsIconic(m_hWnd))
            SetWindowRoundRegion(m_hWnd, rc.right - rc.left + 1, rc.bottom - rc.top + 1, corner);
        break;
    }
    case WM_NCHITTEST: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // lParam holds screen coordinates, but the caption rect and FindControl use client
        // coordinates.
        DuiLib::ScreenToClient(m_hWnd, &pt);
        const RECT caption = paintManager.GetCaptionRect();
        CControlUI* control = pt.y < caption.bottom ? paintManager.FindControl(pt) : nullptr;
        // Only points above the caption bottom that hit a control other than a button become
        // HTCAPTION. Buttons and empty spots stay HTCLIENT, so buttons remain clickable.
        return control && control->GetClass() != L"ButtonUI" ? HTCAPTION : HTCLIENT;
    }
    case WM_SYSCOMMAND:
        // Close posts quit instead of destroying the window; main deletes the window after
        // MessageLoop returns.
        if (wParam == SC_CLOSE) {
            DuiLib::PostQuitMessage(0);
            return 0;
        }
        break;
    case WM_DESTROY:
        DuiLib::PostQuitMessage(0);
        break;
    default: {
        LRESULT lRes = 0;
        // The paint manager gets the first chance at every other message; a message it handles
        // does not reach CWindowWnd.
        if (paintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        break;
    }
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void ClientWindow::Notify(TNotifyUI& msg)
{
    // Only a click whose sender is named CloseBtn ends the loop; all other notifications are
    // ignored.
    if (msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"CloseBtn") DuiLib::PostQuitMessage(0);
}

}  // namespace gameclient
