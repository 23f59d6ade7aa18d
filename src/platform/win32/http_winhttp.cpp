// The HTTP client on WinHTTP, used synchronously: every client has a session
// of its own, and every blocking call gets the time left of its step (and of
// the whole exchange) as its time-out just before it starts.
#include <windows.h>
// windows.h first: winhttp.h relies on its types.
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/file_io.h"
#include "platform/http.h"
#include "platform/http_redirect.h"
#include "platform/os_error.h"
#include "platform/win32/wide.h"

namespace brenvo {
namespace {

using Clock = std::chrono::steady_clock;

// Texts for WinHTTP's own codes where winhttp.dll carries none (Wine's does
// not), in the program's language.
const char* fallback_text(DWORD code) {
    switch (code) {
        case ERROR_WINHTTP_TIMEOUT:
            return "操作超时";
        case ERROR_WINHTTP_INVALID_URL:
            return "URL 无效";
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
            return "无法识别 URL 的协议";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return "无法解析服务器名称或地址";
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return "无法与服务器建立连接";
        case ERROR_WINHTTP_CONNECTION_ERROR:
            return "与服务器的连接被重置";
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
            return "服务器返回无效或无法识别的响应";
        case ERROR_WINHTTP_REDIRECT_FAILED:
            return "重定向失败，原因是方案已更改或者重定向次数过多";
        case ERROR_WINHTTP_SECURE_FAILURE:
            return "发生了安全错误（服务器证书无效或不受信任）";
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
            return "服务器证书上的名称与请求的主机名不符";
        default:
            return nullptr;
    }
}

std::string error_text(DWORD code) {
    if (code < WINHTTP_ERROR_BASE || code > WINHTTP_ERROR_LAST) return os_error_text(static_cast<int>(code));
    std::wstring message;
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
        ::GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (n) message.assign(text, n);
    if (text) ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n')) message.pop_back();
    std::string out = win::narrow(message);
    if (out.empty()) {
        const char* fallback = fallback_text(code);
        out = fallback ? fallback : system_message(static_cast<int>(code));
    }
    return out + " (os error " + std::to_string(code) + ")";
}

struct Failure {
    std::string text;
    bool timed_out = false;
};

// Wine's WinHTTP reports a receive time-out as the socket's own code.
constexpr DWORD kSocketTimedOut = 10060;  // WSAETIMEDOUT

Failure failure(DWORD code) {
    if (code == kSocketTimedOut) code = ERROR_WINHTTP_TIMEOUT;
    return Failure{error_text(code), code == ERROR_WINHTTP_TIMEOUT};
}

Failure last_failure() {
    return failure(::GetLastError());
}

// WinHTTP verifies servers against the system's store only. A test authority
// is usable when the system already trusts it as it stands (the test host put
// it there); this client never widens that trust itself.
bool system_trusts_authority(const std::string& pem_file) {
    // One certificate in PEM takes a few kilobytes.
    const fs::WholeFileRead read = fs::read_whole_file(win::path_from_utf8(pem_file), 1u << 20);
    const std::string pem = read.bytes.value_or(std::string());
    DWORD size = 0;
    if (pem.empty() || !::CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()),
                                               CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
        return false;
    std::string der(size, '\0');
    if (!::CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                                reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr))
        return false;
    PCCERT_CONTEXT cert =
        ::CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), size);
    if (!cert) return false;
    // An engine of the system's roots as they are now: Wine's shared default
    // engine keeps the roots it saw first for the life of the process. The
    // configuration without the later exclusive-root fields is the one every
    // version takes.
    CERT_CHAIN_ENGINE_CONFIG config{};
    config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, hExclusiveRoot);
    HCERTCHAINENGINE engine = nullptr;
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    const bool trusted =
        ::CertCreateCertificateChainEngine(&config, &engine) &&
        ::CertGetCertificateChain(engine, cert, nullptr, nullptr, &para, 0, nullptr, &chain) &&
        chain->TrustStatus.dwErrorStatus == CERT_TRUST_NO_ERROR;
    if (chain) ::CertFreeCertificateChain(chain);
    if (engine) ::CertFreeCertificateChainEngine(engine);
    ::CertFreeCertificateContext(cert);
    return trusted;
}

