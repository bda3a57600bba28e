// Window-system vocabulary the launcher's windows are written in: handles,
// message numbers, styles and hit-test codes, with the values the launcher's
// message tables use. The UI library's backends give them their meaning.
#pragma once

#include <cstdint>

#ifdef _WIN32

// On Windows the vocabulary is the system's own: the launcher's message
// tables then speak to real windows unchanged.
#include <windows.h>
#include <windowsx.h>
// A macro there; the library's own function of that name reads the style
// of its windows.
#undef GetWindowStyle

namespace DuiLib {
using ::BOOL;
using ::DWORD;
using ::HINSTANCE;
using ::HMENU;
using ::HWND;
using ::LONG;
using ::LPARAM;
using ::LPCTSTR;
using ::LPVOID;
using ::LRESULT;
using ::MINMAXINFO;
using ::POINT;
using ::RECT;
using ::SIZE;
using ::UINT;
using ::UINT_PTR;
using ::WORD;
using ::WPARAM;
}  // namespace DuiLib

#else

namespace DuiLib {

struct WindowHandleTag;
using HWND = WindowHandleTag*;
using HINSTANCE = void*;
using HMENU = void*;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BOOL = int;
using LONG = long;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LPCTSTR = const wchar_t*;
using LPVOID = void*;

struct POINT { LONG x = 0; LONG y = 0; };
struct SIZE { LONG cx = 0; LONG cy = 0; };
struct RECT { LONG left = 0; LONG top = 0; LONG right = 0; LONG bottom = 0; };

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

}  // namespace DuiLib

// The constants and the macro-like helpers are global, as <windows.h> has
// them, so that code names them the same way on both systems.

// Messages
constexpr DuiLib::UINT WM_CREATE = 0x0001;
constexpr DuiLib::UINT WM_DESTROY = 0x0002;
constexpr DuiLib::UINT WM_MOVE = 0x0003;
constexpr DuiLib::UINT WM_SIZE = 0x0005;
constexpr DuiLib::UINT WM_ACTIVATE = 0x0006;
constexpr DuiLib::UINT WM_SETFOCUS = 0x0007;
constexpr DuiLib::UINT WM_KILLFOCUS = 0x0008;
constexpr DuiLib::UINT WM_PAINT = 0x000F;
constexpr DuiLib::UINT WM_CLOSE = 0x0010;
constexpr DuiLib::UINT WM_QUIT = 0x0012;
constexpr DuiLib::UINT WM_SHOWWINDOW = 0x0018;
constexpr DuiLib::UINT WM_MOUSEACTIVATE = 0x0021;
constexpr DuiLib::UINT WM_GETMINMAXINFO = 0x0024;
constexpr DuiLib::UINT WM_NCCREATE = 0x0081;
constexpr DuiLib::UINT WM_NCDESTROY = 0x0082;
constexpr DuiLib::UINT WM_NCCALCSIZE = 0x0083;
constexpr DuiLib::UINT WM_NCHITTEST = 0x0084;
constexpr DuiLib::UINT WM_NCPAINT = 0x0085;
constexpr DuiLib::UINT WM_NCACTIVATE = 0x0086;
constexpr DuiLib::UINT WM_SYSCOMMAND = 0x0112;
constexpr DuiLib::UINT WM_TIMER = 0x0113;
constexpr DuiLib::UINT WM_MOUSEMOVE = 0x0200;
constexpr DuiLib::UINT WM_LBUTTONDOWN = 0x0201;
constexpr DuiLib::UINT WM_LBUTTONUP = 0x0202;
constexpr DuiLib::UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr DuiLib::UINT WM_MOUSEWHEEL = 0x020A;  // wParam high word: delta; lParam: screen point
constexpr DuiLib::UINT WM_MOUSELEAVE = 0x02A3;
constexpr short WHEEL_DELTA = 120;
constexpr DuiLib::UINT WM_USER = 0x0400;

