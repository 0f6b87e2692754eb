// libcurl, loaded on first use rather than when the program starts. Most starts of
// tarvelo-run never transfer anything (a test, a listing, a run without uploads or mail), and
// libcurl with the thirty-odd libraries it brings in more than triples the time a start takes.
// The program is not linked with libcurl: the functions of its interface that this program
// calls are defined here, and each forwards to the library's own, looked up once.
// Defined here, so libcurl's type-checking macros must not stand in for them.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>
#include <string>

#include "delivery/curl_helpers.h"
#include "platform/shared_library.h"

namespace tarvelo::delivery {

namespace {

// The library's name as the dynamic loader knows it (its ABI has stayed 4 since 2006).
constexpr const char* kLibraryName = "libcurl.so.4";

// The library, opened the first time one of its functions is looked up.
const platform::SharedLibrary& Library() {
    static const platform::SharedLibrary library(
        "libcurl", kLibraryName, "uploads and e-mail need it (Debian package libcurl4)");
    return library;
}

// The library's function `name`, or null when the library or the function is missing.
template <typename Fn>
Fn Find(const char* name) {
    return Library().Find<Fn>(name);
}

#define TARVELO_CURL_FUNCTION(name) static const auto fn = Find<decltype(&::name)>(#name)

}  // namespace

std::string CurlUnavailableReason() {
    return Library().UnavailableReason();
}

}  // namespace tarvelo::delivery

using tarvelo::delivery::Find;

extern "C" {

CURLcode curl_global_init(long flags) {
    TARVELO_CURL_FUNCTION(curl_global_init);
    return fn != nullptr ? fn(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    TARVELO_CURL_FUNCTION(curl_easy_init);
    return fn != nullptr ? fn() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
    TARVELO_CURL_FUNCTION(curl_easy_cleanup);
    if (fn != nullptr && curl != nullptr)
        fn(curl);
}

// The option's number tells the type of its one argument (libcurl's own convention).
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    TARVELO_CURL_FUNCTION(curl_easy_setopt);
    if (fn == nullptr)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode rc;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        rc = fn(curl, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        rc = fn(curl, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        rc = fn(curl, option, va_arg(args, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        rc = fn(curl, option, va_arg(args, curl_off_t));
    } else {
        rc = fn(curl, option, va_arg(args, void*));
    }
    va_end(args);
    return rc;
}

// Every piece of information is returned through one pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    TARVELO_CURL_FUNCTION(curl_easy_getinfo);
    if (fn == nullptr)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return fn(curl, info, out);
}

CURLcode curl_easy_perform(CURL* curl) {
    TARVELO_CURL_FUNCTION(curl_easy_perform);
    return fn != nullptr ? fn(curl) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode code) {
    TARVELO_CURL_FUNCTION(curl_easy_strerror);
    return fn != nullptr ? fn(code) : "libcurl is not available";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    TARVELO_CURL_FUNCTION(curl_slist_append);
    return fn != nullptr ? fn(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    TARVELO_CURL_FUNCTION(curl_slist_free_all);
    if (fn != nullptr)
        fn(list);
}

CURLU* curl_url(void) {
    TARVELO_CURL_FUNCTION(curl_url);
    return fn != nullptr ? fn() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    TARVELO_CURL_FUNCTION(curl_url_cleanup);
    if (fn != nullptr)
        fn(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
    TARVELO_CURL_FUNCTION(curl_url_set);
    return fn != nullptr ? fn(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

curl_mime* curl_mime_init(CURL* curl) {
    TARVELO_CURL_FUNCTION(curl_mime_init);
    return fn != nullptr ? fn(curl) : nullptr;
}

void curl_mime_free(curl_mime* mime) {
    TARVELO_CURL_FUNCTION(curl_mime_free);
    if (fn != nullptr)
        fn(mime);
}

curl_mimepart* curl_mime_addpart(curl_mime* mime) {
    TARVELO_CURL_FUNCTION(curl_mime_addpart);
    return fn != nullptr ? fn(mime) : nullptr;
}

CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t size) {
    TARVELO_CURL_FUNCTION(curl_mime_data);
    return fn != nullptr ? fn(part, data, size) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_filedata(curl_mimepart* part, const char* fileName) {
    TARVELO_CURL_FUNCTION(curl_mime_filedata);
    return fn != nullptr ? fn(part, fileName) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_type(curl_mimepart* part, const char* type) {
    TARVELO_CURL_FUNCTION(curl_mime_type);
    return fn != nullptr ? fn(part, type) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_encoder(curl_mimepart* part, const char* encoding) {
    TARVELO_CURL_FUNCTION(curl_mime_encoder);
    return fn != nullptr ? fn(part, encoding) : CURLE_FAILED_INIT;
}

}  // extern "C"
