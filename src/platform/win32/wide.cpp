#include "platform/win32/wide.h"

#include "base/unicode.h"
#include "platform/utf8_path.h"

namespace brenvo::win {

std::wstring widen(std::string_view utf8) {
    const std::u16string u16 = utf8_to_utf16(utf8);
    return std::wstring(u16.begin(), u16.end());
}

std::string narrow(std::wstring_view wide) {
    return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(widen(utf8));
}

std::string path_to_utf8(const std::filesystem::path& p) {
    return narrow(p.native());
}

}  // namespace brenvo::win

namespace brenvo {

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return win::path_from_utf8(utf8);
}

std::filesystem::path path_from_utf8(std::string&& utf8) {
    return win::path_from_utf8(utf8);
}

std::string path_to_utf8(const std::filesystem::path& p) {
    return win::path_to_utf8(p);
}

std::optional<std::string> path_to_utf8_exact(const std::filesystem::path& p) {
    // NTFS names are UTF-16 units unchecked: a surrogate without its partner
    // is a legal name that no UTF-8 text spells.
    const std::wstring& wide = p.native();
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const wchar_t u = wide[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            return std::nullopt;
        }
    }
    return win::narrow(wide);
}

std::string path_to_system_text(const std::filesystem::path& p) {
    return win::path_to_utf8(p);
}

}  // namespace brenvo
