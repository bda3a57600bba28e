// Fetching the server list: one pass of up to ten attempts at the list
// address (and at the fallback after each failure), then the download
// replaces "ServerList.xml" in the program directory.
#pragma once

#include <wx/string.h>

#include <atomic>

inline constexpr int kServerListPasses = 10;
// Seconds to establish a connection, per attempt.
inline constexpr int kServerListConnectTimeout = 1;

struct ServerListSources {
    wxString url;
    wxString fallbackUrl;  // empty: none
    // Once set, no further attempt is made and a transfer under way ends.
    const std::atomic<bool>* stop = nullptr;
};

// Downloads into directory + "ServerListTemp.xml" and, when an attempt
// succeeded with more than 3 bytes, puts that file in place of directory +
// "ServerList.xml" in one step. True when the list was replaced; otherwise
// the list stays as it was. The download file never stays behind.
bool DownloadServerList(const wxString& directory, const ServerListSources& sources);

// The same with the launcher record's list addresses, stopping when the
// launcher shuts down.
bool DownloadServerList(const wxString& directory);
