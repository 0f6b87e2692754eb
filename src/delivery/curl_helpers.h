// What the libcurl clients share: one-time initialisation, owners of libcurl objects, and the
// test for a failed TLS handshake.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace tarvelo::delivery {

// Calls curl_global_init exactly once, whichever thread gets here first.
void EnsureCurlInitialised();

// Why libcurl cannot be used (it is loaded on first use), or empty when it can.
std::string CurlUnavailableReason();

struct CurlEasyFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlSlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlMimeFree {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyFree>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistFree>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlFree>;
using CurlMime = std::unique_ptr<curl_mime, CurlMimeFree>;

// Appends a line to a libcurl string list; false (the list unchanged) when out of memory.
bool AppendLine(CurlSlist& list, const std::string& line);

// True for the results of a TLS handshake that failed, an untrusted certificate above all:
// the server offered TLS, and the transfer must not go on in plain text.
bool IsTlsFailure(CURLcode rc);

}  // namespace tarvelo::delivery
