#include "backend/pages/program_icons.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "core/path_util.h"
#include "core/registry_read.h"
#include "core/text_util.h"
#include "platform/icon_extract.h"
#include "platform/registry.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "system/software_inventory.h"

namespace brenvo {
namespace {

constexpr std::size_t kPixelBytes =
    static_cast<std::size_t>(kProgramIconSize) * static_cast<std::size_t>(kProgramIconSize) * 4;

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

// A signed 32-bit index of "+", "-" and digits; 0 when it does not parse
// ("--1", "1-", a value out of range).
std::int32_t parse_icon_index(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return 0;
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<std::int32_t>(value);
}

bool is_index_text(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c == '+' || c == '-' || (c >= '0' && c <= '9');
    });
}

std::string_view strip_quotes(std::string_view text) {
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return text;
}

// The value split at its index: the path part as written, and the index (0
// when there is none).
std::pair<std::string_view, std::int32_t> split_icon_value(std::string_view text) {
    const std::string_view t = trim_view(text);
    if (const std::size_t comma = t.rfind(','); comma != std::string_view::npos) {
        const std::string_view after = trim_view(t.substr(comma + 1));
        if (is_index_text(after)) return {t.substr(0, comma), parse_icon_index(after)};
    }
    return {t, 0};
}

// The packed code's ProductIcon, under the per-user keys first.
std::optional<IconLocation> product_icon(const std::string& packed, const SoftwareItem& item) {
    const std::string subkeys[] = {"Software\\Classes\\Installer\\Products\\" + packed,
                                   "Software\\Microsoft\\Installer\\Products\\" + packed};
    // The per-user hive has one view; the machine's 64-bit view comes before its 32-bit one.
    const std::vector<RegistryRoot> hives[] = {{RegistryRoot::Hkcu},
                                               {RegistryRoot::Hklm64, RegistryRoot::Hklm32}};
    for (const auto& views : hives) {
        for (const std::string& subkey : subkeys) {
            for (RegistryRoot view : views) {
                RegResult<RegistryKey> key = open_registry_key(view, subkey, RegistryAccess::Read);
                if (!key.ok()) continue;
                const std::string value = registry_text_value(read_registry_string(key.value, "ProductIcon"));
                if (auto found = parse_icon_location(value, item)) return found;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<IconLocation> find_program_icon(const SoftwareItem& item) {
    for (const std::string* text : {&item.display_icon, &item.install_location, &item.uninstall_string})
        if (auto found = parse_icon_location(trim(*text), item)) return found;
    std::optional<std::string> code;
    for (const std::string* text : {&item.registry_key, &item.uninstall_string, &item.quiet_uninstall_string})
        if ((code = find_product_code(*text))) break;
    if (!code) return std::nullopt;
    std::optional<std::string> packed = pack_product_code(*code);
    if (!packed) return std::nullopt;
    return product_icon(*packed, item);
}

std::string icon_file_text(std::string_view text) {
    return trim(strip_quotes(trim_view(split_icon_value(text).first)));
}

std::optional<IconLocation> parse_icon_location(std::string_view text, const SoftwareItem& item) {
    const std::int32_t index = split_icon_value(text).second;
    const std::string path = icon_file_text(text);
    if (path.empty()) return std::nullopt;
    const std::string expanded = expand_env_vars(path);
    if (auto found = resolve_icon_file(expanded, index, item)) return found;
    std::optional<std::string> program = extract_program_path(expanded);
    if (!program) return std::nullopt;
    const std::string program_path = expand_env_vars(*program);
    if (program_path == expanded) return std::nullopt;
    return resolve_icon_file(program_path, index, item);
}

std::optional<IconLocation> resolve_icon_file(std::string_view path, std::int32_t index,
                                              const SoftwareItem& item) {
    // A relative path would name a place under the working folder.
    std::optional<std::filesystem::path> local = windows_path_to_local(path);
    if (!local || !local->is_absolute()) return std::nullopt;
    const fs::InfoResult info = fs::file_info(*local, /*follow_links=*/true);
    if (info.error) return std::nullopt;
    if (info.info.kind == fs::FileKind::Regular) return IconLocation{*local, index};
    if (info.info.kind != fs::FileKind::Directory) return std::nullopt;

    struct Candidate {
        ProgramFileMatch match;
        std::filesystem::path file;
    };
    std::vector<Candidate> candidates;
    ExeListing listing = list_exe_files(*local);
    while (std::optional<std::filesystem::path> file = next_exe_file(listing))
        candidates.push_back({program_file_match(item, *file), std::move(*file)});
    if (candidates.empty()) return std::nullopt;
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        const ProgramFileMatch &x = a.match, &y = b.match;
        if (x.auxiliary != y.auxiliary) return !x.auxiliary;
        if (x.match_class != y.match_class) return x.match_class < y.match_class;
        if (x.distance != y.distance) return x.distance < y.distance;
        return x.stem < y.stem;
    });
    // The icon value's index belongs to the file it named, not to this one.
    return IconLocation{candidates.front().file, 0};
}

ExeListing list_exe_files(const std::filesystem::path& dir) {
    return ExeListing{dir, fs::list_directory(dir), 0};
}

std::optional<std::filesystem::path> next_exe_file(ExeListing& listing) {
    const auto& entries = listing.listing.entries;
    while (listing.next < entries.size()) {
        const fs::DirEntry& e = entries[listing.next++];
        if (e.kind != fs::FileKind::Regular) continue;
        const std::size_t dot = e.name.rfind('.');
        if (dot == std::string::npos || !iequals_ascii(std::string_view(e.name).substr(dot + 1), "exe"))
            continue;
        return listing.dir / path_from_utf8(e.name);
    }
    return std::nullopt;
}

std::optional<std::string> find_product_code(std::string_view text) {
    for (std::size_t j = 0; j + 37 < text.size(); ++j) {
        if (text[j] != '{' || text[j + 37] != '}') continue;
        bool ok = true;
        for (std::size_t k = 0; k < 36 && ok; ++k) {
            const char c = text[j + 1 + k];
            ok = (k == 8 || k == 13 || k == 18 || k == 23) ? c == '-' : is_hex(c);
        }
        if (!ok) continue;
        std::string code = "{";
        for (std::size_t k = 0; k < 36; ++k) code.push_back(ascii_upper(text[j + 1 + k]));
        code.push_back('}');
        return code;
    }
    return std::nullopt;
}

std::optional<std::string> pack_product_code(std::string_view product_code) {
    std::string hex;
    for (char c : product_code)
        if (c != '{' && c != '}' && c != '-') hex.push_back(c);
    if (hex.size() != 32 || !std::all_of(hex.begin(), hex.end(), is_hex)) return std::nullopt;
    std::string packed;
    auto reversed = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from + count; i > from; --i) packed.push_back(ascii_upper(hex[i - 1]));
    };
    reversed(0, 8);
    reversed(8, 4);
    reversed(12, 4);
    for (std::size_t pair = 16; pair < 32; pair += 2) reversed(pair, 2);
    return packed;
}

