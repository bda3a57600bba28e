// Message handling that the launcher's windows share: building the skin on
// WM_CREATE, the rounded window region, the caption hit test and the
// non-client activation answer.
#pragma once

#include "platform/duilib/UIlib.h"

#include <initializer_list>

namespace launcherui {

// WM_CREATE of a skinned window: no caption style, clipping of siblings and
// children, the paint manager bound to the window, the skin built and
// attached, notifier (and pre-message filter, when given) registered.
// False when the skin could not be built.
bool AttachSkin(DuiLib::HWND hwnd, DuiLib::CPaintManagerUI& manager, const wchar_t* skin, DuiLib::INotifyUI* notifier,
                DuiLib::IMessageFilterUI* filter = nullptr);

// WM_SIZE: the window region as a rounded rectangle of the skin's corner
// size, unless the window is minimised or the skin has square corners.
void ApplyRoundRegion(DuiLib::HWND hwnd, DuiLib::CPaintManagerUI& manager);

// WM_NCHITTEST: HTCAPTION when the point (screen coordinates, as the
// message delivers it) lies in the skin's caption rectangle over a control
// whose class is none of clientClasses; HTCLIENT otherwise.
DuiLib::LRESULT CaptionHitTest(DuiLib::HWND hwnd, DuiLib::CPaintManagerUI& manager, DuiLib::LPARAM lParam,
                               std::initializer_list<const wchar_t*> clientClasses);

// WM_NCACTIVATE when not minimised: true exactly when wParam is 0.
inline DuiLib::LRESULT NcActivateAnswer(DuiLib::WPARAM wParam)
{
    return wParam == 0 ? 1 : 0;
}

// The messages a skinned popup (a panel, the server popup, the settings
// backdrop) handles alike: no non-client area or painting, the rounded
// region on WM_SIZE, the caption hit test in which only buttons keep the
// client area, the activation answer, and everything else through the paint
// manager. True with result when the message is answered; false when the
// default handling follows. The window handles its own messages (creation,
// activation by mouse) first and passes the rest here.
bool SkinnedPopupMessage(DuiLib::HWND hwnd, DuiLib::CPaintManagerUI& manager, DuiLib::UINT uMsg,
                         DuiLib::WPARAM wParam, DuiLib::LPARAM lParam, DuiLib::LRESULT& result);

// WM_GETMINMAXINFO: maximised at (0, 0) with the size of the primary
// monitor's work area.
void FillMaximisedInfo(DuiLib::LPARAM lParam);

// After a system command: when the maximised state changed, "maxbtn" shows
// and "restorebtn" hides after a restore, the opposite after a maximise.
void SwitchMaxRestoreButtons(DuiLib::HWND hwnd, DuiLib::CPaintManagerUI& manager, bool wasZoomed);

}  // namespace launcherui
