#pragma once
// An HTTPS server on 127.0.0.1 for tests, with a certificate made at start.
// The test trusts it through set_http_trusted_ca_for_testing(ca_file()), so
// TLS verification stays on. Connections are served one after another.
//
// The certificate names 127.0.0.1, 127.0.0.2 and localhost unless the test
// gives the names itself (subjectAltName entries such as "DNS:other.test").
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brenvo::test {

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string header(const std::string& name) const;  // case-insensitive, "" when absent
};

struct ScriptedReply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Without a Content-Length the body runs until the connection closes.
    bool send_content_length = true;
    // Sent as this many separate writes (the body split evenly).
    int body_writes = 1;
    // Accept and read the request, then answer nothing until the server stops.
    bool never_answer = false;
    // Send the head and this many body bytes, then nothing until the server
    // stops or the client gives up (negative: send the whole body).
    long stall_after_bytes = -1;
    // Send the body one byte at a time, this many milliseconds apart (0: at once).
    int trickle_ms = 0;
    // Send the body again and again until the client gives up or the server stops.
    bool endless = false;
};

class LocalHttpsServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

    explicit LocalHttpsServer(Handler handler, std::string certificate_names = {});
    ~LocalHttpsServer();
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

    // False (with error()) when the certificate or socket could not be made.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    std::uint16_t port() const { return port_; }
    // "https://127.0.0.1:<port>" + path
    std::string url(const std::string& path) const;
    // PEM file of the certificate, to be trusted by the client under test.
    std::string ca_file() const { return ca_file_.string(); }

    std::vector<RecordedRequest> requests() const;

private:
    void serve();
    void serve_one(int fd);

    Handler handler_;
    std::string error_;
    std::filesystem::path dir_;
    std::filesystem::path ca_file_;
    void* ctx_ = nullptr;  // SSL_CTX
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mu_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace brenvo::test