class InternetHandle {
public:
    InternetHandle() = default;
    explicit InternetHandle(HINTERNET h) : h_(h) {}
    InternetHandle(InternetHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    InternetHandle& operator=(InternetHandle&& o) noexcept {
        std::swap(h_, o.h_);
        return *this;
    }
    ~InternetHandle() {
        if (h_) ::WinHttpCloseHandle(h_);
    }
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HINTERNET h_ = nullptr;
};

bool is_loopback_host(std::wstring_view host) {
    return host == L"localhost" || host == L"127.0.0.1" || host == L"::1" || host == L"[::1]";
}

// A name below localhost ("update.brenvo.localhost", a trailing dot allowed)
// is this machine's own (RFC 6761), but the system's resolver answers only
// "localhost" itself and sends the others to the configured DNS server, so
// the client connects to the loopback address for them. The letter case
// does not count.
bool is_name_under_localhost(std::wstring_view host) {
    if (!host.empty() && host.back() == L'.') host.remove_suffix(1);
    constexpr std::wstring_view kSuffix = L".localhost";
    if (host.size() <= kSuffix.size() || host[0] == L'.') return false;
    const std::wstring_view tail = host.substr(host.size() - kSuffix.size());
    for (std::size_t i = 0; i < kSuffix.size(); ++i) {
        wchar_t c = tail[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != kSuffix[i]) return false;
    }
    return host[host.size() - kSuffix.size() - 1] != L'.';
}

// Whether the certificate the server showed on `request` is one for `host`,
// under the same rule WinHTTP applies to the names it connects to. The
// chain itself WinHTTP has verified already.
bool certificate_names(HINTERNET request, std::wstring host, Failure& why) {
    if (!host.empty() && host.back() == L'.') host.pop_back();
    PCCERT_CONTEXT cert = nullptr;
    DWORD size = sizeof cert;
    if (!::WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) || !cert) {
        why = failure(ERROR_WINHTTP_SECURE_FAILURE);
        return false;
    }
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    DWORD error = CERT_E_CN_NO_MATCH;
    if (::CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &para, 0, nullptr, &chain)) {
        SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
        ssl.cbSize = sizeof ssl;
        ssl.dwAuthType = AUTHTYPE_SERVER;
        ssl.pwszServerName = host.data();
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof policy;
        policy.pvExtraPolicyPara = &ssl;
        CERT_CHAIN_POLICY_STATUS status{};
        status.cbSize = sizeof status;
        if (::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status))
            error = status.dwError;
        ::CertFreeCertificateChain(chain);
    }
    ::CertFreeCertificateContext(cert);
    if (error == 0) return true;
    why = failure(error == static_cast<DWORD>(CERT_E_CN_NO_MATCH) ? ERROR_WINHTTP_SECURE_CERT_CN_INVALID
                                                                  : ERROR_WINHTTP_SECURE_FAILURE);
    return false;
}

// Deadlines of one exchange: each step's own, never past the whole exchange's.
class Deadlines {
public:
    Deadlines(std::chrono::milliseconds step, std::optional<std::chrono::milliseconds> whole)
        : step_(step), whole_(whole ? std::optional(Clock::now() + *whole) : std::nullopt) {}

    Clock::time_point step_from_now() const {
        const Clock::time_point step = Clock::now() + step_;
        return whole_ ? std::min(step, *whole_) : step;
    }

    // Whole milliseconds until `deadline`, rounded up; 0 once it has passed.
    static DWORD left_ms(Clock::time_point deadline) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return 0;
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(ms);
    }

private:
    std::chrono::milliseconds step_;
    std::optional<Clock::time_point> whole_;
};

bool set_dword(HINTERNET h, DWORD option, DWORD value) {
    return ::WinHttpSetOption(h, option, &value, sizeof value) != FALSE;
}

// The receive time-out bounds one wait for data; it is re-set before each.
bool bound_receive(HINTERNET request, Clock::time_point deadline, Failure& why) {
    const DWORD ms = Deadlines::left_ms(deadline);
    if (ms == 0) {
        why = failure(ERROR_WINHTTP_TIMEOUT);
        return false;
    }
    if (!set_dword(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, ms) ||
        !set_dword(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, ms)) {
        why = last_failure();
        return false;
    }
    return true;
}

class WinHttpResponse : public HttpResponse {
public:
    WinHttpResponse(InternetHandle session, InternetHandle connection, InternetHandle request,
                    Deadlines deadlines, int status, std::optional<std::uint64_t> length)
        : session_(std::move(session)),
          connection_(std::move(connection)),
          request_(std::move(request)),
          deadlines_(deadlines),
          status_(status),
          length_(length) {}

    int status() const override { return status_; }
    std::optional<std::uint64_t> content_length() const override { return length_; }

