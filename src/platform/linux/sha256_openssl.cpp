// SHA-256 on OpenSSL's one-algorithm interface. It runs the same CPU-specific
// code as EVP (SHA extensions where the CPU has them) but needs no provider:
// fetching SHA-256 through EVP loads and initialises OpenSSL's default
// provider first, 2 to 3 ms at the first hash, more than a whole scan of a
// small tree takes. The interface is deprecated in OpenSSL 3 but kept by it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <cstdlib>
#include <utility>

#include "platform/linux/shared_library.h"
#include "platform/sha256.h"

namespace brenvo {

namespace {

// From libcrypto opened at the first hash rather than with the program (its
// loading was part of every start before the window's first frame). Without
// it no digest can be made at all: the same as a failing SHA256_Init.
struct CryptoApi {
    int (*init)(SHA256_CTX*);
    int (*update)(SHA256_CTX*, const void*, std::size_t);
    int (*final)(unsigned char*, SHA256_CTX*);
};

const CryptoApi& crypto() {
    static const CryptoApi* api = [] {
        static SharedLibrary lib("libcrypto.so.3");
        auto* a = new CryptoApi{};
        lib.bind(a->init, "SHA256_Init");
        lib.bind(a->update, "SHA256_Update");
        lib.bind(a->final, "SHA256_Final");
        if (!lib.error().empty()) std::abort();
        return a;
    }();
    return *api;
}

}  // namespace

struct Sha256::Impl {
    SHA256_CTX ctx;

    // SHA256_Init cannot fail for lack of a resource; a failure would leave no
    // correct digest, and carrying on would group unrelated files together.
    Impl() { restart(); }
    Impl(const Impl& other) = default;  // the running state is plain data
    void restart() {
        if (crypto().init(&ctx) != 1) std::abort();
    }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::Sha256(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* data, std::size_t size) {
    if (size == 0) return;
    if (crypto().update(&impl_->ctx, data, size) != 1) std::abort();
}

Sha256Digest Sha256::finish() {
    Sha256Digest out{};
    if (crypto().final(out.data(), &impl_->ctx) != 1) std::abort();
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

}  // namespace brenvo
