#pragma once
// The user's known folders (desktop, documents, application data, ...).
//
// On this machine they come from the XDG user directories: the entries of
// $XDG_CONFIG_HOME/user-dirs.dirs with $HOME expanded, the usual defaults
// (~/Desktop, ~/Downloads, ...) for entries the file does not give. A folder
// equal to the home folder means "not set up" there and counts as unknown.
// The user's profile is the user folder of the Windows profile the program
// works on (USERPROFILE of its Windows environment, platform/win_env.h),
// never the Linux home folder, when that names one; the home folder otherwise.
// RoamingAppData is the XDG config home and LocalAppData the XDG data home.
// Startup and CommonStartup have no counterpart here and are always unknown.
// The folders are returned whether or not they exist; callers check.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace brenvo {

enum class KnownFolder {
    Profile,  // the user's home
    Desktop,
    Documents,
    Downloads,
    Music,
    Pictures,
    Videos,
    Public,
    RoamingAppData,
    LocalAppData,
    Startup,
    CommonStartup,
};

class KnownFolders {
public:
    virtual ~KnownFolders() = default;
    // Absent when the folder cannot be obtained.
    virtual std::optional<std::filesystem::path> path(KnownFolder folder) const = 0;
};

// The process-wide lookup: system_known_folders() unless a test installs another.
KnownFolders& known_folders();
void set_known_folders_for_testing(KnownFolders* folders);  // nullptr restores the system's lookup
// The system's own folders: the shell's known folders on Windows, the XDG
// lookup from the process environment here.
KnownFolders& system_known_folders();
std::optional<std::filesystem::path> known_folder_path(KnownFolder folder);

// What the XDG lookup reads; from_process() takes HOME, XDG_CONFIG_HOME and
// XDG_DATA_HOME from the process (relative XDG values are ignored, as the XDG
// rules say).
struct XdgEnvironment {
    std::string home;
    std::string config_home;  // empty: $HOME/.config
    std::string data_home;    // empty: $HOME/.local/share
    // The Windows profile's user folder; empty: none (the home folder stands for it).
    std::string profile_folder;
    // Read once the Windows environment is loaded, as the program's start does first.
    static XdgEnvironment from_process();
};

class XdgKnownFolders : public KnownFolders {
public:
    explicit XdgKnownFolders(XdgEnvironment env);
    std::optional<std::filesystem::path> path(KnownFolder folder) const override;

private:
    XdgEnvironment env_;
};

// A settable table for tests: folders not set are unknown.
class KnownFolderTable : public KnownFolders {
public:
    void set(KnownFolder folder, std::filesystem::path p);
    void clear(KnownFolder folder);
    std::optional<std::filesystem::path> path(KnownFolder folder) const override;

private:
    mutable std::mutex mu_;
    std::map<KnownFolder, std::filesystem::path> table_;
};

}  // namespace brenvo
