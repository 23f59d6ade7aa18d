// The HTTP client on libcurl. A transfer runs on a private multi handle that
// the calling thread drives itself, so the body can be pulled chunk by chunk
// with a time-out per read instead of arriving through callbacks.

#include <algorithm>
#include <mutex>
#include <string_view>

#include "platform/http.h"
#include "platform/http_redirect.h"
#include "platform/linux/curl_api.h"
#include "platform/linux/http_curl_failure.h"

namespace brenvo {

namespace {

bool ascii_iequal_prefix(const char* data, std::size_t size, const char* prefix) {
    std::size_t n = 0;
    for (; prefix[n] != '\0'; ++n) {
        if (n >= size) return false;
        char a = data[n], b = prefix[n];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// Pending body bytes above which the transfer is paused until the reader
// catches up, so a fast peer never makes us hold more than a few chunks.
constexpr std::size_t kMaxPending = 256 * 1024;

class Transfer {
public:
    explicit Transfer(const CurlApi& curl) : curl_(curl) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (added_) curl_.multi_remove_handle(multi_, easy_);
        if (easy_) curl_.easy_cleanup(easy_);
        if (multi_) curl_.multi_cleanup(multi_);
        if (headers_) curl_.slist_free_all(headers_);
    }

    bool init() {
        easy_ = curl_.easy_init();
        multi_ = curl_.multi_init();
        return easy_ && multi_;
    }

    // Redirects are followed here, hop by hop, under the shared rule; curl
    // itself never follows one. Empty text: the headers are in.
    CurlFailure start(const HttpRequest& request, std::chrono::milliseconds timeout,
                      std::optional<std::chrono::milliseconds> whole_exchange, const RedirectRule& rule) {
        timeout_ = timeout;
        if (whole_exchange) exchange_deadline_ = std::chrono::steady_clock::now() + *whole_exchange;
        curl_.easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_buffer_);
        curl_.easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_.easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_.easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_.easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_.easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_.easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        // Loopback never goes through a proxy from the environment.
        curl_.easy_setopt(easy_, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        // A proxy tunnel's own "200 Connection established" would otherwise
        // reach the header callback and pass for the server's answer.
        curl_.easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        const std::string ca = http_trusted_ca_for_testing();
        if (!ca.empty()) curl_.easy_setopt(easy_, CURLOPT_CAINFO, ca.c_str());
        set_host(request.url);
        if (request.method != "POST" && request.method != "GET") {
            return own_failure("不支持的请求方法：" + request.method, host_);
        }
        for (const auto& [name, value] : request.headers) {
            headers_ = curl_.slist_append(headers_, (name + ": " + value).c_str());
        }
        // curl would otherwise add "Expect: 100-continue" to larger bodies.
        headers_ = curl_.slist_append(headers_, "Expect:");
        curl_.easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);

        curl_.easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
        curl_.easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_.easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
        curl_.easy_setopt(easy_, CURLOPT_WRITEDATA, this);

        // The whole send, every hop included, has the one step's time-out.
        const auto deadline = deadline_from_now();
        std::string url = request.url;
        std::string method = request.method;
        for (int hops = 0;; ++hops) {
            error_buffer_[0] = '\0';
            set_host(url);
            curl_.easy_setopt(easy_, CURLOPT_URL, url.c_str());
            if (method == "POST") {
                curl_.easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                                  static_cast<curl_off_t>(request.body.size()));
                curl_.easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
            } else {
                curl_.easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
            }
            if (const CURLMcode added = curl_.multi_add_handle(multi_, easy_); added != CURLM_OK) {
                return curl_multi_failure(added, host_);
            }
            added_ = true;
            pump(deadline, [this] { return headers_done_ || redirect_; });
            if (headers_done_) return {};
            if (!redirect_) return failure_.text.empty() ? own_failure("无法读取响应", host_) : failure_;
            // The redirect's own body is never read.
            curl_.multi_remove_handle(multi_, easy_);
            added_ = false;
            const std::size_t named = location_.find_first_not_of(" \t");
            const std::string redirect_words =
                std::to_string(redirect_status_) + " to " +
                (named == std::string::npos ? std::string() : location_.substr(named));
            std::optional<HttpUrl> from = parse_http_url(url);
            if (!from) return own_failure("拒绝跟随重定向：来源地址无效", host_, redirect_words);
            RedirectDecision next = decide_redirect(*from, method, redirect_status_, location_, rule, hops);
            if (!next.next) return own_failure(next.refusal, host_, redirect_words);
            url = next.next->url.text();
            method = next.next->method;
            redirect_ = false;
            done_ = false;
            failure_ = {};
            buffer_.clear();
            pos_ = 0;
        }
    }

