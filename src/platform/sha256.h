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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// 64 lower-case hexadecimal characters.
std::string sha256_hex(const Sha256Digest& digest);
// Digest of a whole byte string, as 64 lower-case hexadecimal characters.
std::string sha256_hex_of(std::string_view bytes);

}  // namespace brenvo
