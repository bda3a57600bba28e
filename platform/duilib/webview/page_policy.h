// Where the pages of a browser may go. Every navigation inside it (links,
// redirects, frames, scripts setting the location) stays on http and https;
// a page asking for a new window (window.open, target="_blank") has its
// address handed to the player's browser when it is an http or https one
// (one a second at most), and refused otherwise; no new window is ever made
// inside the program. Refusals are warning records (the program's
// wxWidgets log, the launcher's run log), the first ten of each browser.
#pragma once

#include <string>

class wxWebView;

namespace DuiLib::wxui {

// True for the addresses a browser may show: http and https, and the empty
// documents the engine makes of its own ("about:blank", "about:srcdoc").
bool MayShowInBrowser(const std::wstring& url);

// Holds view's pages to the rules above, for the view's whole life.
void KeepOnWebPages(wxWebView* view);

}  // namespace DuiLib::wxui
