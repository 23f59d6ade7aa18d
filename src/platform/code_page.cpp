#include "platform/code_page.h"

#include <algorithm>

#include "base/unicode.h"
#include "platform/code_page_native.h"

namespace brenvo {

std::optional<std::string> code_page_to_utf8(std::string_view bytes, unsigned code_page) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    if (code_page == 65001) {
        if (is_valid_utf8(bytes)) return std::string(bytes);
        return std::nullopt;
    }
    return decode_code_page(bytes, code_page);
}

}  // namespace brenvo
