#include "platform/linux/http_curl_failure.h"

#include "platform/http.h"
#include "platform/linux/curl_api.h"

namespace brenvo {

namespace {

// The kinds of failure a person can tell apart and act on; libcurl's many
// codes fall into these.
const char* curl_kind_text(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "无法解析服务器地址";
        case CURLE_COULDNT_CONNECT:
        case CURLE_PROXY:
            return "无法连接到服务器";
        case CURLE_OPERATION_TIMEDOUT:
            return "等待服务器响应超时";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
            return "服务器证书不受信任";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CLIENTCERT:
            return "无法建立安全连接";
        case CURLE_FILESIZE_EXCEEDED:
            return kHttpBodyTooLarge;
        case CURLE_TOO_MANY_REDIRECTS:
            return "重定向次数过多";
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return "请求地址无效";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return "连接意外中断";
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3:
        case CURLE_BAD_CONTENT_ENCODING:
            return "服务器的响应无效";
        case CURLE_OUT_OF_MEMORY:
            return "内存不足";
        case CURLE_FAILED_INIT:
            return "无法初始化网络组件";
        default:
            return "网络请求出错";
    }
}

}  // namespace

CurlFailure curl_failure(int code, std::string_view words, std::string_view host) {
    const auto c = static_cast<CURLcode>(code);
    CurlFailure f;
    f.text = curl_kind_text(c);
    f.detail = http_failure_detail(
        host, words.empty() ? std::string_view(curl_api(nullptr)->easy_strerror(c)) : words);
    f.timed_out = c == CURLE_OPERATION_TIMEDOUT;
    return f;
}

CurlFailure curl_multi_failure(int code, std::string_view host) {
    const auto c = static_cast<CURLMcode>(code);
    CurlFailure f;
    f.text = c == CURLM_OUT_OF_MEMORY ? "内存不足" : "网络请求出错";
    f.detail = http_failure_detail(host, curl_api(nullptr)->multi_strerror(c));
    return f;
}

CurlFailure own_failure(std::string text, std::string_view host, std::string_view words) {
    CurlFailure f;
    f.text = std::move(text);
    f.detail = http_failure_detail(host, words);
    return f;
}

}  // namespace brenvo
