#include "fakes/fake_http.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/http_redirect.h"

namespace brenvo::test {

namespace {

class FakeResponse : public HttpResponse {
public:
    explicit FakeResponse(FakeHttp::Canned c) : c_(std::move(c)) {}
    int status() const override { return c_.status; }
    std::optional<std::uint64_t> content_length() const override {
        if (!c_.with_length) return std::nullopt;
        return c_.body.size();
    }
    HttpRead read(char* buffer, std::size_t capacity) override {
        HttpRead r;
        r.bytes = std::min(capacity, c_.body.size() - pos_);
        std::copy_n(c_.body.data() + pos_, r.bytes, buffer);
        pos_ += r.bytes;
        return r;
    }

private:
    FakeHttp::Canned c_;
    std::size_t pos_ = 0;
};

}  // namespace

class FakeHttpClient : public HttpClient {
public:
    explicit FakeHttpClient(FakeHttp* owner) : owner_(owner) {}
    HttpSendResult send(const HttpRequest& request) override {
        HttpSendResult r;
        std::lock_guard<std::mutex> lock(owner_->mu_);
        owner_->seen_.push_back(request);
        auto it = owner_->replies_.find(request.url);
        if (it == owner_->replies_.end()) {
            // As the system's client words it: our text, the host and the
            // library's own words for the log.
            const std::optional<HttpUrl> url = parse_http_url(request.url);
            r.error = "无法连接到服务器";
            r.detail = http_failure_detail(url ? url->host : "", "Could not connect to server");
            return r;
        }
        r.response = std::make_unique<FakeResponse>(it->second);
        return r;
    }

private:
    FakeHttp* owner_;
};

void FakeHttp::reply(const std::string& url, Canned canned) {
    std::lock_guard<std::mutex> lock(mu_);
    replies_[url] = std::move(canned);
}

std::vector<HttpRequest> FakeHttp::requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
}

HttpClientResult FakeHttp::create_client(const HttpClientOptions&) {
    HttpClientResult r;
    r.client = std::make_unique<FakeHttpClient>(this);
    return r;
}

}  // namespace brenvo::test