    int status() const { return status_; }
    std::optional<std::uint64_t> content_length() const { return content_length_; }

    HttpRead read(char* out, std::size_t capacity) {
        HttpRead r;
        if (capacity == 0) return r;
        if (pending() == 0 && !done_) {
            resume_if_paused();
            pump(deadline_from_now(), [this] { return pending() > 0; });
        }
        if (pending() > 0) {
            const std::size_t n = std::min(capacity, pending());
            std::copy_n(buffer_.data() + pos_, n, out);
            pos_ += n;
            if (pos_ == buffer_.size()) {
                buffer_.clear();
                pos_ = 0;
            }
            r.bytes = n;
            return r;
        }
        r.error = failure_.text;  // empty when the body ended normally
        r.detail = failure_.detail;
        r.timed_out = failure_.timed_out;
        return r;
    }

private:
    std::size_t pending() const { return buffer_.size() - pos_; }

    // The host of the hop under way, named in the log's detail.
    void set_host(const std::string& url) {
        std::optional<HttpUrl> parsed = parse_http_url(url);
        host_ = parsed ? parsed->host : std::string();
    }

    // The step's own time-out, never past the whole exchange's deadline.
    std::chrono::steady_clock::time_point deadline_from_now() const {
        const auto step = std::chrono::steady_clock::now() + timeout_;
        return exchange_deadline_ ? std::min(step, *exchange_deadline_) : step;
    }

    void resume_if_paused() {
        if (!paused_) return;
        paused_ = false;
        curl_.easy_pause(easy_, CURLPAUSE_CONT);
    }

    template <class Pred>
    void pump(std::chrono::steady_clock::time_point deadline, Pred ready) {
        while (!done_ && !ready()) {
            int running = 0;
            CURLMcode mc = curl_.multi_perform(multi_, &running);
            if (mc != CURLM_OK) {
                fail(curl_multi_failure(mc, host_));
                return;
            }
            int queued = 0;
            while (CURLMsg* msg = curl_.multi_info_read(multi_, &queued)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) finish(msg->data.result);
            }
            if (done_ || ready()) return;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                fail(curl_failure(CURLE_OPERATION_TIMEDOUT, {}, host_));
                return;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            int wait_ms = static_cast<int>(std::clamp<long long>(left, 1, 1000));
            curl_.multi_poll(multi_, nullptr, 0, wait_ms, nullptr);
        }
    }

    void finish(CURLcode code) {
        done_ = true;
        if (code == CURLE_OK) {
            // A body-less response ends the transfer before any body byte.
            if (!headers_done_ && !redirect_) take_headers();
            return;
        }
        failure_ = curl_failure(code, error_buffer_, host_);
    }

    void fail(CurlFailure failure) {
        done_ = true;
        failure_ = std::move(failure);
    }

