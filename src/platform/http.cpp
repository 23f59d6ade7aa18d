// The parts of the HTTP layer every system shares: the service switch, the
// test trust anchor, reading a bounded body and the status texts. The clients
// are in linux/ and win32/.
#include "platform/http.h"

#include <charconv>
#include <mutex>

namespace brenvo {
namespace {

std::mutex g_mutex;
HttpService* g_http_override = nullptr;
std::string g_test_ca_file;

}  // namespace

HttpService& http_service() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_http_override ? *g_http_override : system_http_service();
}

void set_http_service_for_testing(HttpService* service) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_http_override = service;
}

void set_http_trusted_ca_for_testing(const std::string& pem_file) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_test_ca_file = pem_file;
}

std::string http_trusted_ca_for_testing() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_test_ca_file;
}

HttpBodyResult read_http_body(HttpResponse& response, std::size_t limit, std::size_t chunk) {
    HttpBodyResult r;
    auto too_large = [&r] {
        r.body.clear();
        r.error = kHttpBodyTooLarge;
        r.too_large = true;
        return r;
    };
    if (auto stated = response.content_length(); stated && *stated > limit) return too_large();
    std::string buffer(chunk == 0 ? 65536 : chunk, '\0');
    for (;;) {
        HttpRead part = response.read(buffer.data(), buffer.size());
        if (!part.ok()) {
            r.error = part.error;
            r.timed_out = part.timed_out;
            return r;
        }
        if (part.bytes == 0) return r;
        if (part.bytes > limit - r.body.size()) return too_large();
        r.body.append(buffer.data(), part.bytes);
    }
}

std::string http_status_text(int status) {
    struct Phrase {
        int code;
        const char* text;
    };
    static constexpr Phrase kPhrases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {418, "I'm a teapot"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Entity"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), status);
    std::string text(digits, end);
    for (const auto& p : kPhrases) {
        if (p.code == status) return text + " " + p.text;
    }
    return text;
}

}  // namespace brenvo
