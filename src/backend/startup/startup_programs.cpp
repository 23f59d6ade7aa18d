#include "backend/startup/startup_programs.h"

#include <variant>

#include "backend/startup/startup_items.h"
#include "base/unicode.h"
#include "core/path_util.h"
#include "platform/file_io.h"

namespace brenvo {
namespace {

// Shell link flags and the offsets of the fields read here.
constexpr std::uint32_t kHasTargetIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t kEnvironmentBlockSignature = 0xA0000001;
constexpr std::uint32_t kShellLinkHeaderSize = 0x4C;
constexpr std::uint8_t kShellLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

struct LinkReader {
    std::string_view bytes;

    bool has(std::size_t at, std::size_t n) const { return at <= bytes.size() && n <= bytes.size() - at; }
    std::optional<std::uint32_t> u32(std::size_t at) const {
        if (!has(at, 4)) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    }
    std::optional<std::uint16_t> u16(std::size_t at) const {
        if (!has(at, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                          (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
    }
    // A NUL-ended text from `at` up to `end`: the system's code page (read
    // as UTF-8, which ASCII paths are) or UTF-16.
    std::optional<std::string> narrow_text(std::size_t at, std::size_t end) const {
        if (at >= end || end > bytes.size()) return std::nullopt;
        const std::size_t nul = bytes.find('\0', at);
        if (nul == std::string_view::npos || nul >= end) return std::nullopt;
        return lossy_utf8(bytes.substr(at, nul - at));
    }
    std::optional<std::string> wide_text(std::size_t at, std::size_t end) const {
        if (at >= end || end > bytes.size()) return std::nullopt;
        for (std::size_t i = at; i + 1 < end; i += 2)
            if (bytes[i] == '\0' && bytes[i + 1] == '\0')
                return utf16le_bytes_to_utf8(reinterpret_cast<const std::uint8_t*>(bytes.data() + at),
                                             i - at);
        return std::nullopt;
    }
};

std::optional<std::string> link_info_target(const LinkReader& r, std::size_t at) {
    const std::optional<std::uint32_t> size = r.u32(at), header = r.u32(at + 4), flags = r.u32(at + 8),
                                       base = r.u32(at + 16), suffix = r.u32(at + 24);
    if (!size || !header || !flags || !base || !suffix || !r.has(at, *size)) return std::nullopt;
    if (!(*flags & kVolumeIdAndLocalBasePath)) return std::nullopt;  // a network share's
    const std::size_t end = at + *size;
    if (*header >= 0x24) {
        const std::optional<std::uint32_t> wide_base = r.u32(at + 28), wide_suffix = r.u32(at + 32);
        if (wide_base && wide_suffix && *wide_base != 0) {
            std::optional<std::string> b = r.wide_text(at + *wide_base, end);
            std::optional<std::string> s = r.wide_text(at + *wide_suffix, end);
            if (b) return *b + s.value_or("");
        }
    }
    std::optional<std::string> b = r.narrow_text(at + *base, end);
    if (!b) return std::nullopt;
    return *b + r.narrow_text(at + *suffix, end).value_or("");
}

// The target of the environment-variables block among the extra data.
std::optional<std::string> environment_block_target(const LinkReader& r) {
    // The block is found by its size and signature wherever it lies: the
    // string data before it has lengths of its own that a damaged file may
    // get wrong, and a wrong match only protects one more place.
    constexpr std::size_t kBlockSize = 0x314, kAnsi = 8, kUnicode = 8 + 260;
    for (std::size_t at = kShellLinkHeaderSize; r.has(at, kBlockSize); ++at) {
        if (r.u32(at) != kBlockSize || r.u32(at + 4) != kEnvironmentBlockSignature) continue;
        if (auto wide = r.wide_text(at + kUnicode, at + kBlockSize); wide && !wide->empty()) return wide;
        return r.narrow_text(at + kAnsi, at + kUnicode);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> shortcut_target(std::string_view bytes) {
    const LinkReader r{bytes};
    if (r.u32(0) != kShellLinkHeaderSize || !r.has(4, 16) ||
        bytes.substr(4, 16) != std::string_view(reinterpret_cast<const char*>(kShellLinkClsid), 16))
        return std::nullopt;
    const std::optional<std::uint32_t> flags = r.u32(0x14);
    if (!flags) return std::nullopt;
    std::size_t at = kShellLinkHeaderSize;
    if (*flags & kHasTargetIdList) {
        const std::optional<std::uint16_t> id_list = r.u16(at);
        if (!id_list) return std::nullopt;
        at += 2 + *id_list;
    }
    if (*flags & kHasLinkInfo)
        if (std::optional<std::string> t = link_info_target(r, at); t && !trim(*t).empty()) return t;
    std::optional<std::string> t = environment_block_target(r);
    if (t && trim(*t).empty()) return std::nullopt;
    return t;
}

std::optional<std::string> shortcut_target_of(const std::filesystem::path& file) {
    const fs::WholeFileRead read = fs::read_whole_file(file, kShortcutMaxBytes);
    if (!read.bytes) return std::nullopt;
    return shortcut_target(*read.bytes);
}

std::vector<std::string> startup_program_texts() {
    std::vector<std::string> out;
    for (const StartupItem& item : enumerate_startup_items()) {
        if (const auto* value = std::get_if<StartupRegistryLocation>(&item.location)) {
            if (std::optional<std::string> program = extract_program_path(value->value))
                out.push_back(std::move(*program));
            continue;
        }
        const auto& file = std::get<StartupFolderLocation>(item.location);
        const std::filesystem::path& held = file.in_backup ? file.backup_path : file.path;
        out.push_back(path_text(held));
        if (ascii_lowered(path_text(held.extension())) == ".lnk")
            if (std::optional<std::string> target = shortcut_target_of(held))
                out.push_back(std::move(*target));
    }
    return out;
}

}  // namespace brenvo
