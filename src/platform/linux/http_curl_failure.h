#pragma once
// What a failed libcurl transfer tells the two readers of a failure: a text
// of our own, in the window's language, for the window; libcurl's English
// words with the host asked, for the log (see HttpRead in platform/http.h).
#include <string>
#include <string_view>

namespace brenvo {

struct CurlFailure {
    std::string text;    // for the window
    std::string detail;  // for the log: "host: libcurl's words"
    bool timed_out = false;
};

// `code` is a CURLcode, passed as an int so that callers need no curl
// header; `words` is libcurl's error buffer for the transfer, and when it is
// empty libcurl's generic text of the code stands in.
CurlFailure curl_failure(int code, std::string_view words, std::string_view host);
// The same for a failure of the multi interface (a CURLMcode).
CurlFailure curl_multi_failure(int code, std::string_view host);
// One of our own texts (a refused redirect, a request we do not send) with
// what the log keeps beside it.
CurlFailure own_failure(std::string text, std::string_view host, std::string_view words = {});

}  // namespace brenvo
