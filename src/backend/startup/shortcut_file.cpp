#include "backend/startup/shortcut_file.h"

#include "base/unicode.h"
#include "platform/code_page.h"
#include "platform/file_io.h"

namespace brenvo {
namespace {

// Link flags.
constexpr std::uint32_t kHasTargetIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kHasName = 0x4;
constexpr std::uint32_t kHasRelativePath = 0x8;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kHasArguments = 0x20;
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kIsUnicode = 0x80;
// Link information flags.
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
// Extra data.
constexpr std::uint32_t kEnvironmentBlockSignature = 0xA0000001;
constexpr std::uint32_t kEnvironmentBlockSize = 0x314;
// A file entry item's extension block with its Unicode name.
constexpr std::uint32_t kFileEntryExtensionSignature = 0xBEEF0004;

constexpr std::uint32_t kShellLinkHeaderSize = 0x4C;
constexpr std::uint8_t kShellLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// The root item of every file-system path: the computer, {20D04FE0-3AEA-1069-A2D8-08002B30309D}.
constexpr std::uint8_t kMyComputerClsid[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                               0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

// Little-endian fields of a byte range, every read checked against its end.
struct LinkBytes {
    std::string_view bytes;
    unsigned code_page = kDefaultAnsiCodePage;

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
    // Code-page text: that code page's, or as much as can be read of it when
    // it is not valid there (a name that does not exist then protects nothing).
    std::string code_page_text(std::string_view raw) const {
        if (std::optional<std::string> text = code_page_to_utf8(raw, code_page)) return *text;
        return lossy_utf8(raw);
    }
    static std::string utf16_text(std::string_view raw) {
        return utf16le_bytes_to_utf8(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
    }
    // A NUL-ended text in [at, end): code-page bytes, or UTF-16 units.
    std::optional<std::string> narrow_z(std::size_t at, std::size_t end) const {
        if (at >= end || end > bytes.size()) return std::nullopt;
        const std::size_t nul = bytes.find('\0', at);
        if (nul == std::string_view::npos || nul >= end) return std::nullopt;
        return code_page_text(bytes.substr(at, nul - at));
    }
    std::optional<std::string> wide_z(std::size_t at, std::size_t end) const {
        if (const std::optional<std::size_t> nul = wide_nul(at, end))
            return utf16_text(bytes.substr(at, *nul - at));
        return std::nullopt;
    }
    // Where the NUL unit that ends the UTF-16 text at `at` lies, before `end`.
    std::optional<std::size_t> wide_nul(std::size_t at, std::size_t end) const {
        if (at >= end || end > bytes.size()) return std::nullopt;
        for (std::size_t i = at; i + 1 < end; i += 2)
            if (bytes[i] == '\0' && bytes[i + 1] == '\0') return i;
        return std::nullopt;
    }
};

// A name of a path: not empty, no separator, not "." or "..".
bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/") == std::string_view::npos;
}

// The Unicode name in a file entry item's extension block at `at`, when
// the block is one: its size, signature and version place the name. Wine
// writes the block of version 3 without its version and signature (zeros in
// their place); such a block is taken only where it runs to the item's end,
// as Wine's does.
std::optional<std::string> extension_block_name(const LinkBytes& item, std::size_t at) {
    const std::optional<std::uint16_t> size = item.u16(at), version = item.u16(at + 2);
    if (!size || !version || *size < 8 || !item.has(at, *size)) return std::nullopt;
    std::size_t name = at + 20;
    if (item.u32(at + 4) == kFileEntryExtensionSignature) {
        if (*version < 3) return std::nullopt;
        if (*version >= 7) name += 18;
        if (*version >= 8) name += 4;
        if (*version >= 9) name += 4;
    } else if (*version != 0 || item.u32(at + 4) != 0u || at + *size != item.bytes.size()) {
        return std::nullopt;
    }
    // The block ends with the offset of its first extension within the item.
    return item.wide_z(name, at + *size - 2);
}

// The name of a file entry item (a folder or a file): the Unicode name of
// its extension block where it has one, else its primary name (UTF-16 when
// the item says so, else code-page text).
std::optional<std::string> file_entry_name(const LinkBytes& item) {
    const std::optional<std::uint16_t> type = item.u16(2);
    if (!type) return std::nullopt;
    constexpr std::size_t kPrimaryName = 14;
    const bool unicode = (*type & 0x04) != 0;
    std::optional<std::string> primary;
    std::size_t after = 0;
    if (unicode) {
        if (const std::optional<std::size_t> nul = item.wide_nul(kPrimaryName, item.bytes.size())) {
            primary = LinkBytes::utf16_text(item.bytes.substr(kPrimaryName, *nul - kPrimaryName));
            after = *nul + 2;
        }
    } else {
        const std::size_t nul = item.bytes.find('\0', kPrimaryName);
        if (nul != std::string_view::npos) {
            primary = item.code_page_text(item.bytes.substr(kPrimaryName, nul - kPrimaryName));
            after = nul + 1;
        }
    }
    if (primary) {
        if (after % 2) ++after;  // the extension block starts on an even offset
        if (std::optional<std::string> name = extension_block_name(item, after)) return name;
    }
    // The last two bytes of an item with extensions give where the first one starts.
    if (const std::optional<std::uint16_t> first = item.u16(item.bytes.size() - 2);
        first && *first >= kPrimaryName)
        if (std::optional<std::string> name = extension_block_name(item, *first)) return name;
    return primary;
}

// The path the ID list's items name: the computer, a drive, then folders and
// a file. Absent for a list that names anything else (a network place, a
// shell folder, a control panel item) or is damaged.
std::optional<std::string> id_list_path(const LinkBytes& r, std::size_t at, std::size_t end) {
    std::string path;
    bool drive = false;
    std::size_t names = 0;
    for (std::size_t index = 0;; ++index) {
        const std::optional<std::uint16_t> size = r.u16(at);
        if (!size || at + 2 > end) return std::nullopt;
        if (*size == 0) break;  // the terminal item
        if (*size < 3 || at + *size > end) return std::nullopt;
        const LinkBytes item{r.bytes.substr(at, *size), r.code_page};
        const std::uint8_t type = static_cast<std::uint8_t>(item.bytes[2]);
        at += *size;
        if (index == 0 && type == 0x1F) {
            if (!item.has(4, 16) || item.bytes.substr(4, 16) !=
                                        std::string_view(reinterpret_cast<const char*>(kMyComputerClsid), 16))
                return std::nullopt;
            continue;
        }
        if (!drive) {
            // A drive: "C:\" in ASCII after the type.
            if ((type & 0x70) != 0x20 || !item.has(3, 2)) return std::nullopt;
            const char letter = item.bytes[3];
            if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) ||
                item.bytes[4] != ':')
                return std::nullopt;
            path = {letter, ':'};
            drive = true;
            continue;
        }
        if ((type & 0x70) != 0x30) return std::nullopt;
        std::optional<std::string> name = file_entry_name(item);
        if (!name || !is_plain_name(*name)) return std::nullopt;
        path += "\\" + *name;
        ++names;
    }
    if (!drive || names == 0) return std::nullopt;
    return path;
}

// Base path and suffix as one path; a separator is put between them when
// neither has one there.
std::string joined_path(std::string base, std::string_view suffix) {
    if (!suffix.empty() && !base.empty() && base.back() != '\\' && suffix.front() != '\\') base += '\\';
    return base + std::string(suffix);
}

// The link information at `at` (its size checked by the caller).
void read_link_info(const LinkBytes& r, std::size_t at, std::size_t end, ShortcutFields& out) {
    const std::optional<std::uint32_t> header = r.u32(at + 4), flags = r.u32(at + 8), base = r.u32(at + 16),
                                       suffix = r.u32(at + 24);
    if (!header || !flags || !base || !suffix || *header < 0x1C || *header > end - at) return;
    if (!(*flags & kVolumeIdAndLocalBasePath)) return;  // a network share's
    if (*header >= 0x24) {
        const std::optional<std::uint32_t> wide_base = r.u32(at + 28), wide_suffix = r.u32(at + 32);
        if (wide_base && *wide_base != 0) {
            if (std::optional<std::string> b = r.wide_z(at + *wide_base, end)) {
                std::optional<std::string> s;
                if (wide_suffix && *wide_suffix != 0) s = r.wide_z(at + *wide_suffix, end);
                if (!s) s = r.narrow_z(at + *suffix, end);
                out.local_path = joined_path(*b, s.value_or(""));
                out.local_path_unicode = true;
                return;
            }
        }
    }
    if (std::optional<std::string> b = r.narrow_z(at + *base, end))
        out.local_path = joined_path(*b, r.narrow_z(at + *suffix, end).value_or(""));
}

}  // namespace

