#include "download_to_file.h"

#include "platform/os/new_file.h"
#include "platform/os/text_conv.h"

#include <cstdio>

namespace {

// Where the body goes and how much of it may come.
struct Destination {
    FILE* stream;
    std::uint64_t written;
    std::uint64_t maxBytes;
};

size_t WriteToStream(char* data, size_t size, size_t count, void* userData)
{
    auto* destination = static_cast<Destination*>(userData);
    const std::uint64_t bytes = static_cast<std::uint64_t>(size) * count;
    // A short count ends the transfer with a write error.
    if (bytes > destination->maxBytes - destination->written) return 0;
    const size_t stored = std::fwrite(data, size, count, destination->stream);
    destination->written += static_cast<std::uint64_t>(stored) * size;
    return stored;
}

bool IsSchemeCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'+' ||
           c == L'-' || c == L'.';
}

// Whether the first length characters of text are lower, in any case.
bool SameLetters(const std::wstring& text, std::size_t length, const wchar_t* lower)
{
    std::size_t i = 0;
    for (; i < length && lower[i]; ++i) {
        const wchar_t c = text[i] >= L'A' && text[i] <= L'Z' ? text[i] - L'A' + L'a' : text[i];
        if (c != lower[i]) return false;
    }
    return i == length && !lower[i];
}

}  // namespace

bool IsHttpAddress(const std::wstring& url)
{
    const bool letterFirst = !url.empty() && ((url[0] >= L'a' && url[0] <= L'z') || (url[0] >= L'A' && url[0] <= L'Z'));
    std::size_t end = 0;
    if (letterFirst)
        while (end < url.size() && IsSchemeCharacter(url[end])) ++end;
    const bool hasScheme = letterFirst && url.compare(end, 2, L":/") == 0;
    return !hasScheme || SameLetters(url, end, L"http") || SameLetters(url, end, L"https");
}

bool DownloadToFile(CURL* handle, std::int32_t connectTimeout, const std::wstring& url,
                    const std::wstring& destinationPath, DownloadProgressFunction progressCallback,
                    std::uint64_t maxBytes, StallLimit stall)
{
    if (!IsHttpAddress(url)) {
        std::fputs("DownloadToFile: only http and https addresses are fetched\n", stderr);
        return false;
    }
    // The address goes out in the locale's encoding; the file's name is
    // UTF-8 like every other name the launcher opens, whatever the locale.
    std::string nativeUrl;
    if (!os::ToAnsi(url, nativeUrl)) {
        std::fputs("DownloadToFile: address not representable in the locale's encoding\n", stderr);
        return false;
    }
    // A program started meanwhile never holds it.
    FILE* fp = os::CreateStreamFile(os::NativePath(destinationPath), true);
    if (!fp) {
        std::perror(nullptr);
        return false;
    }
    Destination destination{fp, 0, maxBytes};
    curl_easy_setopt(handle, CURLOPT_URL, nativeUrl.c_str());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout));
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &destination);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteToStream);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
    // libcurl's trace would print every request on the standard error stream.
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, stall.bytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stall.seconds);
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // An announced length over the limit fails before any byte is stored.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    if (progressCallback) {
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        // The old progress function keeps the double-valued shape callers
        // hand in.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        curl_easy_setopt(handle, CURLOPT_PROGRESSFUNCTION, progressCallback);
#pragma GCC diagnostic pop
    }
    const CURLcode rc = curl_easy_perform(handle);
    // The last buffered bytes reach the disk only here: a full disk shows
    // as a failed close.
    const bool closed = std::fclose(fp) == 0;
    if (rc != CURLE_OK || !closed) return false;
    long status = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return false;
    return status == 200;
}
