// The X window title for tools that find windows by name.
#pragma once

#include <wx/toplevel.h>

namespace DuiLib::wxui {

// GDK leaves WM_NAME unset when the title has characters the C library's
// locale cannot hold (a Chinese title under the C or C.UTF-8 locale, which
// Xlib does not support); name lookups (xdotool, window managers without
// _NET_WM_NAME) read WM_NAME, so it is set here as UTF-8 text. Needs a
// realised window; does nothing off X11.
void PublishTitle(wxTopLevelWindow* window, const wxString& title);

}  // namespace DuiLib::wxui