    HttpRead read(char* buffer, std::size_t capacity) override {
        HttpRead r;
        if (capacity == 0 || ended_) return r;
        if (failed_) return fail(*failed_);
        Failure why;
        if (!bound_receive(request_.get(), deadlines_.step_from_now(), why)) return fail(why);
        // Waits for at least one byte or the end, so the read below never
        // blocks for more than what is there.
        DWORD available = 0;
        if (!::WinHttpQueryDataAvailable(request_.get(), &available)) return fail(last_failure());
        if (available == 0) {
            ended_ = true;
            return r;
        }
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>({capacity, available, 1u << 30}));
        DWORD got = 0;
        if (!::WinHttpReadData(request_.get(), buffer, want, &got)) return fail(last_failure());
        if (got == 0) ended_ = true;
        r.bytes = got;
        return r;
    }

private:
    HttpRead fail(const Failure& why) {
        failed_ = why;  // a failed body stays failed
        HttpRead r;
        r.error = why.text;
        r.timed_out = why.timed_out;
        return r;
    }

    InternetHandle session_, connection_, request_;
    Deadlines deadlines_;
    int status_;
    std::optional<std::uint64_t> length_;
    bool ended_ = false;
    std::optional<Failure> failed_;
};

std::optional<std::uint64_t> stated_length(HINTERNET request) {
    wchar_t text[32];
    DWORD size = sizeof text;
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text,
                               &size, WINHTTP_NO_HEADER_INDEX)) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const std::size_t n = size / sizeof(wchar_t);
    if (n == 0) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] < L'0' || text[i] > L'9' || value > (UINT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(text[i] - L'0');
    }
    return value;
}

std::optional<std::wstring> location_of(HINTERNET request) {
    DWORD size = 0;
    ::WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                          WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, text.data(),
                               &size, WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    text.resize(size / sizeof(wchar_t));
    return text;
}

// One request of an exchange: one hop of a redirect chain.
struct Hop {
    InternetHandle connection, request;
    DWORD status = 0;
    URL_COMPONENTS parts{};
};

class WinHttpClient : public HttpClient {
public:
    WinHttpClient(InternetHandle session, const HttpClientOptions& options)
        : session_(std::move(session)), options_(options) {}

    HttpSendResult send(const HttpRequest& request) override {
        HttpSendResult r;
        if (!session_) {
            r.error = "请求已发送过";
            return r;
        }
        InternetHandle session = std::move(session_);
        Failure why;
        r.response = start(std::move(session), request, why);
        if (!r.response) {
            r.error = why.text;
            r.timed_out = why.timed_out;
        }
        return r;
    }

private:
    // Redirects are followed here rather than by WinHTTP, under the rule the
    // other system's client applies too (platform/http_redirect.h).
    std::unique_ptr<HttpResponse> start(InternetHandle session, const HttpRequest& request, Failure& why) {
        if (request.method != "GET" && request.method != "POST") {
            why.text = "不支持的请求方法：" + request.method;
            return nullptr;
        }
        const RedirectRule rule = http_redirect_rule(options_.redirect_hosts);
        Deadlines deadlines(options_.timeout, options_.whole_exchange);
        const Clock::time_point send_deadline = deadlines.step_from_now();
        std::string url = request.url;
        std::string method = request.method;
        for (int hops = 0;; ++hops) {
            Hop hop;
            if (!exchange(session.get(), win::widen(url), method, request, send_deadline, hop, why))
                return nullptr;
            const std::optional<std::wstring> location = is_http_redirect_status(static_cast<int>(hop.status))
                                                             ? location_of(hop.request.get())
                                                             : std::nullopt;
            if (!location) {
                const auto length = stated_length(hop.request.get());
                return std::make_unique<WinHttpResponse>(std::move(session), std::move(hop.connection),
                                                         std::move(hop.request), deadlines,
                                                         static_cast<int>(hop.status), length);
            }
            const std::optional<HttpUrl> from = parse_http_url(url);
            if (!from) {
                why.text = "拒绝跟随重定向：来源地址无效";
                return nullptr;
            }
            RedirectDecision next = decide_redirect(*from, method, static_cast<int>(hop.status),
                                                    win::narrow(*location), rule, hops);
            if (!next.next) {
                why.text = next.refusal;
                return nullptr;
            }
            url = next.next->url.text();
            method = next.next->method;
        }
    }

    // Sends one request and waits for its status line and headers.
    static bool exchange(HINTERNET session, const std::wstring& url, const std::string& method,
                         const HttpRequest& request, Clock::time_point send_deadline, Hop& hop,
                         Failure& why) {
        URL_COMPONENTS& parts = hop.parts;
        parts.dwStructSize = sizeof parts;
        parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
            static_cast<DWORD>(-1);
        if (!::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
            why = last_failure();
            return false;
        }
        if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
            why = failure(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
            return false;
        }
        const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
        if (const std::string ca = http_trusted_ca_for_testing();
            secure && !ca.empty() && !system_trusts_authority(ca)) {
            // Trusting a file in the system's store would change the user's
            // trust for every program: that is the test host's decision.
            why.text = "此系统上的 HTTP 客户端不能信任测试用的证书颁发机构";
            return false;
        }
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength + parts.dwExtraInfoLength);
        if (const auto hash = target.find(L'#'); hash != std::wstring::npos) target.resize(hash);
        if (target.empty()) target = L"/";

