// The hash behaviour tests of the other system, run against the system's own
// provider: one set of cases, both builds.
#include "unit/platform/sha256_test.cpp"

namespace brenvo {
namespace {

// A copy of the provider's hash object must start over after finishing, as
// the original does, or a saved state fed again would stop the process.
TEST(Sha256, SavedStateStartsOverAfterFinish) {
    Sha256 h;
    h.update("head");
    Sha256 saved = h.snapshot();
    EXPECT_EQ(sha256_hex(saved.finish()), sha256_hex_of("head"));
    saved.update("abc");
    EXPECT_EQ(sha256_hex(saved.finish()), sha256_hex_of("abc"));
    EXPECT_EQ(sha256_hex(h.finish()), sha256_hex_of("head"));
}

}  // namespace
}  // namespace brenvo
