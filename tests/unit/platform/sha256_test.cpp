#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace brenvo {
namespace {

struct Vector {
    std::string input;
    const char* hex;
};

// FIPS 180-4 example messages plus the empty message.
TEST(Sha256, KnownVectors) {
    const Vector cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(sha256_hex_of(c.input), c.hex) << c.input.size();
}

TEST(Sha256, StreamingInChunksEqualsOneShotAndObjectRestartsAfterFinish) {
    std::string data;
    for (int i = 0; i < 200000; ++i) data.push_back(static_cast<char>(i * 31 + 7));
    const std::string whole = sha256_hex_of(data);

    Sha256 h;
    // Uneven chunks that straddle the 64-byte block boundary.
    std::size_t pos = 0, step = 1;
    while (pos < data.size()) {
        std::size_t n = std::min(step, data.size() - pos);
        h.update(data.data() + pos, n);
        pos += n;
        step = step * 3 % 65537 + 1;
    }
    EXPECT_EQ(sha256_hex(h.finish()), whole);

    h.update("abc");
    EXPECT_EQ(sha256_hex(h.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    h.update("garbage");
    h.reset();
    EXPECT_EQ(sha256_hex(h.finish()), sha256_hex_of(""));
}

TEST(Sha256, SavedStateContinuesOnItsOwn) {
    const std::string head(100, 'h'), tail = "tail bytes";
    Sha256 h;
    h.update(head);
    Sha256 saved = h.snapshot();
    // Reading the digest so far ends neither computation.
    EXPECT_EQ(sha256_hex(h.digest_so_far()), sha256_hex_of(head));
    h.update("other");
    saved.update(tail);
    EXPECT_EQ(sha256_hex(saved.finish()), sha256_hex_of(head + tail));
    EXPECT_EQ(sha256_hex(h.finish()), sha256_hex_of(head + "other"));
}

}  // namespace
}  // namespace brenvo
