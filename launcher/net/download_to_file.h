// One HTTP GET into one local file with libcurl. Success means exactly: the
// file was opened, the transfer completed, the status was 200 and every
// byte reached the file. The connection phase has a time limit, and a
// connected server that stalls is given up (StallLimit); a slow one that
// keeps sending may take any time. Redirects are not followed; the file
// keeps whatever arrived, also on failure.
//
// The address comes from a settings file and the answer from a server, so
// only http and https are spoken (an address naming another scheme is
// refused before the file is touched) and a body longer than maxBytes ends
// the transfer: a broken or hostile host cannot fill the disk.
#pragma once

#include "launcher/config/build_settings.h"

#include <curl/curl.h>

#include <cstdint>
#include <string>

// libcurl's progress-function shape: user pointer, download total,
// downloaded now, upload total, uploaded now; non-zero aborts.
using DownloadProgressFunction = int (*)(void*, double, double, double, double);

// A transfer that moves fewer than bytesPerSecond for `seconds` on end is
// dropped, so that a server that stops sending cannot hold the caller's
// thread for the whole session. The defaults are those of the live-update
// module's transfers ("liveupdate.ini").
struct StallLimit {
    long bytesPerSecond = 1024;
    long seconds = 30;
};

// handle: an easy handle the caller owns and reuses for a series of calls;
// every option is set again here. connectTimeout in seconds.
bool DownloadToFile(CURL* handle, std::int32_t connectTimeout, const std::wstring& url,
                    const std::wstring& destinationPath, DownloadProgressFunction progressCallback,
                    std::uint64_t maxBytes = buildsettings::kDownloadMaxBytes, StallLimit stall = {});

// Whether url may be fetched: its scheme (letters, digits, "+-." before
// ":/") is http or https, or it names none (libcurl then guesses one, and
// the transfer allows only these two).
bool IsHttpAddress(const std::wstring& url);
