#pragma once
// libcurl's functions as the HTTP client uses them, from the library opened
// at the first request: libcurl and the libraries it brings (OpenSSL, GnuTLS,
// LDAP, SSH and a dozen more) took about 15 ms of every start before the
// window's first frame, and most runs send nothing for seconds.
#include <curl/curl.h>

#include <string>

namespace brenvo {

struct CurlApi {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL* easy);
    CURLcode (*easy_setopt)(CURL* easy, CURLoption option, ...);
    CURLcode (*easy_getinfo)(CURL* easy, CURLINFO info, ...);
    CURLcode (*easy_pause)(CURL* easy, int bitmask);
    const char* (*easy_strerror)(CURLcode code);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM* multi);
    CURLMcode (*multi_add_handle)(CURLM* multi, CURL* easy);
    CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* easy);
    CURLMcode (*multi_perform)(CURLM* multi, int* running);
    CURLMsg* (*multi_info_read)(CURLM* multi, int* queued);
    CURLMcode (*multi_poll)(CURLM* multi, struct curl_waitfd extra[], unsigned extra_count, int timeout_ms,
                            int* ready);
    const char* (*multi_strerror)(CURLMcode code);
    struct curl_slist* (*slist_append)(struct curl_slist* list, const char* text);
    void (*slist_free_all)(struct curl_slist* list);
};

// The functions, or nullptr with the loader's words in `error` when the
// library or one of them is missing. Opened once, on the first call.
const CurlApi* curl_api(std::string* error);

}  // namespace brenvo
