#pragma once
// A blocking HTTP client for worker threads. One client serves one request and
// is dropped afterwards; nothing (connection, cookie, TLS session) is shared
// between clients. TLS peers are always verified. Only http and https are
// spoken; redirects are followed only as platform/http_redirect.h allows.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenvo {

struct HttpClientOptions {
    // Bounds sending the request (connect, TLS, upload, waiting for the status
    // line and headers) and, separately, each read of the body.
    std::chrono::milliseconds timeout{30000};
    // When set, bounds the whole exchange as well: from the start of the send
    // to the last read of the body. A peer that trickles a byte now and then
    // never lets one step time out, so a short reply wants one deadline.
    std::optional<std::chrono::milliseconds> whole_exchange;
    // Hosts a redirect may lead to (see platform/http_redirect.h for the
    // whole rule). Empty: a redirect ends the exchange as a failure.
    std::vector<std::string> redirect_hosts;
};

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// A failure reads twice: `error` is the text a person is shown, in the
// window's language (the system's own text where the system gives one
// localised, a text of ours where the client's words are English), and
// `detail` what the log keeps after it: the host asked and the client's own
// words. `detail` may be empty.
struct HttpRead {
    std::size_t bytes = 0;   // 0 with an empty error: the body has ended
    std::string error;       // the client's description of a failed read
    std::string detail;      // for the log, see above
    bool timed_out = false;  // the read failed because a time-out passed
    bool ok() const { return error.empty(); }
};

class HttpResponse {
public:
    virtual ~HttpResponse() = default;
    virtual int status() const = 0;
    // The length the response states, when it states one.
    virtual std::optional<std::uint64_t> content_length() const = 0;
    // Blocks until at least one byte of the body is there, the body ends or
    // the time-out passes. Never returns more than `capacity` bytes.
    virtual HttpRead read(char* buffer, std::size_t capacity) = 0;
};

struct HttpSendResult {
    std::unique_ptr<HttpResponse> response;  // set on success
    std::string error;                       // the client's description otherwise
    std::string detail;                      // for the log, as with HttpRead
    bool timed_out = false;                  // the send failed because a time-out passed
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Sends the request and waits for the status line and the headers. A URL
    // that does not parse fails here. Call once per client.
    virtual HttpSendResult send(const HttpRequest& request) = 0;
};

struct HttpClientResult {
    std::unique_ptr<HttpClient> client;
    std::string error;
    std::string detail;  // for the log, as with HttpRead
};

class HttpService {
public:
    virtual ~HttpService() = default;
    virtual HttpClientResult create_client(const HttpClientOptions& options) = 0;
};

// The process-wide HTTP service: system_http_service() unless a test installs another.
HttpService& http_service();
HttpService& system_http_service();                       // libcurl on this machine, WinHTTP on Windows
void set_http_service_for_testing(HttpService* service);  // nullptr restores the real one

// Tests trust their own certificate authority through this; an empty path
// returns to the system's trust store. Verification is never turned off.
void set_http_trusted_ca_for_testing(const std::string& pem_file);
// The file set above; empty when the system's trust store is used.
std::string http_trusted_ca_for_testing();

// Tests without a TLS server (the Windows client under Wine) let redirects
// lead from http to http through this; https never leads to http, and the
// host and origin rules still hold.
void set_http_plain_redirects_for_testing(bool allowed);

// Reads the whole body, at most `limit` bytes of it. Fails with the client's
// text of the first failed read, or with kHttpBodyTooLarge (and `too_large`
// set) as soon as the stated length or the data passes the limit; the rest is
// never read.
struct HttpBodyResult {
    std::string body;
    std::string error;
    std::string detail;  // for the log, as with HttpRead
    bool timed_out = false;
    bool too_large = false;
};
inline constexpr std::size_t kHttpNoBodyLimit = static_cast<std::size_t>(-1);
inline constexpr const char* kHttpBodyTooLarge = "响应内容超过上限";
HttpBodyResult read_http_body(HttpResponse& response, std::size_t limit = kHttpNoBodyLimit,
                              std::size_t chunk = 65536);

// "404 Not Found": the code and its standard reason phrase; the code alone
// when it has none. What the log keeps of a refused answer.
std::string http_status_text(int status);
// "404 未找到": the code and our Chinese words for it, what the window shows;
// for a code without words of its own, those of its class ("599 服务器错误").
std::string http_status_words(int status);

// A failure's detail for the log: "host: words", or either alone when the
// other is empty.
std::string http_failure_detail(std::string_view host, std::string_view words);
// The detail of an answer refused for its status: the host of `url` and the
// standard phrase ("update.example: 503 Service Unavailable").
std::string http_status_detail(std::string_view url, int status);

}  // namespace brenvo
