// The texts of a digest, the same whatever provider computes it.
#include "platform/sha256.h"

namespace brenvo {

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
