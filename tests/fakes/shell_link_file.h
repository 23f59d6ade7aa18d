#pragma once
// Writes shell links (.lnk) laid out as the system's shell writes them, each
// field present or absent as a test asks: the target ID list (the computer,
// a drive, a file entry item per name with its extension block holding the
// Unicode name), the link information with its code-page and Unicode paths,
// the string data in UTF-16 or in the code page, and extra data blocks up to
// the terminal one. Texts meant for the code page are given as the bytes the
// system would write there (GBK bytes, or "?" where it has no character).
// Header-only, so that the fuzz target can use it without the test library.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"

namespace brenvo::test {

struct ShellLinkLayout {
    // The target ID list, for a target "C:\a\b.exe" (UTF-8): each name's item
    // holds its code-page form (`id_list_code_page`, one per name; "?" for
    // each byte past ASCII when not given) and, unless the version is 0, an
    // extension block of that version (3, 7, 8 or 9) with the Unicode name.
    std::optional<std::string> id_list_target;
    std::vector<std::string> id_list_code_page;
    unsigned id_list_extension_version = 9;
    bool id_list_unicode_primary = false;    // the item's own name in UTF-16
    std::optional<std::string> id_list_raw;  // the list's items as given, in place of the above

    // The link information: the local base path and the common suffix, in
    // the code page, and in UTF-16 where given (which makes the header 0x24).
    std::optional<std::string> local_base;
    std::string common_suffix;
    std::optional<std::string> local_base_unicode;
    std::optional<std::string> common_suffix_unicode;

    // The string data, UTF-8; written in UTF-16 with `unicode`, else as given bytes.
    // Wine counts each text's terminating NUL in and writes it (`nul_counted`).
    bool unicode = true;
    bool nul_counted = false;
    std::optional<std::string> name, relative_path, working_dir, arguments, icon_location;

