// SHA-256 on OpenSSL's EVP interface (libcrypto picks the fastest code the CPU
// supports).
#include <openssl/evp.h>

#include <cstdlib>
#include <utility>

#include "platform/sha256.h"

namespace brenvo {

namespace {

// Fetched once: an implicit fetch on every init costs more than hashing a
// small file.
const EVP_MD* sha256_md() {
    static const EVP_MD* md = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return fetched != nullptr ? fetched : EVP_sha256();
    }();
    return md;
}

}  // namespace

struct Sha256::Impl {
    EVP_MD_CTX* ctx = nullptr;

    Impl() : ctx(EVP_MD_CTX_new()) {
        // Allocation or init failing leaves no way to produce a correct digest;
        // carrying on would silently group unrelated files together.
        if (ctx == nullptr || EVP_DigestInit_ex(ctx, sha256_md(), nullptr) != 1) std::abort();
    }
    // A copy of `other`'s running state.
    explicit Impl(const Impl& other) : ctx(EVP_MD_CTX_new()) {
        if (ctx == nullptr || EVP_MD_CTX_copy_ex(ctx, other.ctx) != 1) std::abort();
    }
    ~Impl() { EVP_MD_CTX_free(ctx); }
    void restart() {
        if (EVP_DigestInit_ex(ctx, sha256_md(), nullptr) != 1) std::abort();
    }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::Sha256(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* data, std::size_t size) {
    if (size == 0) return;
    if (EVP_DigestUpdate(impl_->ctx, data, size) != 1) std::abort();
}

Sha256Digest Sha256::finish() {
    Sha256Digest out{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(impl_->ctx, out.data(), &len) != 1 || len != out.size()) std::abort();
    impl_->restart();
    return out;
}

void Sha256::reset() {
    impl_->restart();
}

Sha256 Sha256::snapshot() const {
    return Sha256(std::make_unique<Impl>(*impl_));
}

Sha256Digest Sha256::digest_so_far() const {
    return snapshot().finish();
}

std::string sha256_hex(const Sha256Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(digest.size() * 2, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    return out;
}

std::string sha256_hex_of(std::string_view bytes) {
    Sha256 h;
    h.update(bytes);
    return sha256_hex(h.finish());
}

}  // namespace brenvo
