// What the libcurl clients share: one-time initialisation, owners of libcurl objects, and the
// test for a failed TLS handshake.
#include "delivery/curl_helpers.h"

#include <mutex>

namespace tarvelo::delivery {

void EnsureCurlInitialised() {
    static std::once_flag once;
    // curl_global_init is not thread-safe in this libcurl version, so it must not race with
    // itself or with the implicit call inside curl_easy_init.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool AppendLine(CurlSlist& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) {
        return false;
    }
    (void)list.release();  // the grown list starts with the same node
    list.reset(grown);
    return true;
}

bool IsTlsFailure(CURLcode rc) {
    switch (rc) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return true;
        default:
            return false;
    }
}

}  // namespace tarvelo::delivery