    // The extra data: a block of this many bytes that the reader has no use
    // for (a property store), then the environment block with its two
    // fields (the code page's bytes and UTF-8 for UTF-16), then the
    // terminal block unless `terminal` is false.
    std::size_t padding_block = 0;
    std::optional<std::string> environment_ansi;
    std::optional<std::string> environment_unicode;
    bool terminal = true;
};

namespace shell_link_detail {

inline void put16(std::string& out, unsigned v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
inline std::string utf16z(std::string_view text) {
    const std::vector<std::uint8_t> b = utf8_to_utf16le_bytes(text, /*nul_terminated=*/true);
    return std::string(b.begin(), b.end());
}
inline std::string question_marks(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        decode_utf8(text, pos);
        out += pos - start == 1 ? text.substr(start, 1) : std::string_view("?");
    }
    return out;
}

inline std::vector<std::string> split_names(std::string_view path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) names.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

inline std::string file_entry_item(bool folder, const std::string& code_page_name, const std::string& name,
                                   const ShellLinkLayout& s) {
    std::string item;
    item.push_back(static_cast<char>((folder ? 0x31 : 0x32) | (s.id_list_unicode_primary ? 0x04 : 0)));
    item.push_back('\0');
    put32(item, folder ? 0 : 4096);  // size
    put32(item, 0x5A215A21);         // FAT date and time
    put16(item, folder ? 0x10 : 0x20);
    if (s.id_list_unicode_primary)
        item += utf16z(name);
    else
        item += code_page_name + '\0';
    if ((item.size() + 2) % 2) item.push_back('\0');
    const unsigned v = s.id_list_extension_version;
    if (v != 0) {
        const std::size_t offset = item.size() + 2;  // from the item's start, its size field included
        std::string ext;
        put16(ext, v);
        put32(ext, 0xBEEF0004);
        put32(ext, 0x5A215A21);
        put32(ext, 0x5A215A21);
        put16(ext, v >= 9 ? 0x2E : v >= 8 ? 0x2A : v >= 7 ? 0x26 : 0x14);
        if (v >= 7) {
            put16(ext, 0);
            put32(ext, 0x1234);  // the file's number on its volume
            put32(ext, 0x10000);
            put32(ext, 0);
            put32(ext, 0);
        }
        put16(ext, 0);  // no localized name
        if (v >= 9) put32(ext, 0);
        if (v >= 8) put32(ext, 0);
        ext += utf16z(name);
        put16(ext, static_cast<unsigned>(offset));
        std::string sized;
        put16(sized, static_cast<unsigned>(ext.size() + 2));
        item += sized + ext;
    }
    std::string out;
    put16(out, static_cast<unsigned>(item.size() + 2));
    return out + item;
}

inline std::string id_list_items(const ShellLinkLayout& s) {
    if (s.id_list_raw) return *s.id_list_raw;
    const std::string& target = *s.id_list_target;
    std::string items;
    // The computer.
    put16(items, 0x14);
    items.push_back(0x1F);
    items.push_back(0x50);
    const unsigned char computer[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                        0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
    items.append(reinterpret_cast<const char*>(computer), 16);
    // The drive.
    std::string drive = target.substr(0, 2) + "\\";
    drive.resize(22, '\0');
    put16(items, 0x19);
    items.push_back(0x2F);
    items += drive;
    const std::vector<std::string> names = split_names(target.substr(2));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string code_page =
            i < s.id_list_code_page.size() ? s.id_list_code_page[i] : question_marks(names[i]);
        items += file_entry_item(i + 1 < names.size(), code_page, names[i], s);
    }
    put16(items, 0);
    return items;
}

inline std::string link_info(const ShellLinkLayout& s) {
    const bool wide = s.local_base_unicode.has_value();
    const std::uint32_t header = wide ? 0x24 : 0x1C;
    std::string volume;
    put32(volume, 0x11);
    put32(volume, 3);  // a fixed drive
    put32(volume, 0x1234ABCD);
    put32(volume, 0x10);
    volume.push_back('\0');
    const std::string base = *s.local_base + '\0', suffix = s.common_suffix + '\0';
    const std::string wide_base = wide ? utf16z(*s.local_base_unicode) : "";
    const std::string wide_suffix = wide ? utf16z(s.common_suffix_unicode.value_or("")) : "";
    const auto volume_at = header;
    const auto base_at = volume_at + static_cast<std::uint32_t>(volume.size());
    const auto suffix_at = base_at + static_cast<std::uint32_t>(base.size());
    auto wide_base_at = suffix_at + static_cast<std::uint32_t>(suffix.size());
    std::string pad;
    if (wide && wide_base_at % 2) {
        pad = std::string(1, '\0');
        ++wide_base_at;
    }
    const auto wide_suffix_at = wide_base_at + static_cast<std::uint32_t>(wide_base.size());
    const std::string body = volume + base + suffix + pad + wide_base + wide_suffix;
    std::string out;
    put32(out, header + static_cast<std::uint32_t>(body.size()));
    put32(out, header);
    put32(out, 0x1);  // VolumeIDAndLocalBasePath
    put32(out, volume_at);
    put32(out, base_at);
    put32(out, 0);
    put32(out, suffix_at);
    if (wide) {
        put32(out, wide_base_at);
        put32(out, s.common_suffix_unicode ? wide_suffix_at : 0);
    }
    return out + body;
}

}  // namespace shell_link_detail

inline std::string shell_link_bytes(const ShellLinkLayout& s) {
    using namespace shell_link_detail;
    std::uint32_t flags = 0;
    if (s.id_list_target || s.id_list_raw) flags |= 0x1;
    if (s.local_base) flags |= 0x2;
    if (s.name) flags |= 0x4;
    if (s.relative_path) flags |= 0x8;
    if (s.working_dir) flags |= 0x10;
    if (s.arguments) flags |= 0x20;
    if (s.icon_location) flags |= 0x40;
    if (s.unicode) flags |= 0x80;
    if (s.environment_ansi || s.environment_unicode) flags |= 0x200;
    std::string out;
    put32(out, 0x4C);
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    out.append(reinterpret_cast<const char*>(clsid), 16);
    put32(out, flags);
    put32(out, 0x20);        // attributes: an archive file
    out.append(24, '\x01');  // creation, access and write times
    put32(out, 4096);        // the target's size
    put32(out, 0);           // icon index
    put32(out, 1);           // shown normally
    out.resize(0x4C, '\0');  // hot key and reserved fields
    if (flags & 0x1) {
        const std::string items = id_list_items(s);
        put16(out, static_cast<unsigned>(items.size()));
        out += items;
    }
    if (flags & 0x2) out += link_info(s);
    for (const std::optional<std::string>* text :
         {&s.name, &s.relative_path, &s.working_dir, &s.arguments, &s.icon_location}) {
        if (!*text) continue;
        const unsigned nul = s.nul_counted ? 1 : 0;
        if (s.unicode) {
            const std::u16string units = utf8_to_utf16(**text);
            put16(out, static_cast<unsigned>(units.size()) + nul);
            std::string z = utf16z(**text);
            out += z.substr(0, z.size() - 2 * (1 - nul));
        } else {
            put16(out, static_cast<unsigned>((*text)->size()) + nul);
            out += **text;
            if (nul) out.push_back('\0');
        }
    }
    if (s.padding_block >= 8) {
        put32(out, static_cast<std::uint32_t>(s.padding_block));
        put32(out, 0xA0000009);
        out.append(s.padding_block - 8, '\x31');
    }
    if (s.environment_ansi || s.environment_unicode) {
        put32(out, 0x314);
        put32(out, 0xA0000001);
        std::string ansi = s.environment_ansi.value_or("");
        ansi.resize(260, '\0');
        std::string unicode = s.environment_unicode ? utf16z(*s.environment_unicode) : "";
        unicode.resize(520, '\0');
        out += ansi + unicode;
    }
    if (s.terminal) put32(out, 0);
    return out;
}

}  // namespace brenvo::test