std::optional<ShortcutFields> read_shortcut(std::string_view bytes, unsigned code_page) {
    const LinkBytes r{bytes, code_page};
    if (r.u32(0) != kShellLinkHeaderSize || !r.has(4, 16) ||
        bytes.substr(4, 16) != std::string_view(reinterpret_cast<const char*>(kShellLinkClsid), 16))
        return std::nullopt;
    const std::optional<std::uint32_t> flags = r.u32(0x14);
    if (!flags || !r.has(0, kShellLinkHeaderSize)) return std::nullopt;
    ShortcutFields out;
    std::size_t at = kShellLinkHeaderSize;
    if (*flags & kHasTargetIdList) {
        const std::optional<std::uint16_t> size = r.u16(at);
        if (!size || !r.has(at + 2, *size)) return std::nullopt;
        out.id_list_path = id_list_path(r, at + 2, at + 2 + *size);
        at += 2 + *size;
    }
    if (*flags & kHasLinkInfo) {
        const std::optional<std::uint32_t> size = r.u32(at);
        if (!size || *size < 4 || !r.has(at, *size)) return std::nullopt;
        read_link_info(r, at, at + *size, out);
        at += *size;
    }
    // The string data, in this order, each a count of characters and the characters.
    const bool unicode = (*flags & kIsUnicode) != 0;
    for (const std::uint32_t field :
         {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation}) {
        if (!(*flags & field)) continue;
        const std::optional<std::uint16_t> count = r.u16(at);
        const std::size_t length = count ? (unicode ? 2u : 1u) * *count : 0;
        if (!count || !r.has(at + 2, length)) return std::nullopt;
        std::string_view raw = bytes.substr(at + 2, length);
        // Wine counts the terminating NUL in; the system reads up to it.
        if (unicode) {
            for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
                if (raw[i] == '\0' && raw[i + 1] == '\0') {
                    raw = raw.substr(0, i);
                    break;
                }
        } else {
            raw = raw.substr(0, raw.find('\0'));
        }
        const std::string text = unicode ? LinkBytes::utf16_text(raw) : r.code_page_text(raw);
        if (field == kHasRelativePath) out.relative_path = text;
        if (field == kHasWorkingDir) out.working_dir = text;
        if (field == kHasArguments) out.arguments = text;
        at += 2 + length;
    }
    // The extra data: blocks of a size and a signature, up to one smaller than 4 bytes.
    for (;;) {
        const std::optional<std::uint32_t> size = r.u32(at);
        if (!size || *size < 4 || !r.has(at, *size)) break;
        if (*size == kEnvironmentBlockSize && r.u32(at + 4) == kEnvironmentBlockSignature) {
            constexpr std::size_t kAnsi = 8, kUnicode = 8 + 260;
            std::optional<std::string> target = r.wide_z(at + kUnicode, at + *size);
            if (!target || target->empty()) target = r.narrow_z(at + kAnsi, at + kUnicode);
            if (target && !target->empty()) out.environment_target = std::move(target);
        }
        at += *size;
    }
    return out;
}

std::optional<std::string> shortcut_target(const ShortcutFields& f) {
    auto present = [](const std::optional<std::string>& text) { return text && !trim_view(*text).empty(); };
    if (f.local_path_unicode && present(f.local_path)) return f.local_path;
    if (present(f.id_list_path)) return f.id_list_path;
    if (present(f.environment_target)) return f.environment_target;
    if (present(f.local_path)) return f.local_path;
    return std::nullopt;
}

std::optional<std::string> shortcut_target(std::string_view bytes) {
    const std::optional<ShortcutFields> fields = read_shortcut(bytes, ansi_code_page());
    if (!fields) return std::nullopt;
    return shortcut_target(*fields);
}

std::optional<ShortcutFields> read_shortcut_file(const std::filesystem::path& file, unsigned code_page) {
    const fs::WholeFileRead read = fs::read_whole_file(file, kShortcutMaxBytes);
    if (!read.bytes) return std::nullopt;
    return read_shortcut(*read.bytes, code_page);
}

}  // namespace brenvo
