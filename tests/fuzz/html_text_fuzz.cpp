// Release notes as plain text: no script or style block survives, the text
// has no carriage return, no blank line at either end and never two blank
// lines in a row, and UTF-8 in gives UTF-8 out.
#include <algorithm>
#include <cctype>
#include <string>

#include "backend/update/update.h"
#include "base/unicode.h"
#include "fuzz_support.h"

namespace {

bool contains_nocase(const std::string& text, std::string_view word) {
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenvo;
    const std::string_view html = fuzz::as_text(data, size);

    for (std::string_view name : {"script", "style"}) {
        const std::string kept = remove_tag_blocks(std::string(html), name);
        FUZZ_CHECK(!contains_nocase(kept, "<" + std::string(name)));
        FUZZ_CHECK(kept.size() <= html.size());
    }

    const std::string text = html_to_text(html);
    FUZZ_CHECK(text.find('\r') == std::string::npos);
    FUZZ_CHECK(text.empty() || (text.front() != '\n' && text.back() != '\n'));
    FUZZ_CHECK(text.find("\n\n\n") == std::string::npos);
    if (is_valid_utf8(html)) FUZZ_CHECK(is_valid_utf8(text));
    return 0;
}
