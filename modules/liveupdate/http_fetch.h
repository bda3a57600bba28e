// Small HTTP GETs into memory (manifest, signature) and the options every
// transfer of the module shares.
#pragma once

#include "curl_handle.h"
#include "transfer_settings.h"

#include <string>

namespace liveupdate {

// Sets the options common to all transfers: address, http/https only, no
// redirects, connection timeout, low-speed limit, no signals.
bool ApplyTransferOptions(CURL* handle, const std::string& url, const TransferSettings& settings);

// GET url into body. True only for a complete answer with status 200 of at
// most maxBytes bytes; the transfer is cut as soon as the body grows larger.
bool FetchToMemory(const std::string& url, size_t maxBytes, const TransferSettings& settings, std::string& body,
                   std::string& error);

// "curl error N (text)" or "HTTP status N" for the log.
std::string DescribeCurlResult(CURLcode code, const char* errorBuffer);

}  // namespace liveupdate
