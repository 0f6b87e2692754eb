// One-time process-wide initialisation of libcurl.
#include "delivery/curl_global.h"

#include <curl/curl.h>

#include <mutex>

namespace tarvelo::delivery {

void EnsureCurlInitialised() {
    static std::once_flag once;
    // curl_global_init is not thread-safe in this libcurl version, so it must not race with
    // itself or with the implicit call inside curl_easy_init.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace tarvelo::delivery
