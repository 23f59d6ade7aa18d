#pragma once
// The Windows environment block as the features see it (TEMP, TMP, APPDATA,
// LOCALAPPDATA, WINDIR, SystemRoot, PROGRAMDATA, USERPROFILE, SystemDrive,
// ProgramFiles, ...).
//
// This is the platform layer's own table. On this machine it is empty unless
// a test or a fixture profile fills it, and it never falls back to the Linux
// process environment: a Linux TEMP naming the live /tmp must not turn into a
// junk location that the one-click clean empties.
//
// How a Windows path text maps to a path here (windows_path_to_local):
//   - "\" and "/" both separate components, as on Windows; empty components
//     are dropped.
//   - A text starting with "/" is already a local absolute path (that is what
//     a fixture puts into LOCALAPPDATA and the like), so "%LOCALAPPDATA%\Temp"
//     with LOCALAPPDATA=/fixture/local maps to /fixture/local/Temp.
//   - "X:\rest" (also "\\?\X:\rest") maps onto the folder registered for drive
//     X with map_drive, with "." and ".." resolved as Windows does (never
//     above the drive's root); a drive without a mapping is unknown here (absent).
//   - UNC paths ("\\server\share", "\\?\UNC\..."), device paths and paths that
//     start at the root of the current drive ("\rest") are absent.
//   - Any other text is relative and stays relative.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenvo {

class WindowsEnvironment {
public:
    WindowsEnvironment() = default;
    WindowsEnvironment(const WindowsEnvironment&) = delete;
    WindowsEnvironment& operator=(const WindowsEnvironment&) = delete;

    // Names compare without regard to case (Windows rules) and keep the case
    // they were first set with. An empty name or one holding "=" is ignored.
    std::optional<std::string> get(std::string_view name) const;
    void set(std::string_view name, std::string_view value);
    void unset(std::string_view name);
    void clear();
    // (name, value) pairs in the order Windows keeps its block: by name, case-insensitively.
    std::vector<std::pair<std::string, std::string>> variables() const;

    // The local folder that stands for a Windows drive ("C" or "c").
    void map_drive(char letter, std::filesystem::path folder);
    std::optional<std::filesystem::path> drive_folder(char letter) const;
    // The drives map_drive registered, by upper-case letter.
    std::vector<std::pair<char, std::filesystem::path>> mapped_drives() const;

private:
    mutable std::mutex mu_;
    std::map<std::string, std::pair<std::string, std::string>> vars_;  // fold key -> (name, value)
    std::map<char, std::filesystem::path> drives_;                     // upper-case letter -> folder
};

// The process-wide table, empty here until filled.
WindowsEnvironment& windows_environment();
void set_windows_environment_for_testing(WindowsEnvironment* env);  // nullptr restores the process table

// Whether the drives map_drive registered bound what the program may clean
// or move: on this machine it works on a Windows profile of its own, and a
// place outside the profile's drives is the user's, never the profile's.
// Not on Windows, where every folder lies on a drive of the system.
bool profile_drives_bound_places();

// ---- A fixture profile for a run on this machine
// `environment.json` beside the registry store: one JSON object whose members
// are the variables' names and text values, e.g. {"TEMP": "/srv/profile/Temp"},
// and the profile's drives: a member named "=" and the drive ("=C:", as
// Windows names a drive's own entries of its environment block, which no
// variable can be named) gives the absolute local folder standing for the
// drive, e.g. {"=C:": "/srv/profile/C"} (map_drive).
std::filesystem::path windows_environment_file();
// Reads `file` into `env`. A missing file changes nothing and is no error. A
// file that cannot be used (unreadable, larger than
// kWindowsEnvironmentFileMaxBytes, not a JSON object, a value that is not
// text, a name that is empty, holds "=" other than a drive's or is given
// twice, a drive's folder that is not an absolute path) changes nothing
// either, never a part of it: the reason comes back, for standard error.
// Every start of the window and of a helper reads it, so a larger file is
// not read at all.
inline constexpr std::uint64_t kWindowsEnvironmentFileMaxBytes = 1u << 20;
std::optional<std::string> load_windows_environment_file(const std::filesystem::path& file,
                                                         WindowsEnvironment& env);
// The start-up step: windows_environment_file() into the process table. What
// it came to is kept for windows_environment_problem().
std::optional<std::string> load_windows_environment();
// Why the last load_windows_environment() left the file out (nullopt: it was
// read, or there is none), for the operation log of the window that starts
// after it: the user sees no standard error.
std::optional<std::string> windows_environment_problem();
// The line the operation log keeps, as a warning, for a file left out:
// "已忽略 Windows 环境表 " and the reason (file and why).
std::string ignored_windows_environment_text(std::string_view problem);

// ExpandEnvironmentStrings rules: "%NAME%" is replaced by the variable's value
// (name compared without regard to case); an undefined name is kept as
// written, "%NAME%" included, and scanning goes on after its closing "%"; a
// "%" without a closing one is kept with the rest of the text.
std::string expand_windows_environment(std::string_view text, const WindowsEnvironment& env);
std::string expand_windows_environment(std::string_view text);

// `base` joined with each component of a Windows sub-path ("a\\b\\c" or
// "a/b"), component by component; empty components are dropped.
std::filesystem::path join_windows_subpath(const std::filesystem::path& base, std::string_view subpath);

// See the header comment. Absent for an empty text and for paths that have no
// place on this machine.
std::optional<std::filesystem::path> windows_path_to_local(std::string_view text,
                                                           const WindowsEnvironment& env);
std::optional<std::filesystem::path> windows_path_to_local(std::string_view text);

// The folder a variable names (its value through windows_path_to_local);
// absent when the variable is unset, blank, relative or names no local place.
std::optional<std::filesystem::path> windows_env_folder(std::string_view name);

}  // namespace brenvo
