#pragma once
// SHA-256 (FIPS 180-4). Features hash through this interface only, so a build
// for another system can put that system's hash provider behind it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace brenvo {

using Sha256Digest = std::array<std::uint8_t, 32>;

// A streaming computation: feed bytes with update(), then finish() once.
// After finish() the object starts over as a fresh computation.
// The running state can be saved (snapshot) and continued later, so a
// content can be hashed in pieces read at different times without reading
// any byte twice.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(const void* data, std::size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    Sha256Digest finish();
    // Drops what was fed so far.
    void reset();

    // A computation that has been fed the same bytes and continues on its
    // own: feeding either one leaves the other as it was.
    Sha256 snapshot() const;
    // The digest of the bytes fed so far, without ending the computation.
    Sha256Digest digest_so_far() const;

private:
    struct Impl;
    explicit Sha256(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// 64 lower-case hexadecimal characters.
std::string sha256_hex(const Sha256Digest& digest);
// Digest of a whole byte string, as 64 lower-case hexadecimal characters.
std::string sha256_hex_of(std::string_view bytes);

}  // namespace brenvo
