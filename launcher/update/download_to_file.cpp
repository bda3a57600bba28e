/*
 * Downloads one URL into one file through a libcurl easy handle the caller owns. The address and
 * path are first converted to the locale's narrow encoding. The file is opened, every option is
 * set again, the transfer runs, and a scope guard closes the file before the status is read. The
 * result is true only for a completed transfer with HTTP status 200.
 */
#include "download_to_file.h"

#include "platform/os/text_conv.h"

#include <cstdio>

namespace {

size_t WriteToStream(char* data, size_t size, size_t count, void* stream)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(stream));
}

struct FileCloser {
    FILE* fp;
    ~FileCloser()
    {
        if (fp) std::fclose(fp);
    }
};

}  // namespace

bool DownloadToFile(CURL* handle, std::int32_t connectTimeout, const std::wstring& url,
                    const std::wstring& destinationPath, DownloadProgressFunction progressCallback)
{
    std::string nativeUrl, nativePath;
    if (!os::ToAnsi(url, nativeUrl) || !os::ToAnsi(destinationPath, nativePath)) {
        std::fputs("DownloadToFile: address or path not representable in the locale's encoding\n", stderr);
        return false;
    }
    FILE* fp = std::fopen(nativePath.c_str(), "wb+");
    if (!fp) {
        std::perror(nullptr);
        return false;
    }
    CURLcode rc;
    {
        // The closer's scope ends right after the transfer, so the file is closed on every path
        // before the result is checked.
        FileCloser closer{fp};
        curl_easy_setopt(handle, CURLOPT_URL, nativeUrl.c_str());
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout));
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, fp);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteToStream);
        // Progress reporting is off unless a callback is given, in which case it is turned back
        // on.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
        if (progressCallback) {
            curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
            // The old progress function keeps the double-valued shape callers
            // hand in.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            curl_easy_setopt(handle, CURLOPT_PROGRESSFUNCTION, progressCallback);
#pragma GCC diagnostic pop
        }
        rc = curl_easy_perform(handle);
    }
    if (rc != CURLE_OK) return false;
    long status = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return false;
    return status == 200;
}