// System commands
constexpr DuiLib::WPARAM SC_SIZE = 0xF000;
constexpr DuiLib::WPARAM SC_MOVE = 0xF010;
constexpr DuiLib::WPARAM SC_MINIMIZE = 0xF020;
constexpr DuiLib::WPARAM SC_MAXIMIZE = 0xF030;
constexpr DuiLib::WPARAM SC_CLOSE = 0xF060;
constexpr DuiLib::WPARAM SC_RESTORE = 0xF120;

// Hit-test results
constexpr DuiLib::LRESULT HTCLIENT = 1;
constexpr DuiLib::LRESULT HTCAPTION = 2;

// Window styles
constexpr DuiLib::DWORD WS_OVERLAPPED = 0x00000000;
constexpr DuiLib::DWORD WS_POPUP = 0x80000000;
constexpr DuiLib::DWORD WS_CHILD = 0x40000000;
constexpr DuiLib::DWORD WS_MINIMIZE = 0x20000000;
constexpr DuiLib::DWORD WS_VISIBLE = 0x10000000;
constexpr DuiLib::DWORD WS_DISABLED = 0x08000000;
constexpr DuiLib::DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DuiLib::DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DuiLib::DWORD WS_MAXIMIZE = 0x01000000;
constexpr DuiLib::DWORD WS_CAPTION = 0x00C00000;
constexpr DuiLib::DWORD WS_BORDER = 0x00800000;
constexpr DuiLib::DWORD WS_DLGFRAME = 0x00400000;
constexpr DuiLib::DWORD WS_SYSMENU = 0x00080000;
constexpr DuiLib::DWORD WS_THICKFRAME = 0x00040000;
constexpr DuiLib::DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DuiLib::DWORD WS_MAXIMIZEBOX = 0x00010000;

// Message boxes
constexpr DuiLib::UINT MB_OK = 0x0;
constexpr DuiLib::UINT MB_OKCANCEL = 0x1;
constexpr DuiLib::UINT MB_YESNO = 0x4;
constexpr DuiLib::UINT MB_ICONERROR = 0x10;
constexpr DuiLib::UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Show commands
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWMAXIMIZED = 3;

inline DuiLib::WORD LOWORD(std::uintptr_t v) { return static_cast<DuiLib::WORD>(v & 0xFFFF); }
inline DuiLib::WORD HIWORD(std::uintptr_t v) { return static_cast<DuiLib::WORD>((v >> 16) & 0xFFFF); }
inline short GET_WHEEL_DELTA_WPARAM(DuiLib::WPARAM w) { return static_cast<short>(HIWORD(w)); }
inline short GET_X_LPARAM(DuiLib::LPARAM lp) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lp))); }
inline short GET_Y_LPARAM(DuiLib::LPARAM lp) { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lp))); }
inline DuiLib::LPARAM MAKELPARAM(int lo, int hi)
{
    return static_cast<DuiLib::LPARAM>((static_cast<std::uint32_t>(hi & 0xFFFF) << 16) | static_cast<std::uint32_t>(lo & 0xFFFF));
}

// SetWindowPos flags and z-order positions
constexpr DuiLib::UINT SWP_NOSIZE = 0x0001;
constexpr DuiLib::UINT SWP_NOMOVE = 0x0002;
constexpr DuiLib::UINT SWP_NOZORDER = 0x0004;
constexpr DuiLib::UINT SWP_NOACTIVATE = 0x0010;
constexpr DuiLib::UINT SWP_FRAMECHANGED = 0x0020;
constexpr DuiLib::UINT SWP_SHOWWINDOW = 0x0040;
constexpr DuiLib::UINT SWP_HIDEWINDOW = 0x0080;
inline const DuiLib::HWND HWND_TOP = nullptr;
inline const DuiLib::HWND HWND_TOPMOST = reinterpret_cast<DuiLib::HWND>(static_cast<std::intptr_t>(-1));

#endif  // _WIN32
