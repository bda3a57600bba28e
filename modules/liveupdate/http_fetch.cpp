/*
 * Runs libcurl transfers with options that every transfer shares, streaming answer bodies through
 * WriteToSink into a caller's BodySink. SinkState is the callback's user data. It carries the size
 * cap and the flags that tell FetchToSink why the callback stopped a transfer, since libcurl
 * itself reports only a write error. FetchToMemory is FetchToSink with a sink that appends to a
 * string and discards it on failure.
 */
#include "http_fetch.h"

namespace liveupdate {
namespace {

// Lives on FetchToSink's stack for one transfer. received counts body bytes handed on; the three
// flags record why the callback returned 0.
struct SinkState {
    CURL* handle;
    const BodySink* sink;
    std::uint64_t maxBytes;
    std::uint64_t received = 0;
    bool tooLarge = false;
    bool badStatus = false;
    bool refused = false;
};

size_t WriteToSink(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<SinkState*>(user);
    // Returning anything other than size * count, here 0, makes libcurl abort the transfer with a
    // write error.
    size_t n = size * count;
    // The body of an answer other than 200 is never read.
    long status = 0;
    // The status line has arrived before any body piece, so every piece is checked against it.
    curl_easy_getinfo(state->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        state->badStatus = true;
        return 0;
    }
    // Subtracting avoids overflowing received + n, and received never exceeds maxBytes. Example:
    // with a cap of 100 and 90 received, a 20-byte piece is refused.
    if (n > state->maxBytes - state->received) {
        state->tooLarge = true;
        return 0;
    }
    // Counted before the sink runs, so a refused piece still counts toward the cap.
    state->received += n;
    if (!(*state->sink)(data, n)) {
        state->refused = true;
        return 0;
    }
    return n;
}

// OpenSSL checks the server's certificate on every system; on Windows the
// roots it trusts are the system store's, as the player's machine keeps
// them (there is no CA bundle file there).
bool UseSystemTrustRoots([[maybe_unused]] CURL* handle)
{
#ifdef _WIN32
    // Without this, OpenSSL on Windows would have no roots to check the server's certificate
    // against.
    return curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA)) == CURLE_OK;
#else
    return true;
#endif
}

}  // namespace

bool ApplyTransferOptions(CURL* handle, const std::string& url, const TransferSettings& settings)
{
    // The && chain stops at the first option libcurl rejects, and the caller then gives up on the
    // transfer.
    return curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, settings.connectTimeout) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, settings.lowSpeedLimit) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, settings.lowSpeedTime) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK && UseSystemTrustRoots(handle);
}

std::string DescribeCurlResult(CURLcode code, const char* errorBuffer)
{
    std::string text = "curl error " + std::to_string(static_cast<int>(code)) + " (";
    // libcurl's detailed message is preferred when it wrote one; otherwise the generic text for
    // the code is used.
    text += (errorBuffer && errorBuffer[0]) ? errorBuffer : curl_easy_strerror(code);
    return text + ")";
}

bool FetchToSink(const std::string& url, std::uint64_t maxBytes, const TransferSettings& settings, const BodySink& sink,
                 long& status, std::string& error)
{
    status = 0;
    CurlHandle handle(curl_easy_init());
    if (!handle || !ApplyTransferOptions(handle.get(), url, settings)) {
        error = "cannot set up a transfer for " + url;
        return false;
    }
    SinkState state{handle.get(), &sink, maxBytes};
    // Zeroed so that DescribeCurlResult can tell whether libcurl wrote a message.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, WriteToSink);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, errorBuffer);
    CURLcode rc = curl_easy_perform(handle.get());
    // Read again after the transfer because the callback may never have run (an empty body, or no
    // answer at all). Without an answer, status stays 0.
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    // The callback's own reasons are checked before rc, because rc is only a write error whenever
    // the callback returned 0.
    if (state.tooLarge) {
        error = url + ": answer larger than " + std::to_string(maxBytes) + " bytes";
    } else if (state.badStatus || (rc == CURLE_OK && status != 200)) {
        // A non-200 answer with an empty body never reaches the callback, so status is also
        // checked when rc is OK.
        error = url + ": HTTP status " + std::to_string(status);
    } else if (state.refused) {
        error = url + ": the answer could not be taken";
    } else if (rc != CURLE_OK) {
        error = url + ": " + DescribeCurlResult(rc, errorBuffer);
    } else {
        return true;
    }
    return false;
}

bool FetchToMemory(const std::string& url, size_t maxBytes, const TransferSettings& settings, std::string& body,
                   long& status, std::string& error)
{
    body.clear();
    const BodySink append = [&body](const char* data, size_t size) {
        body.append(data, size);
        return true;
    };
    if (FetchToSink(url, maxBytes, settings, append, status, error)) return true;
    // The partial body is discarded, so callers never see a truncated answer.
    body.clear();
    return false;
}

bool FetchToMemory(const std::string& url, size_t maxBytes, const TransferSettings& settings, std::string& body,
                   std::string& error)
{
    // The status is kept locally for callers that need only the body.
    long status = 0;
    return FetchToMemory(url, maxBytes, settings, body, status, error);
}

}  // namespace liveupdate
