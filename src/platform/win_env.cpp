#include "platform/win_env.h"

#include <vector>

#include "base/unicode.h"
#include "platform/service_slot.h"
#include "platform/win_env_system.h"

namespace brenvo {
namespace {

ServiceSlot<WindowsEnvironment> g_env_override;

char upper_letter(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_sep(char c) {
    return c == '\\' || c == '/';
}

// Names are UTF-8. On Windows a path built from a plain std::string would
// read them in the ANSI code page; here the bytes are the name.
std::filesystem::path utf8_path(std::string_view s) {
#ifdef _WIN32
    return std::filesystem::path(utf8_to_utf16(s));
#else
    return std::filesystem::path(std::string(s));
#endif
}

std::filesystem::path join_components(std::filesystem::path base, std::string_view rest) {
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && is_sep(rest[i])) ++i;
        std::size_t j = i;
        while (j < rest.size() && !is_sep(rest[j])) ++j;
        if (j > i) base /= utf8_path(rest.substr(i, j - i));
        i = j;
    }
    return base;
}

// A path below a drive's root, resolved as Windows resolves it: "." is
// dropped and ".." goes up one name but never above the root, so
// "C:\..\x" is "C:\x" and can never leave the folder standing for C:.
std::filesystem::path join_below_drive_root(const std::filesystem::path& root, std::string_view rest) {
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && is_sep(rest[i])) ++i;
        std::size_t j = i;
        while (j < rest.size() && !is_sep(rest[j])) ++j;
        std::string_view part = rest.substr(i, j - i);
        if (part == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!part.empty() && part != ".") {
            names.emplace_back(part);
        }
        i = j;
    }
    std::filesystem::path out = root;
    for (const auto& n : names) out /= utf8_path(n);
    return out;
}

}  // namespace

std::optional<std::string> WindowsEnvironment::get(std::string_view name) const {
    std::lock_guard lock(mu_);
    auto it = vars_.find(name_fold_key(name));
    if (it == vars_.end()) return std::nullopt;
    return it->second.second;
}

void WindowsEnvironment::set(std::string_view name, std::string_view value) {
    if (name.empty() || name.find('=') != std::string_view::npos) return;
    std::lock_guard lock(mu_);
    auto [it, inserted] = vars_.try_emplace(name_fold_key(name), std::string(name), std::string(value));
    if (!inserted) it->second.second = std::string(value);
}

void WindowsEnvironment::unset(std::string_view name) {
    std::lock_guard lock(mu_);
    vars_.erase(name_fold_key(name));
}

void WindowsEnvironment::clear() {
    std::lock_guard lock(mu_);
    vars_.clear();
    drives_.clear();
}

std::vector<std::pair<std::string, std::string>> WindowsEnvironment::variables() const {
    std::lock_guard lock(mu_);
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(vars_.size());
    for (const auto& [key, entry] : vars_) out.push_back(entry);
    return out;
}

void WindowsEnvironment::map_drive(char letter, std::filesystem::path folder) {
    if (!is_letter(letter)) return;
    std::lock_guard lock(mu_);
    drives_[upper_letter(letter)] = std::move(folder);
}

std::vector<std::pair<char, std::filesystem::path>> WindowsEnvironment::mapped_drives() const {
    std::lock_guard lock(mu_);
    return {drives_.begin(), drives_.end()};
}

std::optional<std::filesystem::path> WindowsEnvironment::drive_folder(char letter) const {
    std::lock_guard lock(mu_);
    auto it = drives_.find(upper_letter(letter));
    if (it != drives_.end()) return it->second;
    if (!is_letter(letter)) return std::nullopt;
    return win_env_system::unmapped_drive_root(upper_letter(letter));
}

WindowsEnvironment& windows_environment() {
    return g_env_override.or_else([]() -> WindowsEnvironment& {
        static WindowsEnvironment process_table;
        static std::once_flag seeded;
        std::call_once(seeded, [] { win_env_system::seed_process_table(process_table); });
        return process_table;
    });
}

void set_windows_environment_for_testing(WindowsEnvironment* env) {
    g_env_override.install(env);
}

bool profile_drives_bound_places() {
    return win_env_system::drives_bound_places();
}

std::string expand_windows_environment(std::string_view text, const WindowsEnvironment& env) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('%', i);
        if (open == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        const std::size_t close = text.find('%', open + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(open));
            break;
        }
        const std::string_view name = text.substr(open + 1, close - open - 1);
        std::optional<std::string> value = name.empty() ? std::nullopt : env.get(name);
        if (value) {
            out.append(*value);
        } else {
            out.append(text.substr(open, close - open + 1));
        }
        i = close + 1;
    }
    return out;
}

std::string expand_windows_environment(std::string_view text) {
    return expand_windows_environment(text, windows_environment());
}

std::filesystem::path join_windows_subpath(const std::filesystem::path& base, std::string_view subpath) {
    return join_components(base, subpath);
}

std::optional<std::filesystem::path> windows_path_to_local(std::string_view text,
                                                           const WindowsEnvironment& env) {
    if (text.empty()) return std::nullopt;
    if (text.substr(0, 4) == "\\\\?\\" || text.substr(0, 4) == "//?/") {
        text.remove_prefix(4);
        // Only the long form of a drive path is mapped; \\?\UNC\ and volume names are not.
        if (text.size() < 2 || !is_letter(text[0]) || text[1] != ':') return std::nullopt;
    }
    if (win_env_system::slash_starts_local_path() && text[0] == '/' && (text.size() < 2 || text[1] != '/')) {
        return join_components("/", text.substr(1));
    }
    if (is_sep(text[0])) return std::nullopt;  // UNC or current-drive root
    if (text.size() >= 2 && is_letter(text[0]) && text[1] == ':') {
        std::optional<std::filesystem::path> root = env.drive_folder(text[0]);
        if (!root) return std::nullopt;
        return join_below_drive_root(*root, text.substr(2));
    }
    return join_components(std::filesystem::path(), text);
}

std::optional<std::filesystem::path> windows_path_to_local(std::string_view text) {
    return windows_path_to_local(text, windows_environment());
}

std::optional<std::filesystem::path> windows_env_folder(std::string_view name) {
    const WindowsEnvironment& env = windows_environment();
    std::optional<std::string> value = env.get(name);
    if (!value || trim_view(*value).empty()) return std::nullopt;
    std::optional<std::filesystem::path> folder = windows_path_to_local(*value, env);
    // A relative value would name a folder under whatever the working directory is.
    if (!folder || !folder->is_absolute()) return std::nullopt;
    return folder;
}

}  // namespace brenvo
