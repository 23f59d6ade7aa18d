// The parts of the HTTP layer every system shares: the service switch, the
// test trust anchor, reading a bounded body and the status texts. The clients
// are in linux/ and win32/.
#include "platform/http.h"

#include <charconv>
#include <mutex>

#include "platform/http_redirect.h"
#include "platform/service_slot.h"

namespace brenvo {
namespace {

std::mutex g_mutex;
ServiceSlot<HttpService> g_http_override;
std::string g_test_ca_file;

}  // namespace

HttpService& http_service() {
    return g_http_override.or_else(system_http_service);
}

void set_http_service_for_testing(HttpService* service) {
    g_http_override.install(service);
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
            r.detail = part.detail;
            r.timed_out = part.timed_out;
            return r;
        }
        if (part.bytes == 0) return r;
        if (part.bytes > limit - r.body.size()) return too_large();
        r.body.append(buffer.data(), part.bytes);
    }
}

namespace {

// The standard reason phrase of each code, and the words the window shows
// for a refused answer (nullptr: those of the code's class).
struct StatusPhrase {
    int code;
    const char* standard;
    const char* words;
};
constexpr StatusPhrase kStatusPhrases[] = {
    {100, "Continue", nullptr},
    {101, "Switching Protocols", nullptr},
    {200, "OK", nullptr},
    {201, "Created", nullptr},
    {202, "Accepted", nullptr},
    {203, "Non-Authoritative Information", nullptr},
    {204, "No Content", nullptr},
    {205, "Reset Content", nullptr},
    {206, "Partial Content", nullptr},
    {300, "Multiple Choices", "有多个可选地址"},
    {301, "Moved Permanently", "地址已永久迁移"},
    {302, "Found", "地址已临时迁移"},
    {303, "See Other", "请改用其他地址"},
    {304, "Not Modified", "内容未修改"},
    {305, "Use Proxy", "需要使用代理"},
    {307, "Temporary Redirect", "地址已临时迁移"},
    {308, "Permanent Redirect", "地址已永久迁移"},
    {400, "Bad Request", "请求无效"},
    {401, "Unauthorized", "需要身份验证"},
    {402, "Payment Required", "需要付费"},
    {403, "Forbidden", "禁止访问"},
    {404, "Not Found", "未找到"},
    {405, "Method Not Allowed", "不允许的请求方法"},
    {406, "Not Acceptable", "无法提供可接受的内容"},
    {407, "Proxy Authentication Required", "需要代理身份验证"},
    {408, "Request Timeout", "请求超时"},
    {409, "Conflict", "请求冲突"},
    {410, "Gone", "内容已不存在"},
    {411, "Length Required", "需要内容长度"},
    {412, "Precondition Failed", "前提条件不满足"},
    {413, "Payload Too Large", "请求内容过大"},
    {414, "URI Too Long", "请求地址过长"},
    {415, "Unsupported Media Type", "不支持的内容类型"},
    {416, "Range Not Satisfiable", "请求范围无效"},
    {417, "Expectation Failed", "无法满足期望"},
    {418, "I'm a teapot", nullptr},
    {421, "Misdirected Request", "请求发往了错误的服务器"},
    {422, "Unprocessable Entity", "请求内容无法处理"},
    {423, "Locked", "资源已锁定"},
    {424, "Failed Dependency", "依赖的请求失败"},
    {426, "Upgrade Required", "需要升级协议"},
    {428, "Precondition Required", "需要前提条件"},
    {429, "Too Many Requests", "请求过于频繁"},
    {431, "Request Header Fields Too Large", "请求头过大"},
    {451, "Unavailable For Legal Reasons", "因法律原因不可用"},
    {500, "Internal Server Error", "服务器内部错误"},
    {501, "Not Implemented", "服务器不支持该功能"},
    {502, "Bad Gateway", "网关错误"},
    {503, "Service Unavailable", "服务不可用"},
    {504, "Gateway Timeout", "网关超时"},
    {505, "HTTP Version Not Supported", "不支持的 HTTP 版本"},
    {506, "Variant Also Negotiates", "服务器配置错误"},
    {507, "Insufficient Storage", "服务器存储空间不足"},
    {508, "Loop Detected", "服务器检测到循环"},
    {510, "Not Extended", "缺少必要的扩展"},
    {511, "Network Authentication Required", "需要网络身份验证"},
};

const StatusPhrase* status_phrase(int status) {
    for (const StatusPhrase& p : kStatusPhrases) {
        if (p.code == status) return &p;
    }
    return nullptr;
}

std::string status_code_text(int status) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), status);
    return std::string(digits, end);
}

}  // namespace

std::string http_status_text(int status) {
    const std::string code = status_code_text(status);
    const StatusPhrase* p = status_phrase(status);
    return p ? code + " " + p->standard : code;
}

std::string http_status_words(int status) {
    const std::string code = status_code_text(status);
    const StatusPhrase* p = status_phrase(status);
    if (p && p->words) return code + " " + p->words;
    if (status >= 100 && status < 200) return code + " 临时响应";
    if (status >= 200 && status < 300) return code + " 成功";
    if (status >= 300 && status < 400) return code + " 重定向";
    if (status >= 400 && status < 500) return code + " 请求被拒绝";
    if (status >= 500 && status < 600) return code + " 服务器错误";
    return code;
}

std::string http_failure_detail(std::string_view host, std::string_view words) {
    if (host.empty()) return std::string(words);
    if (words.empty()) return std::string(host);
    std::string out(host);
    out += ": ";
    out += words;
    return out;
}

std::string http_status_detail(std::string_view url, int status) {
    std::optional<HttpUrl> parsed = parse_http_url(url);
    return http_failure_detail(parsed ? std::string_view(parsed->host) : std::string_view(),
                               http_status_text(status));
}

}  // namespace brenvo
