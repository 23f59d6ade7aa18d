#pragma once
// Shell links (.lnk), read as the system reads them, for the places a
// startup shortcut starts a program from. Only the fields the system
// resolves a shortcut's target from are read; each is kept apart, so that a
// caller can take every one of them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

// A shortcut holds five short texts and a few blocks of its own size; one
// past this is no shortcut and is not read.
inline constexpr std::uint64_t kShortcutMaxBytes = 1u << 20;

// The texts a shortcut names, each as UTF-8: the system writes its
// Unicode fields in UTF-16 and the others in its ANSI code page.
struct ShortcutFields {
    // The link information's local base path followed by its common path
    // suffix: the Unicode forms where the file has them (`local_path_unicode`),
    // else the code page's.
    std::optional<std::string> local_path;
    bool local_path_unicode = false;
    // The target ID list's file-system items below a drive ("C:\a\b.exe"),
    // named by their Unicode names where the items carry them.
    std::optional<std::string> id_list_path;
    // The target of the environment-variables block (references unexpanded):
    // its Unicode field, or its code page field when that one is empty.
    std::optional<std::string> environment_target;
    // The string data: the target relative to the shortcut's own folder, the
    // folder the program starts in, and its arguments.
    std::optional<std::string> relative_path;
    std::optional<std::string> working_dir;
    std::optional<std::string> arguments;
    bool operator==(const ShortcutFields&) const = default;
};

// Absent for anything that is not a shell link, and for a damaged one: the
// header, the ID list, the link information and the string data must each
// lie whole in the file (a damaged item inside the ID list only leaves
// `id_list_path` out). The extra data is read block by block up to its
// terminal block; a block cut short ends it, and what came before stays.
// Code-page texts are read in `code_page` (platform/code_page.h).
std::optional<ShortcutFields> read_shortcut(std::string_view bytes, unsigned code_page);

// The one target the shortcut names, as the system finds it: the Unicode
// local path, else the ID list's path, else the environment block's
// target, else the code page's local path. Absent when none is there.
std::optional<std::string> shortcut_target(const ShortcutFields& fields);
// The same for the bytes, in the system's code page.
std::optional<std::string> shortcut_target(std::string_view bytes);

// The file's fields (at most kShortcutMaxBytes, links followed), in the
// system's code page; absent when it cannot be read or is no shortcut.
std::optional<ShortcutFields> read_shortcut_file(const std::filesystem::path& file, unsigned code_page);

}  // namespace brenvo
