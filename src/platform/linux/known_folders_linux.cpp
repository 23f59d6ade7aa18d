#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/file_io.h"
#include "platform/known_folders.h"
#include "platform/win_env.h"

namespace brenvo {
namespace {

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::filesystem::path normalized(const std::filesystem::path& p) {
    std::filesystem::path n = p.lexically_normal();
    std::string s = n.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// user-dirs.dirs holds a line for each of eight folders; a larger file is
// no such list and is not read.
constexpr std::uint64_t kUserDirsMaxBytes = 64u << 10;

// The entries of user-dirs.dirs: XDG_<KEY>_DIR="$HOME/..." or "/absolute".
// Anything else is ignored, as the XDG tools ignore it.
std::optional<std::string> user_dir_entry(const std::filesystem::path& file, std::string_view key,
                                          const std::string& home) {
    const fs::WholeFileRead text = fs::read_whole_file(file, kUserDirsMaxBytes);
    if (!text.bytes) return std::nullopt;
    std::istringstream in(*text.bytes);
    const std::string wanted = "XDG_" + std::string(key) + "_DIR";
    std::optional<std::string> found;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view s = line;
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        if (s.substr(0, wanted.size()) != wanted) continue;
        s.remove_prefix(wanted.size());
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        if (s.empty() || s.front() != '=') continue;
        s.remove_prefix(1);
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        if (s.empty() || s.front() != '"') continue;
        s.remove_prefix(1);
        std::string value;
        if (s.substr(0, 5) == "$HOME" && (s.size() == 5 || s[5] == '/' || s[5] == '"')) {
            if (home.empty()) continue;
            value = home;
            s.remove_prefix(5);
        } else if (s.empty() || s.front() != '/') {
            continue;
        }
        bool closed = false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '"') {
                closed = true;
                break;
            }
            if (s[i] == '\\' && i + 1 < s.size()) ++i;
            value.push_back(s[i]);
        }
        if (!closed) continue;
        found = value;  // the last valid line wins
    }
    return found;
}

struct UserDirKey {
    const char* key;
    const char* default_name;
};

std::optional<UserDirKey> user_dir_key(KnownFolder f) {
    switch (f) {
        case KnownFolder::Desktop:
            return UserDirKey{"DESKTOP", "Desktop"};
        case KnownFolder::Documents:
            return UserDirKey{"DOCUMENTS", "Documents"};
        case KnownFolder::Downloads:
            return UserDirKey{"DOWNLOAD", "Downloads"};
        case KnownFolder::Music:
            return UserDirKey{"MUSIC", "Music"};
        case KnownFolder::Pictures:
            return UserDirKey{"PICTURES", "Pictures"};
        case KnownFolder::Videos:
            return UserDirKey{"VIDEOS", "Videos"};
        case KnownFolder::Public:
            return UserDirKey{"PUBLICSHARE", "Public"};
        default:
            return std::nullopt;
    }
}

}  // namespace

XdgEnvironment XdgEnvironment::from_process() {
    XdgEnvironment env;
    env.home = env_or_empty("HOME");
    if (env.home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) env.home = pw->pw_dir;
    }
    env.config_home = env_or_empty("XDG_CONFIG_HOME");
    if (!env.config_home.empty() && env.config_home.front() != '/') env.config_home.clear();
    env.data_home = env_or_empty("XDG_DATA_HOME");
    if (!env.data_home.empty() && env.data_home.front() != '/') env.data_home.clear();
    if (const std::optional<std::filesystem::path> profile = windows_env_folder("USERPROFILE"))
        env.profile_folder = profile->string();
    return env;
}

XdgKnownFolders::XdgKnownFolders(XdgEnvironment env) : env_(std::move(env)) {}

std::optional<std::filesystem::path> XdgKnownFolders::path(KnownFolder folder) const {
    const bool have_home = !env_.home.empty() && env_.home.front() == '/';
    const std::filesystem::path home = have_home ? normalized(env_.home) : std::filesystem::path();
    std::optional<std::filesystem::path> config_home;
    if (!env_.config_home.empty() && env_.config_home.front() == '/') {
        config_home = normalized(env_.config_home);
    } else if (have_home) {
        config_home = home / ".config";
    }
    std::optional<std::filesystem::path> result;
    switch (folder) {
        case KnownFolder::Profile:
            if (!env_.profile_folder.empty() && env_.profile_folder.front() == '/')
                result = normalized(env_.profile_folder);
            else if (have_home)
                result = home;
            break;
        case KnownFolder::RoamingAppData:
            result = config_home;
            break;
        case KnownFolder::LocalAppData:
            if (!env_.data_home.empty() && env_.data_home.front() == '/') {
                result = normalized(env_.data_home);
            } else if (have_home) {
                result = home / ".local" / "share";
            }
            break;
        case KnownFolder::Startup:
        case KnownFolder::CommonStartup:
            return std::nullopt;
        default: {
            std::optional<UserDirKey> dir_key = user_dir_key(folder);
            if (!dir_key) return std::nullopt;
            std::optional<std::string> entry;
            if (config_home)
                entry = user_dir_entry(*config_home / "user-dirs.dirs", dir_key->key, home.string());
            if (entry) {
                result = normalized(*entry);
            } else if (have_home) {
                result = home / dir_key->default_name;
            }
            break;
        }
    }
    if (!result || result->empty()) return std::nullopt;
    if (folder != KnownFolder::Profile && have_home && normalized(*result) == home) return std::nullopt;
    return result;
}

KnownFolders& system_known_folders() {
    static XdgKnownFolders xdg(XdgEnvironment::from_process());
    return xdg;
}

}  // namespace brenvo
