#pragma once
// What each system's code-page file provides to code_page.cpp.
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

// `bytes` (not plain ASCII) in `code_page` as UTF-8: the system's own
// conversion on Windows, iconv here.
std::optional<std::string> decode_code_page(std::string_view bytes, unsigned code_page);

}  // namespace brenvo
