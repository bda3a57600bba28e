// Test access to the headless backend: the windows that exist, input as a
// player would give it (clicks go through the window's own HandleMessage
// and its paint manager), control state, the loop, message boxes and the
// display. All calls belong on the UI thread (the test's main thread).
#pragma once

#include "platform/duilib/UIlib.h"
#include "platform/duilib/paint_list.h"

#include <functional>
#include <string>
#include <vector>

namespace DuiLib::Headless {

std::vector<HWND> Windows();
HWND FindWindowByClass(const std::wstring& className);
HWND FindWindowByTitle(const std::wstring& title);
std::wstring ClassNameOf(HWND hwnd);
HWND OwnerOf(HWND hwnd);
bool IsEnabled(HWND hwnd);

CControlUI* FindControl(HWND hwnd, const std::wstring& name);

// Press and release the left button at the centre of the named control
// (an item of a combo is picked from the combo's drop-down instead).
// False when the control is missing or hidden, the window takes no input,
// or the press started a caption drag.
bool ClickControl(HWND hwnd, const std::wstring& name);
bool ClickAt(HWND hwnd, POINT client);
// Press at a client point, move by (dx, dy), release: moves the window
// when the hit test answered HTCAPTION. True when it moved.
bool DragWindow(HWND hwnd, POINT client, int dx, int dy);
// Turns the mouse wheel at a client point: notches > 0 scroll down.
bool Wheel(HWND hwnd, POINT client, int notches);
// The item the next drop-down (a click on a combo) picks; -1: none.
// whileOpen runs while that drop-down is open (as a worker might).
void SetNextListChoice(int index, std::function<void()> whileOpen = {});

struct ControlState {
    bool found = false;
    std::wstring className;
    std::wstring text;
    bool enabled = false;
    bool visible = false;
    bool selected = false;  // options
    int value = 0;          // progress
    int count = 0;          // items of containers
    int curSel = -1;        // lists and combos
    RECT pos;
    void* userData = nullptr;
};
ControlState ReadControl(HWND hwnd, const std::wstring& name);

// Runs posted work and repaints once; true when there was anything to do.
bool PumpOnce();
// Pumps until nothing is left (at most maxRounds rounds); the rounds run.
int PumpUntilIdle(int maxRounds = 1000);

// Whether a quit was asked for (PostQuitMessage, WM_QUIT) since the last
// call; the request is taken away.
bool TakeQuitRequest();

struct MessageBoxRecord {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT type = 0;
};
std::vector<MessageBoxRecord> MessageBoxes();
void ClearMessageBoxes();
// The answer of every later message box (IDOK unless set).
void SetMessageBoxAnswer(int answer);

// The work area of the primary monitor (1024 x 768 at first).
void SetWorkArea(RECT workArea);
void SetCursorPos(POINT screen);

// The last round region set on the window: corner size and the region's
// width and height; all 0 when none was set.
struct WindowShape {
    SIZE corner;
    int width = 0;
    int height = 0;
};
WindowShape ShapeOf(HWND hwnd);

int PaintCount(HWND hwnd);
PaintList LastPaint(HWND hwnd);

struct BrowserRecord {
    RECT rc;
    bool silent = false;
    std::vector<std::wstring> navigations;
    bool released = false;
};
std::vector<BrowserRecord> Browsers(HWND hwnd);
// Makes later CActiveXUI::GetControl calls fail (no browser).
void SetBrowserAvailable(bool available);

}  // namespace DuiLib::Headless