    void take_headers() {
        headers_done_ = true;
        long code = 0;
        curl_.easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        status_ = static_cast<int>(code);
        curl_off_t length = -1;
        if (curl_.easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length >= 0) {
            content_length_ = static_cast<std::uint64_t>(length);
        }
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self_ptr) {
        auto* self = static_cast<Transfer*>(self_ptr);
        const std::size_t n = size * count;
        if (self->redirect_) return n;
        if (ascii_iequal_prefix(data, n, "HTTP/")) {
            self->saw_location_ = false;
            self->location_.clear();
        } else if (ascii_iequal_prefix(data, n, "location:")) {
            self->saw_location_ = true;
            std::string_view value(data + 9, n - 9);
            while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
            self->location_.assign(value);
        } else if ((n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n')) {
            long code = 0;
            self->curl_.easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &code);
            const bool interim = code >= 100 && code < 200;
            if (self->saw_location_ && is_http_redirect_status(static_cast<int>(code))) {
                self->redirect_ = true;
                self->redirect_status_ = static_cast<int>(code);
            } else if (!interim) {
                self->take_headers();
            }
        }
        return n;
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self_ptr) {
        auto* self = static_cast<Transfer*>(self_ptr);
        const std::size_t n = size * count;
        if (self->redirect_) return n;
        if (!self->headers_done_) self->take_headers();
        if (self->pending() >= kMaxPending) {
            self->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (self->pos_ > 0 && self->pos_ == self->buffer_.size()) {
            self->buffer_.clear();
            self->pos_ = 0;
        }
        self->buffer_.append(data, n);
        return n;
    }

    const CurlApi& curl_;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    curl_slist* headers_ = nullptr;
    bool added_ = false;
    char error_buffer_[CURL_ERROR_SIZE] = {};
    std::chrono::milliseconds timeout_{30000};
    std::optional<std::chrono::steady_clock::time_point> exchange_deadline_;

    std::string buffer_;
    std::size_t pos_ = 0;
    bool paused_ = false;
    bool done_ = false;
    bool headers_done_ = false;
    bool saw_location_ = false;
    std::string location_;
    bool redirect_ = false;
    int redirect_status_ = 0;
    int status_ = 0;
    std::optional<std::uint64_t> content_length_;
    std::string host_;
    CurlFailure failure_;  // empty text while nothing failed
};

class CurlResponse : public HttpResponse {
public:
    explicit CurlResponse(std::unique_ptr<Transfer> t) : t_(std::move(t)) {}
    int status() const override { return t_->status(); }
    std::optional<std::uint64_t> content_length() const override { return t_->content_length(); }
    HttpRead read(char* buffer, std::size_t capacity) override { return t_->read(buffer, capacity); }

private:
    std::unique_ptr<Transfer> t_;
};

class CurlClient : public HttpClient {
public:
    CurlClient(std::unique_ptr<Transfer> t, const HttpClientOptions& options)
        : t_(std::move(t)), options_(options) {}

    HttpSendResult send(const HttpRequest& request) override {
        HttpSendResult r;
        if (!t_) {
            r.error = "请求已发送过";
            return r;
        }
        std::unique_ptr<Transfer> t = std::move(t_);
        CurlFailure failed = t->start(request, options_.timeout, options_.whole_exchange,
                                      http_redirect_rule(options_.redirect_hosts));
        if (!failed.text.empty()) {
            r.error = std::move(failed.text);
            r.detail = std::move(failed.detail);
            r.timed_out = failed.timed_out;
            return r;
        }
        r.response = std::make_unique<CurlResponse>(std::move(t));
        return r;
    }

private:
    std::unique_ptr<Transfer> t_;
    HttpClientOptions options_;
};

class CurlService : public HttpService {
public:
    HttpClientResult create_client(const HttpClientOptions& options) override {
        HttpClientResult r;
        std::string missing;
        const CurlApi* curl = curl_api(&missing);
        if (!curl) {
            CurlFailure failed = curl_failure(CURLE_FAILED_INIT, missing, {});
            r.error = std::move(failed.text);
            r.detail = std::move(failed.detail);
            return r;
        }
        static std::once_flag once;
        static CURLcode global = CURLE_OK;
        std::call_once(once, [curl] { global = curl->global_init(CURL_GLOBAL_DEFAULT); });
        if (global != CURLE_OK) {
            CurlFailure failed = curl_failure(global, {}, {});
            r.error = std::move(failed.text);
            r.detail = std::move(failed.detail);
            return r;
        }
        auto t = std::make_unique<Transfer>(*curl);
        if (!t->init()) {
            CurlFailure failed = curl_failure(CURLE_FAILED_INIT, {}, {});
            r.error = std::move(failed.text);
            r.detail = std::move(failed.detail);
            return r;
        }
        r.client = std::make_unique<CurlClient>(std::move(t), options);
        return r;
    }
};

}  // namespace

HttpService& system_http_service() {
    static CurlService service;
    return service;
}

}  // namespace brenvo
