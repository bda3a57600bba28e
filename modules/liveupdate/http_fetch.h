// Small HTTP GETs (manifest, signature; the operator's checks of a
// published repository) and the options every transfer of the module
// shares.
#pragma once

#include "curl_handle.h"
#include "transfer_settings.h"

#include <cstdint>
#include <functional>
#include <string>

namespace liveupdate {

// Sets the options common to all transfers: address, http/https only, no
// redirects, connection timeout, low-speed limit, no signals.
bool ApplyTransferOptions(CURL* handle, const std::string& url, const TransferSettings& settings);

// Given each piece of a body as it arrives; false ends the transfer.
using BodySink = std::function<bool(const char* data, size_t size)>;

// GET url, handing the body to sink. True only for a complete answer with
// status 200 of at most maxBytes bytes; the transfer is cut as soon as the
// body grows larger or the sink refuses a piece. status receives the HTTP
// status (0 when there was no answer).
bool FetchToSink(const std::string& url, std::uint64_t maxBytes, const TransferSettings& settings, const BodySink& sink,
                 long& status, std::string& error);

// GET url into body (see FetchToSink).
bool FetchToMemory(const std::string& url, size_t maxBytes, const TransferSettings& settings, std::string& body,
                   std::string& error);
bool FetchToMemory(const std::string& url, size_t maxBytes, const TransferSettings& settings, std::string& body,
                   long& status, std::string& error);

// "curl error N (text)" or "HTTP status N" for the log.
std::string DescribeCurlResult(CURLcode code, const char* errorBuffer);

}  // namespace liveupdate
