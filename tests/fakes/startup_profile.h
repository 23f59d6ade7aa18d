#pragma once
// A throw-away Windows profile for the startup manager: a registry file seen
// through a standard user's handle and an administrator's, a Windows
// environment with APPDATA and PROGRAMDATA, the local application-data
// folder and a fixed clock, all installed as the process-wide services while
// the profile lives.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/known_folders.h"
#ifdef _WIN32
#include "fakes/sandbox_registry.h"
#else
#include "platform/linux/registry_store.h"
#endif
#include "platform/win_env.h"
#include "support.h"

namespace brenvo::test {

// The StartupApproved data of an enabled entry.
inline const std::vector<std::uint8_t> kApprovalEnabledBytes = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class StartupProfile {
public:
    StartupProfile();
    ~StartupProfile();
    StartupProfile(const StartupProfile&) = delete;
    StartupProfile& operator=(const StartupProfile&) = delete;

    TempDir dir;
    std::filesystem::path local = dir / "local";  // LocalAppData (the XDG data home)
    std::filesystem::path roaming = dir / "roaming";
    std::filesystem::path programdata = dir / "programdata";
    std::filesystem::path registry_file = local / "brenvo-platform" / "registry.json";
#ifdef _WIN32
    // Two handles on the one sandbox key, one of them refused the machine's views.
    SandboxRegistry user{[] { return false; }};
    SandboxRegistry admin{[] { return true; }};
#else
    RegistryStore user{registry_file, [] { return false; }};
    RegistryStore admin{registry_file, [] { return true; }};
#endif
    WindowsEnvironment env;
    KnownFolderTable folders;
    // 2024-01-01 00:00:00 UTC.
    FixedClock clock{std::chrono::system_clock::time_point(std::chrono::seconds(1704067200))};

    std::filesystem::path user_startup() const;
    std::filesystem::path common_startup() const;
    std::filesystem::path disabled_dir() const {
        return local / "brenvo" / "disabled-startup";
    }
    std::filesystem::path machine_disabled_dir() const {
        return programdata / "Brenvo" / "disabled-startup";
    }
    std::filesystem::path requests_dir() const {
        return local / "brenvo" / "safety" / "startup-requests";
    }

    // Writes through the administrator's handle, creating the key: a REG_SZ
    // text, or REG_BINARY bytes.
    void set_text(RegistryRoot root, std::string_view subkey, std::string_view name, std::string_view text);
    void set_bytes(RegistryRoot root, std::string_view subkey, std::string_view name,
                   std::vector<std::uint8_t> bytes);
    // The data of a value, absent when it does not exist.
    std::optional<std::vector<std::uint8_t>> bytes(RegistryRoot root, std::string_view subkey,
                                                   std::string_view name);
    std::optional<std::string> text(RegistryRoot root, std::string_view subkey, std::string_view name);
    bool key_exists(RegistryRoot root, std::string_view subkey);
    // environment.json beside the registry file, naming APPDATA and
    // PROGRAMDATA, for a helper program run on the profile.
    void write_environment_file() const;
};

// The files of a folder, by name (empty when it is missing).
std::vector<std::string> file_names(const std::filesystem::path& dir);

}  // namespace brenvo::test
