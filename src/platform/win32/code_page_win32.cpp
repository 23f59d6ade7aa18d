#include <windows.h>

#include "platform/code_page.h"
#include "platform/code_page_native.h"
#include "platform/win32/wide.h"

namespace brenvo {

unsigned ansi_code_page() {
    return ::GetACP();
}

std::optional<std::string> decode_code_page(std::string_view bytes, unsigned code_page) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    const int size = static_cast<int>(bytes.size());
    const int n = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    if (::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n) != n)
        return std::nullopt;
    return win::narrow(wide);
}

}  // namespace brenvo
