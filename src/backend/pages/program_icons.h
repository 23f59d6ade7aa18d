#pragma once
// Program icons for the software list: which file holds a program's icon
// (from its uninstall entry, its install folder or the Windows Installer's
// product record) and the 64 x 64 picture drawn from it.
//
// Everything here runs on the UI thread, called by the software list's setter
// through its icon cache; every failure is quiet (no location, or the empty
// image, and the row shows its glyph).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "backend/pages/software_pages.h"
#include "core/app_types.h"
#include "platform/fs.h"
#include "window/ports/software.h"

namespace brenvo {

inline constexpr int kProgramIconSize = 64;

// A file and the icon's index in it: 0 and up count icons, a negative value
// names an icon resource id. `file` is this machine's path of the file.
struct IconLocation {
    std::filesystem::path file;
    std::int32_t index = 0;
    bool operator==(const IconLocation&) const = default;
};

// DisplayIcon, InstallLocation, UninstallString, in that order; then the
// ProductIcon of the Windows Installer product named by a product code in
// the registry key or an uninstall command.
std::optional<IconLocation> find_program_icon(const SoftwareItem& item);
// An icon value "path[,index]" (quotes and environment references allowed);
// when its path names nothing, the program path inside it.
std::optional<IconLocation> parse_icon_location(std::string_view text, const SoftwareItem& item);
// The file part of an icon value: the index and the quotes taken off,
// trimmed, environment references left as written; empty for a blank value.
std::string icon_file_text(std::string_view text);
// An existing file is the location as it stands; an existing folder gives its
// executable that best fits the program's name (index 0).
std::optional<IconLocation> resolve_icon_file(std::string_view path, std::int32_t index,
                                              const SoftwareItem& item);

// A folder's entries one by one, handing out only the regular files whose
// extension is "exe" (any ASCII case).
struct ExeListing {
    std::filesystem::path dir;
    fs::ListResult listing;
    std::size_t next = 0;
};
ExeListing list_exe_files(const std::filesystem::path& dir);
std::optional<std::filesystem::path> next_exe_file(ExeListing& listing);

// The first product code "{8-4-4-4-12 hex digits}" in the text, upper-cased
// with its braces; absent when there is none.
std::optional<std::string> find_product_code(std::string_view text);
// The Windows Installer's packed form of a product code: each of the groups
// 0-7, 8-11, 12-15 and the eight pairs after them reversed, no braces or
// dashes, upper case. Absent when the code is not 32 hexadecimal digits.
std::optional<std::string> pack_product_code(std::string_view product_code);

// The program picture (64 x 64 RGBA, colours premultiplied by alpha) of the
// icon at that location, or the empty image.
ui::Image draw_program_icon(const IconLocation& location);

// The two ways a drawn icon becomes a picture; `black` and `white` are the
// icon drawn onto a buffer of all 0 bytes and of all 0xFF bytes (BGRA).
// True when any pixel of the black drawing has an alpha byte other than 0.
bool drawing_has_alpha(std::span<const std::uint8_t> black);
// With the icon's own alpha: each colour multiplied by it.
ui::Image picture_from_alpha(std::span<const std::uint8_t> black, int size);
// Without: the black drawing's colours; alpha 255 less the largest amount by
// which the white drawing is lighter (0 where the background shows through).
ui::Image picture_from_backgrounds(std::span<const std::uint8_t> black, std::span<const std::uint8_t> white,
                                   int size);

// The software list's icon source: find_program_icon, then draw_program_icon.
ProgramIconSource& installed_program_icons();

}  // namespace brenvo
