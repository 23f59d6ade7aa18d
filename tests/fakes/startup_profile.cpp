#include "fakes/startup_profile.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "platform/registry.h"

namespace brenvo::test {

StartupProfile::StartupProfile() {
    env.set("APPDATA", roaming.string());
    env.set("PROGRAMDATA", programdata.string());
    folders.set(KnownFolder::LocalAppData, local);
    folders.set(KnownFolder::RoamingAppData, roaming);
    set_registry_for_testing(&user);
    set_windows_environment_for_testing(&env);
    set_known_folders_for_testing(&folders);
    set_clock_for_testing(&clock);
}

StartupProfile::~StartupProfile() {
    set_registry_for_testing(nullptr);
    set_windows_environment_for_testing(nullptr);
    set_known_folders_for_testing(nullptr);
    set_clock_for_testing(nullptr);
}

std::filesystem::path StartupProfile::user_startup() const {
    return roaming / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup";
}

std::filesystem::path StartupProfile::common_startup() const {
    return programdata / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup";
}

void StartupProfile::set_text(RegistryRoot root, std::string_view subkey, std::string_view name,
                              std::string_view text) {
    auto key = create_registry_key(admin, root, subkey);
    if (key.ok()) key.value.set_string(name, text);
}

void StartupProfile::set_bytes(RegistryRoot root, std::string_view subkey, std::string_view name,
                               std::vector<std::uint8_t> data) {
    auto key = create_registry_key(admin, root, subkey);
    if (key.ok()) key.value.set_value(name, regtype::kBinary, data);
}

std::optional<std::vector<std::uint8_t>> StartupProfile::bytes(RegistryRoot root, std::string_view subkey,
                                                               std::string_view name) {
    auto v = admin.query_value(root, subkey, name);
    if (!v.ok()) return std::nullopt;
    return v.value.data;
}

std::optional<std::string> StartupProfile::text(RegistryRoot root, std::string_view subkey,
                                                std::string_view name) {
    auto v = admin.query_value(root, subkey, name);
    if (!v.ok() || v.value.type != regtype::kSz || v.value.data.size() < 2) return std::nullopt;
    return utf16le_bytes_to_utf8(v.value.data.data(), v.value.data.size() - 2);
}

bool StartupProfile::key_exists(RegistryRoot root, std::string_view subkey) {
    return admin.check_key(root, subkey, RegistryAccess::Read) == 0;
}

void StartupProfile::write_environment_file() const {
    nlohmann::ordered_json vars;
    vars["APPDATA"] = roaming.string();
    vars["PROGRAMDATA"] = programdata.string();
    write_file(registry_file.parent_path() / "environment.json", vars.dump());
}

std::vector<std::string> file_names(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace brenvo::test
