#include "fakes/local_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brenvo::test {

namespace {

std::string lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string openssl_error(const char* what) {
    unsigned long e = ERR_get_error();
    char buf[256] = {};
    if (e != 0) ERR_error_string_n(e, buf, sizeof(buf));
    return std::string(what) + ": " + buf;
}

bool add_ext(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

constexpr const char* kDefaultNames = "IP:127.0.0.1,IP:127.0.0.2,DNS:localhost,DNS:*.brenvo.localhost";

// A self-signed certificate for `names`, valid for a day.
bool make_certificate(const std::string& names, EVP_PKEY** key_out, X509** cert_out, std::string* error) {
    EVP_PKEY* key = EVP_EC_gen("prime256v1");
    if (!key) {
        *error = openssl_error("key");
        return false;
    }
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::rand() % 100000 + 1));
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("brenvo test"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    bool ok = add_ext(cert, NID_basic_constraints, "critical,CA:TRUE") &&
              add_ext(cert, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
              add_ext(cert, NID_subject_key_identifier, "hash") &&
              add_ext(cert, NID_subject_alt_name, names.c_str());
    if (!ok || X509_sign(cert, key, EVP_sha256()) == 0) {
        *error = openssl_error("certificate");
        X509_free(cert);
        EVP_PKEY_free(key);
        return false;
    }
    *key_out = key;
    *cert_out = cert;
    return true;
}

bool write_all(SSL* ssl, const std::string& data) {
    std::size_t off = 0;
    while (off < data.size()) {
        int n = SSL_write(ssl, data.data() + off, static_cast<int>(data.size() - off));
        if (n <= 0) return false;
        off += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers) {
        if (lower(k) == lower(name)) return v;
    }
    return {};
}

LocalHttpsServer::LocalHttpsServer(Handler handler, std::string certificate_names)
    : handler_(std::move(handler)) {
    if (certificate_names.empty()) certificate_names = kDefaultNames;
    // A client that hangs up mid-reply must end the write, not the test.
    std::signal(SIGPIPE, SIG_IGN);
    std::string tmpl = (std::filesystem::temp_directory_path() / "brenvo-tls-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        error_ = "mkdtemp failed";
        return;
    }
    dir_ = tmpl;
    ca_file_ = dir_ / "ca.pem";

    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    if (!make_certificate(certificate_names, &key, &cert, &error_)) return;
    if (FILE* f = std::fopen(ca_file_.c_str(), "w")) {
        PEM_write_X509(f, cert);
        std::fclose(f);
    } else {
        error_ = "cannot write the certificate";
    }

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1) {
        error_ = openssl_error("context");
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    ctx_ = ctx;
    if (!error_.empty()) return;

    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(listen_fd_, 16) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        error_ = std::string("socket: ") + std::strerror(errno);
        return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LocalHttpsServer::~LocalHttpsServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::string LocalHttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RecordedRequest> LocalHttpsServer::requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
}

void LocalHttpsServer::serve() {
    while (!stop_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        serve_one(fd);
        ::close(fd);
    }
}

void LocalHttpsServer::serve_one(int fd) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        return;
    }
    std::string data;
    char buf[4096];
    std::size_t header_end = std::string::npos;
    while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
        int n = SSL_read(ssl, buf, sizeof(buf));
        if (n <= 0) {
            SSL_free(ssl);
            return;
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    RecordedRequest req;
    std::string head = data.substr(0, header_end);
    std::size_t line_end = head.find("\r\n");
    std::string request_line = head.substr(0, line_end);
    std::size_t sp1 = request_line.find(' ');
    std::size_t sp2 = request_line.find(' ', sp1 + 1);
    req.method = request_line.substr(0, sp1);
    req.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
        std::size_t e = head.find("\r\n", pos);
        if (e == std::string::npos) e = head.size();
        std::string line = head.substr(pos, e - pos);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            req.headers.emplace_back(line.substr(0, colon), value);
        }
        pos = e + 2;
    }
    std::size_t want = 0;
    std::string length = req.header("Content-Length");
    if (!length.empty()) want = static_cast<std::size_t>(std::strtoull(length.c_str(), nullptr, 10));
    req.body = data.substr(header_end + 4);
    while (req.body.size() < want) {
        int n = SSL_read(ssl, buf, sizeof(buf));
        if (n <= 0) break;
        req.body.append(buf, static_cast<std::size_t>(n));
    }
    {
        std::lock_guard<std::mutex> lock(mu_);
        requests_.push_back(req);
    }
    ScriptedReply reply = handler_(req);
    // Holds the connection until the client gives up or the server stops.
    auto hold = [&] {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                int n = SSL_read(ssl, buf, sizeof(buf));
                if (n <= 0) break;
            }
        }
        SSL_free(ssl);
    };
    if (reply.never_answer) {
        hold();
        return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
    if (reply.send_content_length) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    bool ok = write_all(ssl, out);
    if (reply.stall_after_bytes >= 0) {
        const auto n =
            std::min<std::size_t>(static_cast<std::size_t>(reply.stall_after_bytes), reply.body.size());
        if (ok) write_all(ssl, reply.body.substr(0, n));
        hold();
        return;
    }
    if (reply.endless) {
        while (ok && !stop_ && !reply.body.empty()) ok = write_all(ssl, reply.body);
        SSL_free(ssl);
        return;
    }
    if (reply.trickle_ms > 0) {
        for (std::size_t i = 0; ok && !stop_ && i < reply.body.size(); ++i) {
            ok = write_all(ssl, reply.body.substr(i, 1));
            // The client sends nothing after its request: anything readable
            // (its close alert, its hang-up) means it gave up.
            pollfd p{fd, POLLIN, 0};
            if (ok && ::poll(&p, 1, reply.trickle_ms) > 0) ok = false;
        }
        if (ok) SSL_shutdown(ssl);
        SSL_free(ssl);
        return;
    }
    const int writes = std::max(1, reply.body_writes);
    const std::size_t part = (reply.body.size() + writes - 1) / writes;
    for (std::size_t off = 0; ok && off < reply.body.size(); off += part) {
        ok = write_all(ssl, reply.body.substr(off, part));
    }
    if (ok) SSL_shutdown(ssl);
    SSL_free(ssl);
}

}  // namespace brenvo::test
