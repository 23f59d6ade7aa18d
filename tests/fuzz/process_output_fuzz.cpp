// A tool's output bytes as text: always valid UTF-8, and valid UTF-8 without
// a UTF-16 byte-order mark is kept as it is.
#include "base/unicode.h"
#include "core/command.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenvo;
    const std::string_view bytes = fuzz::as_text(data, size);
    const std::string text = decode_process_output(bytes);
    FUZZ_CHECK(is_valid_utf8(text));
    const bool marked =
        size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    if (!marked && is_valid_utf8(bytes)) FUZZ_CHECK(text == bytes);
    (void)command_output_text(bytes, bytes);
    return 0;
}
