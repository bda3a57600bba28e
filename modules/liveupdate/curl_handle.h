// An owned libcurl easy handle.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace liveupdate {

// Lets CurlHandle free its handle with curl_easy_cleanup when it is destroyed or reset.
struct CurlEasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlEasyCleanup>;

// Frees every node of the list at once.
struct CurlSlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistFree>;

}  // namespace liveupdate