        // The request still names the host it was given (Host header, and the
        // certificate's name for https, checked below).
        const bool local_name = is_name_under_localhost(host);
        const std::wstring connect_host = local_name ? std::wstring(L"127.0.0.1") : host;
        hop.connection = InternetHandle(::WinHttpConnect(session, connect_host.c_str(), parts.nPort, 0));
        if (!hop.connection) {
            why = last_failure();
            return false;
        }
        const std::wstring wide_method = win::widen(method);
        hop.request = InternetHandle(::WinHttpOpenRequest(
            hop.connection.get(), wide_method.c_str(), target.c_str(), nullptr, WINHTTP_NO_REFERER,
            WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
        HINTERNET req = hop.request.get();
        if (!req) {
            why = last_failure();
            return false;
        }
        const DWORD send_ms = Deadlines::left_ms(send_deadline);
        if (send_ms == 0) {
            why = failure(ERROR_WINHTTP_TIMEOUT);
            return false;
        }
        bool options_set =
            set_dword(req, WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_NEVER) &&
            ::WinHttpSetTimeouts(req, static_cast<int>(send_ms), static_cast<int>(send_ms),
                                 static_cast<int>(send_ms), static_cast<int>(send_ms));
        if (options_set && is_loopback_host(connect_host)) {
            // Loopback never goes through a configured proxy.
            WINHTTP_PROXY_INFO direct{WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr};
            options_set = ::WinHttpSetOption(req, WINHTTP_OPTION_PROXY, &direct, sizeof direct);
        }
        if (options_set && local_name) {
            std::wstring line = L"Host: " + host;
            if (parts.nPort != (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT))
                line += L":" + std::to_wstring(parts.nPort);
            options_set = ::WinHttpAddRequestHeaders(req, line.c_str(), static_cast<DWORD>(line.size()),
                                                     WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
        }
        if (options_set && local_name && secure) {
            // WinHTTP would hold the certificate to the address it connected
            // to; the name it must carry is checked after the send, before
            // anything of the reply is read (what was sent reached this
            // machine alone).
            options_set = set_dword(req, WINHTTP_OPTION_SECURITY_FLAGS, SECURITY_FLAG_IGNORE_CERT_CN_INVALID);
        }
        if (!options_set) {
            why = last_failure();
            return false;
        }

        // Wine's WinHTTP waits for the reply inside WinHttpSendRequest, with
        // the response time-out: it is bounded before the send as well.
        if (!bound_receive(req, send_deadline, why)) return false;
        std::wstring headers;
        for (const auto& [name, value] : request.headers)
            headers += win::widen(name + ": " + value) + L"\r\n";
        const std::string_view body = method == "POST" ? std::string_view(request.body) : std::string_view();
        const DWORD body_size = static_cast<DWORD>(body.size());
        if (!::WinHttpSendRequest(req, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                  static_cast<DWORD>(headers.size()),
                                  body_size ? const_cast<char*>(body.data()) : WINHTTP_NO_REQUEST_DATA,
                                  body_size, body_size, 0)) {
            why = last_failure();
            return false;
        }
        if (local_name && secure && !certificate_names(req, host, why)) return false;
        if (!bound_receive(req, send_deadline, why)) return false;
        if (!::WinHttpReceiveResponse(req, nullptr)) {
            why = last_failure();
            return false;
        }
        DWORD size = sizeof hop.status;
        if (!::WinHttpQueryHeaders(req, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &hop.status, &size,
                                   WINHTTP_NO_HEADER_INDEX)) {
            why = last_failure();
            return false;
        }
        return true;
    }

    InternetHandle session_;
    HttpClientOptions options_;
};

class WinHttpService : public HttpService {
public:
    HttpClientResult create_client(const HttpClientOptions& options) override {
        HttpClientResult r;
        // No agent name: the request carries no User-Agent header.
        InternetHandle session(::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) {
            r.error = last_failure().text;
            return r;
        }
        r.client = std::make_unique<WinHttpClient>(std::move(session), options);
        return r;
    }
};

}  // namespace

HttpService& system_http_service() {
    static WinHttpService service;
    return service;
}

}  // namespace brenvo
