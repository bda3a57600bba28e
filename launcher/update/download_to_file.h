// One HTTP GET into one local file with libcurl. Success means exactly: the
// file was opened, the transfer completed and the status was 200. Only the
// connection phase has a time limit; redirects are not followed; the file
// keeps whatever arrived, also on failure.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>

// libcurl's progress-function shape: user pointer, download total,
// downloaded now, upload total, uploaded now; non-zero aborts.
using DownloadProgressFunction = int (*)(void*, double, double, double, double);

// handle: an easy handle the caller owns and reuses for a series of calls;
// every option is set again here. connectTimeout in seconds.
bool DownloadToFile(CURL* handle, std::int32_t connectTimeout, const std::wstring& url,
                    const std::wstring& destinationPath, DownloadProgressFunction progressCallback);
