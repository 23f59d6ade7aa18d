#include "platform/win_env.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "base/unicode.h"
#include "platform/linux/registry_store.h"
#include "platform/os_error.h"
#include "platform/win_env_system.h"

namespace brenvo {

namespace win_env_system {

// Deliberately not seeded from getenv: see win_env.h.
void seed_process_table(WindowsEnvironment&) {}

// A drive is only known here through map_drive.
std::optional<std::filesystem::path> unmapped_drive_root(char) {
    return std::nullopt;
}

bool slash_starts_local_path() {
    return true;
}

}  // namespace win_env_system

std::filesystem::path windows_environment_file() {
    return RegistryStore::default_path().parent_path() / "environment.json";
}

std::optional<std::string> load_windows_environment_file(const std::filesystem::path& file,
                                                         WindowsEnvironment& env) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    const std::string where = file.string() + "：";
    if (ec) return where + os_error_text(windows_code_from_errno(ec.value()));
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) return where + "无法读取";

    // The parser keeps only the last of two equal names: count them as they come.
    std::set<std::string> seen;
    std::string twice;
    nlohmann::json::parser_callback_t count = [&](int depth, nlohmann::json::parse_event_t event,
                                                  nlohmann::json& parsed) {
        if (event == nlohmann::json::parse_event_t::key && depth == 1) {
            const std::string name = parsed.get<std::string>();
            if (!seen.insert(name_fold_key(name)).second && twice.empty()) twice = name;
        }
        return true;
    };
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text.str(), count);
    } catch (const nlohmann::json::exception& e) {
        return where + e.what();
    }
    if (!doc.is_object()) return where + "应为一个由变量名和值组成的对象";
    if (!twice.empty()) return where + "变量 " + twice + " 出现了不止一次";
    std::vector<std::pair<std::string, std::string>> variables;
    for (const auto& [name, value] : doc.items()) {
        if (name.empty() || name.find('=') != std::string::npos) return where + "变量名无效：" + name;
        if (!value.is_string()) return where + "变量 " + name + " 的值应为文本";
        variables.emplace_back(name, value.get<std::string>());
    }
    for (const auto& [name, value] : variables) env.set(name, value);
    return std::nullopt;
}

std::optional<std::string> load_windows_environment() {
    return load_windows_environment_file(windows_environment_file(), windows_environment());
}

}  // namespace brenvo
