// The settings file: any text either fails the strict read or reads to
// settings whose own text reads back to the same settings, byte for byte.
#include "core/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenvo;
    const auto parsed = parse_settings(fuzz::as_text(data, size));
    if (!parsed) return 0;
    const std::string text = serialize_settings(*parsed);
    const auto again = parse_settings(text);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *parsed);
    FUZZ_CHECK(serialize_settings(*again) == text);
    return 0;
}
