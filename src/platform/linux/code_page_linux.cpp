#include <iconv.h>

#include <charconv>

#include "base/unicode.h"
#include "platform/code_page.h"
#include "platform/code_page_native.h"
#include "platform/registry.h"

namespace brenvo {

namespace {

constexpr std::string_view kCodePageKey = "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";

}  // namespace

unsigned ansi_code_page() {
    RegResult<RegistryValue> value = registry().query_value(RegistryRoot::Hklm64, kCodePageKey, "ACP");
    if (!value.ok() || (value.value.type != regtype::kSz && value.value.type != regtype::kExpandSz))
        return kDefaultAnsiCodePage;
    std::string text = utf16le_bytes_to_utf8(value.value.data.data(), value.value.data.size());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    const std::string_view digits = trim_view(text);
    unsigned code_page = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code_page);
    if (error != std::errc() || end != digits.data() + digits.size() || code_page == 0)
        return kDefaultAnsiCodePage;
    return code_page;
}

std::optional<std::string> decode_code_page(std::string_view bytes, unsigned code_page) {
    // glibc knows Windows' code pages by these names: CP936, CP1252, CP932, ...
    const std::string name = "CP" + std::to_string(code_page);
    iconv_t cd = ::iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in(bytes);
    std::string out(in.size() * 4 + 4, '\0');
    char* src = in.data();
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    const std::size_t r = ::iconv(cd, &src, &src_left, &dst, &dst_left);
    ::iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || src_left != 0) return std::nullopt;
    out.resize(out.size() - dst_left);
    return out;
}

}  // namespace brenvo
