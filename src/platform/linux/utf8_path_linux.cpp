#include <utility>

#include "base/unicode.h"
#include "platform/utf8_path.h"

namespace brenvo {

// A Linux path is bytes; the program's paths are UTF-8 bytes already.
std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::string(utf8));
}

std::filesystem::path path_from_utf8(std::string&& utf8) {
    return std::filesystem::path(std::move(utf8));
}

std::string path_to_utf8(const std::filesystem::path& p) {
    return lossy_utf8(p.native());
}

std::optional<std::string> path_to_utf8_exact(const std::filesystem::path& p) {
    if (!is_valid_utf8(p.native())) return std::nullopt;
    return p.native();
}

std::string path_to_system_text(const std::filesystem::path& p) {
    return p.native();
}

}  // namespace brenvo
