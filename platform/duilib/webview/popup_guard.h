// A page's window.open() from a click makes the engine (WebKitGTK 2.50)
// abort the whole process before any handler of the program is asked. A
// content rule list that blocks pop-ups stops such calls inside the page's
// own process, whatever the page does; links that ask for a new window
// (target="_blank") still reach the new-window handling (page_policy.h).
#pragma once

#include <wx/string.h>

class wxWebView;

namespace DuiLib::wxui {

// Puts the rule list on view; it is compiled once per process, on first use,
// by the engine on a thread of its own.
void GuardAgainstPopups(wxWebView* view);

// Loads url in view once the rule list is on it (at once when it is), so
// that no page runs unguarded. When the list cannot be made, no page is
// loaded and an error record says why.
void LoadWhenGuarded(wxWebView* view, const wxString& url);

}  // namespace DuiLib::wxui
