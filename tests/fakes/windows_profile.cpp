#include "fakes/windows_profile.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace brenvo::test {
namespace {

constexpr const char* kWindowsDirs[] = {
    "C:\\Users\\tester\\Desktop",
    "C:\\Users\\tester\\Documents",
    "C:\\Users\\tester\\Downloads",
    "C:\\Users\\tester\\Music",
    "C:\\Users\\tester\\Pictures",
    "C:\\Users\\tester\\Videos",
    "C:\\Users\\tester\\AppData\\Local\\Temp",
    "C:\\Users\\tester\\AppData\\Roaming",
    "C:\\Users\\Public",
    "C:\\ProgramData",
    "C:\\Program Files",
    "C:\\Program Files (x86)",
    "C:\\Windows\\System32",
    "C:\\Windows\\Temp",
};

// The profile's variables and their Windows paths (SystemDrive: the drive alone).
constexpr std::pair<const char*, const char*> kVariables[] = {
    {"SystemDrive", nullptr},
    {"SystemRoot", "C:\\Windows"},
    {"WINDIR", "C:\\Windows"},
    {"USERPROFILE", "C:\\Users\\tester"},
    {"LOCALAPPDATA", "C:\\Users\\tester\\AppData\\Local"},
    {"APPDATA", "C:\\Users\\tester\\AppData\\Roaming"},
    {"TEMP", "C:\\Users\\tester\\AppData\\Local\\Temp"},
    {"TMP", "C:\\Users\\tester\\AppData\\Local\\Temp"},
    {"PUBLIC", "C:\\Users\\Public"},
    {"PROGRAMDATA", "C:\\ProgramData"},
    {"ProgramFiles", "C:\\Program Files"},
    {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
};

}  // namespace

WindowsProfileLayout::WindowsProfileLayout(std::filesystem::path root) : root_(std::move(root)) {
    env_.map_drive('C', drive_c());
    for (const char* dir : kWindowsDirs) std::filesystem::create_directories(local(dir));
    for (const auto& [name, windows_path] : kVariables) {
        env_.set(name, windows_path ? local(windows_path).string() : std::string("C:"));
        names_.push_back(name);
    }
    env_.set("PATH", local("C:\\Windows\\System32").string() + ";" + windows().string());
    names_.push_back("PATH");

    folders_.set(KnownFolder::Profile, profile());
    folders_.set(KnownFolder::Desktop, profile() / "Desktop");
    folders_.set(KnownFolder::Documents, profile() / "Documents");
    folders_.set(KnownFolder::Downloads, profile() / "Downloads");
    folders_.set(KnownFolder::Music, profile() / "Music");
    folders_.set(KnownFolder::Pictures, profile() / "Pictures");
    folders_.set(KnownFolder::Videos, profile() / "Videos");
    folders_.set(KnownFolder::Public, local("C:\\Users\\Public"));
    folders_.set(KnownFolder::RoamingAppData, roaming());
    folders_.set(KnownFolder::LocalAppData, local_appdata());
}

void WindowsProfileLayout::use_windows_paths() {
    for (const auto& [name, windows_path] : kVariables) env_.set(name, windows_path ? windows_path : "C:");
}

std::filesystem::path WindowsProfileLayout::local(std::string_view windows_path) const {
    auto p = windows_path_to_local(windows_path, env_);
    return p ? *p : std::filesystem::path();
}

void WindowsProfileLayout::write_environment_file() const {
    nlohmann::ordered_json file = nlohmann::ordered_json::object();
    for (const std::string& name : names_) file[name] = *env_.get(name);
    // The drives, as a program run on the profile maps them.
    for (const auto& [letter, folder] : env_.mapped_drives())
        file[std::string{'=', letter, ':'}] = folder.string();
    std::filesystem::create_directories(registry_file().parent_path());
    std::ofstream(registry_file().parent_path() / "environment.json") << file.dump(2);
}

void WindowsProfileLayout::write_user_dirs() const {
    const std::pair<const char*, KnownFolder> dirs[] = {
        {"DESKTOP", KnownFolder::Desktop},    {"DOCUMENTS", KnownFolder::Documents},
        {"DOWNLOAD", KnownFolder::Downloads}, {"MUSIC", KnownFolder::Music},
        {"PICTURES", KnownFolder::Pictures},  {"VIDEOS", KnownFolder::Videos},
        {"PUBLICSHARE", KnownFolder::Public},
    };
    std::filesystem::create_directories(config_home());
    std::ofstream out(config_home() / "user-dirs.dirs");
    for (const auto& [key, folder] : dirs) {
        std::string path = folders_.path(folder)->string();
        std::string quoted;
        for (char c : path) {
            if (c == '"' || c == '\\' || c == '$' || c == '`') quoted.push_back('\\');
            quoted.push_back(c);
        }
        out << "XDG_" << key << "_DIR=\"" << quoted << "\"\n";
    }
}

}  // namespace brenvo::test
