// SHA-256 on the system's CNG provider. The algorithm is opened once for the
// process; every computation is a reusable hash object of its own, which
// starts over by itself after BCryptFinishHash.
#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/sha256.h"

namespace brenvo {
namespace {

// A failure of these calls leaves no correct digest; carrying on would group
// unrelated files together, so the process stops instead.
void check(NTSTATUS status) {
    if (!BCRYPT_SUCCESS(status)) std::abort();
}

BCRYPT_ALG_HANDLE provider() {
    static const BCRYPT_ALG_HANDLE handle = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        check(::BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_HASH_REUSABLE_FLAG));
        return h;
    }();
    return handle;
}

BCRYPT_HASH_HANDLE new_hash() {
    BCRYPT_HASH_HANDLE h = nullptr;
    check(::BCryptCreateHash(provider(), &h, nullptr, 0, nullptr, 0, BCRYPT_HASH_REUSABLE_FLAG));
    return h;
}

}  // namespace

struct Sha256::Impl {
    BCRYPT_HASH_HANDLE hash;

    Impl() : hash(new_hash()) {}
    explicit Impl(BCRYPT_HASH_HANDLE h) : hash(h) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { ::BCryptDestroyHash(hash); }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::Sha256(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* data, std::size_t size) {
    // BCryptHashData takes a ULONG length: larger inputs go in slices.
    auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
    while (size > 0) {
        const ULONG n = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        check(::BCryptHashData(impl_->hash, bytes, n, 0));
        bytes += n;
        size -= n;
    }
}

Sha256Digest Sha256::finish() {
    Sha256Digest out{};
    check(::BCryptFinishHash(impl_->hash, out.data(), static_cast<ULONG>(out.size()), 0));
    return out;
}

void Sha256::reset() {
    // A reusable hash has no reset of its own; finishing it is one.
    Sha256Digest discarded{};
    check(::BCryptFinishHash(impl_->hash, discarded.data(), static_cast<ULONG>(discarded.size()), 0));
}

Sha256 Sha256::snapshot() const {
    BCRYPT_HASH_HANDLE copy = nullptr;
    check(::BCryptDuplicateHash(impl_->hash, &copy, nullptr, 0, 0));
    return Sha256(std::make_unique<Impl>(copy));
}

Sha256Digest Sha256::digest_so_far() const {
    return snapshot().finish();
}

}  // namespace brenvo
