#include "http_fetch.h"

namespace liveupdate {
namespace {

struct MemorySink {
    CURL* handle;
    std::string* body;
    size_t maxBytes;
    bool tooLarge = false;
    bool badStatus = false;
};

size_t WriteToMemory(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<MemorySink*>(user);
    size_t n = size * count;
    // The body of an answer other than 200 is never read.
    long status = 0;
    curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        sink->badStatus = true;
        return 0;
    }
    if (sink->body->size() + n > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;
    }
    sink->body->append(data, n);
    return n;
}

}  // namespace

bool ApplyTransferOptions(CURL* handle, const std::string& url, const TransferSettings& settings)
{
    return curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, settings.connectTimeout) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, settings.lowSpeedLimit) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, settings.lowSpeedTime) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
}

std::string DescribeCurlResult(CURLcode code, const char* errorBuffer)
{
    std::string text = "curl error " + std::to_string(static_cast<int>(code)) + " (";
    text += (errorBuffer && errorBuffer[0]) ? errorBuffer : curl_easy_strerror(code);
    return text + ")";
}

bool FetchToMemory(const std::string& url, size_t maxBytes, const TransferSettings& settings, std::string& body,
                   std::string& error)
{
    body.clear();
    CurlHandle handle(curl_easy_init());
    if (!handle || !ApplyTransferOptions(handle.get(), url, settings)) {
        error = "cannot set up a transfer for " + url;
        return false;
    }
    MemorySink sink{handle.get(), &body, maxBytes};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, WriteToMemory);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, errorBuffer);
    CURLcode rc = curl_easy_perform(handle.get());
    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    if (sink.tooLarge) {
        error = url + ": answer larger than " + std::to_string(maxBytes) + " bytes";
    } else if (sink.badStatus || (rc == CURLE_OK && status != 200)) {
        error = url + ": HTTP status " + std::to_string(status);
    } else if (rc != CURLE_OK) {
        error = url + ": " + DescribeCurlResult(rc, errorBuffer);
    } else {
        return true;
    }
    body.clear();
    return false;
}

}  // namespace liveupdate
