#pragma once
// Where the program keeps its data, and how paths are written and compared.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

// <LocalAppData>/brenvo/safety, or ./brenvo/safety when LocalAppData is
// unknown. Only forms the path; the features create what they use in it
// (quarantine, registry-backups, dns-backups, startup-requests).
std::filesystem::path data_root_dir();

// <ProgramData>/Brenvo: what the elevated helper keeps for the whole machine
// (the machine's switched-off startup files); absent when PROGRAMDATA is
// unknown. Only forms the path.
std::optional<std::filesystem::path> machine_data_dir();

// The path as text; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& p);

// A text for comparing locations: the canonical absolute path when it can be
// resolved (the path as given otherwise), with "/" written "\", a leading
// "\\?\UNC\" written "\\" and "\\?\" dropped, trailing "\" removed while the
// text has at least 4 bytes, and ASCII letters lower-cased.
std::string canonical_path_text(const std::filesystem::path& p);

// On Windows, a "\\?\" path in its plain form where that names the same
// place ("\\?\C:\\a" is "C:\\a", "\\?\UNC\\srv\\share" is "\\\\srv\\share"):
// the system reads the verbatim form as it stands, and the plain one after
// dropping "." and ".." names and trailing dots and blanks of a name, and
// reading a device's name ("NUL", "con.txt") as the device, so a path holding
// any of them, "/", or another kind of root (a volume's GUID name) stays as it
// is. Every other path, and every path here, as it is.
std::filesystem::path plain_path_form(const std::filesystem::path& p);

// The key that keeps a folder list free of duplicates: the path text without
// its trailing "\" and "/", in full Unicode lower case. Separators inside are
// left alone, so "C:/A" and "c:\a" differ.
std::string path_key(std::string_view path_text);
std::string path_key_of(const std::filesystem::path& p);  // path_key of path_text(p)

// The trimmed text with its %NAME% references expanded through the Windows
// environment (platform/win_env.h); unknown names stay as written. A text
// without "%", or one expanding to nothing, comes back trimmed but unexpanded.
std::string expand_env_vars(std::string_view text);

// The program a command line or registry value names: the quoted part when it
// starts with a double quote; otherwise the text up to and including the first
// ".exe" found (case-insensitive), else ".dll", ".ico" or ".cpl", with quotes
// and white space trimmed; otherwise the text up to its first white space.
// Absent for a blank text. Environment references are left as written.
std::optional<std::string> extract_program_path(std::string_view text);

// The characters that separate a path's names: "/" everywhere, and "\" on
// Windows too.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif
inline bool is_path_separator(char c) {
    return kPathSeparators.find(c) != std::string_view::npos;
}

// Path order: component by component (the root before names, then each name
// by its bytes); a path that is a leading part of the other comes first.
// Repeated separators, a trailing separator and "." inside the path do not
// count as components. On Windows "\" and "/" both separate, and the root is
// a drive ("C:\", or "C:" alone), a leading separator or a share's leading
// two, with the drive letter's case ignored. <0, 0 or >0.
int compare_path_order(const std::filesystem::path& a, const std::filesystem::path& b);
inline bool path_order_less(const std::filesystem::path& a, const std::filesystem::path& b) {
    return compare_path_order(a, b) < 0;
}

}  // namespace brenvo
