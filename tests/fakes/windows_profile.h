#pragma once
// A Windows profile laid out in a folder of this machine: drive C is
// <root>/C, with the folders of one user ("tester") and of the system:
//   C:\Users\tester              USERPROFILE; Desktop, Documents, Downloads, Music,
//                                Pictures, Videos below it
//   C:\Users\tester\AppData\Local     LOCALAPPDATA (the XDG data home: the registry
//                                     store and environment.json live here)
//   C:\Users\tester\AppData\Local\Temp TEMP and TMP
//   C:\Users\tester\AppData\Roaming   APPDATA (the XDG config home)
//   C:\Users\Public, C:\ProgramData, C:\Program Files, C:\Program Files (x86), C:\Windows
// The variables hold the local paths, as environment.json does, so that a
// program started on the profile sees the same as the process that made it.
// No Qt and no test framework: the end-to-end tests and the sample-profile
// program share it.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/known_folders.h"
#include "platform/win_env.h"

namespace brenvo::test {

class WindowsProfileLayout {
public:
    // Creates the folders below `root` and fills the variable and folder
    // tables (nothing is installed as the process's services).
    explicit WindowsProfileLayout(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path drive_c() const { return root_ / "C"; }
    // The local folder of a Windows path of the profile ("C:\\Windows\\Temp").
    std::filesystem::path local(std::string_view windows_path) const;
    std::filesystem::path profile() const { return local("C:\\Users\\tester"); }
    std::filesystem::path temp() const { return local("C:\\Users\\tester\\AppData\\Local\\Temp"); }
    std::filesystem::path local_appdata() const { return local("C:\\Users\\tester\\AppData\\Local"); }
    std::filesystem::path roaming() const { return local("C:\\Users\\tester\\AppData\\Roaming"); }
    std::filesystem::path programdata() const { return local("C:\\ProgramData"); }
    std::filesystem::path windows() const { return local("C:\\Windows"); }
    // What XDG_DATA_HOME and XDG_CONFIG_HOME are for a program run on it.
    std::filesystem::path data_home() const { return local_appdata(); }
    std::filesystem::path config_home() const { return roaming(); }
    std::filesystem::path registry_file() const { return data_home() / "brenvo-platform" / "registry.json"; }

    // Sets the variables to their Windows paths ("C:\\Users\\tester"), as a
    // Windows environment holds them, instead of the local ones: drive C
    // leads to the profile's folders on every system (on Windows the local
    // paths are themselves paths on drive C, so they would lead elsewhere).
    void use_windows_paths();

    WindowsEnvironment& env() { return env_; }
    const WindowsEnvironment& env() const { return env_; }
    KnownFolderTable& folders() { return folders_; }
    const KnownFolderTable& folders() const { return folders_; }

    // environment.json beside the registry store, with every variable and
    // drive of env().
    void write_environment_file() const;
    // user-dirs.dirs in the config home, naming the user's folders of the
    // profile, so that a program run on it never falls back to $HOME's.
    void write_user_dirs() const;

private:
    std::filesystem::path root_;
    std::vector<std::string> names_;  // of the variables, in the order they are written
    WindowsEnvironment env_;
    KnownFolderTable folders_;
};

}  // namespace brenvo::test