bool drawing_has_alpha(std::span<const std::uint8_t> black) {
    for (std::size_t i = 3; i < black.size(); i += 4)
        if (black[i] != 0) return true;
    return false;
}

ui::Image picture_from_alpha(std::span<const std::uint8_t> black, int size) {
    ui::Image out{size, size, std::vector<std::uint8_t>(black.size())};
    for (std::size_t i = 0; i + 3 < black.size(); i += 4) {
        const unsigned b = black[i], g = black[i + 1], r = black[i + 2], a = black[i + 3];
        out.rgba[i] = static_cast<std::uint8_t>((r * a + 127) / 255);
        out.rgba[i + 1] = static_cast<std::uint8_t>((g * a + 127) / 255);
        out.rgba[i + 2] = static_cast<std::uint8_t>((b * a + 127) / 255);
        out.rgba[i + 3] = static_cast<std::uint8_t>(a);
    }
    return out;
}

ui::Image picture_from_backgrounds(std::span<const std::uint8_t> black, std::span<const std::uint8_t> white,
                                   int size) {
    ui::Image out{size, size, std::vector<std::uint8_t>(black.size())};
    for (std::size_t i = 0; i + 3 < black.size() && i + 3 < white.size(); i += 4) {
        int lighter = 0;
        for (int c = 0; c < 3; ++c) lighter = std::max(lighter, white[i + c] - black[i + c]);
        out.rgba[i] = black[i + 2];
        out.rgba[i + 1] = black[i + 1];
        out.rgba[i + 2] = black[i];
        out.rgba[i + 3] = static_cast<std::uint8_t>(255 - lighter);
    }
    return out;
}

ui::Image draw_program_icon(const IconLocation& location) {
    IconExtractor& extractor = icon_extractor();
    std::unique_ptr<ExtractedIcon> icon = extractor.extract(location.file, location.index, kProgramIconSize);
    // The fallback of Windows' ExtractIconExW: an index below 1 is read as 0.
    if (!icon && location.index < 0) icon = extractor.extract(location.file, 0, kProgramIconSize);
    if (!icon) return {};
    std::vector<std::uint8_t> pixels(kPixelBytes, 0x00);
    if (!icon->draw(pixels, kProgramIconSize)) return {};
    const std::vector<std::uint8_t> black = pixels;
    if (drawing_has_alpha(black)) return picture_from_alpha(black, kProgramIconSize);
    std::fill(pixels.begin(), pixels.end(), 0xFF);
    if (!icon->draw(pixels, kProgramIconSize)) return {};
    return picture_from_backgrounds(black, pixels, kProgramIconSize);
}

namespace {

class InstalledProgramIcons : public ProgramIconSource {
public:
    ui::Image icon_image(const SoftwareItem& item) override {
        std::optional<IconLocation> location = find_program_icon(item);
        return location ? draw_program_icon(*location) : ui::Image{};
    }
};

}  // namespace

ProgramIconSource& installed_program_icons() {
    static InstalledProgramIcons icons;
    return icons;
}

}  // namespace brenvo
