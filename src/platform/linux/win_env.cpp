#include "platform/win_env.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <vector>

#include "base/json_read.h"
#include "base/unicode.h"
#include "platform/file_io.h"
#include "platform/linux/registry_store.h"
#include "platform/os_error.h"
#include "platform/state_folders.h"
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

bool drives_bound_places() {
    return true;
}

}  // namespace win_env_system

namespace {

// "=C:" (any letter, either case): the entry of a drive.
std::optional<char> drive_entry_letter(std::string_view name) {
    if (name.size() != 3 || name[0] != '=' || name[2] != ':') return std::nullopt;
    const char c = name[1];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return std::nullopt;
    return c;
}

}  // namespace

std::filesystem::path windows_environment_file() {
    return RegistryStore::default_path().parent_path() / "environment.json";
}

std::vector<std::filesystem::path> platform_state_folders() {
    std::vector<std::filesystem::path> out;
    // The store in use, which a test or a tool may have put elsewhere.
    if (const auto* store = dynamic_cast<const RegistryStore*>(&registry()))
        out.push_back(store->file().parent_path());
    const std::filesystem::path environment = windows_environment_file().parent_path();
    if (std::find(out.begin(), out.end(), environment) == out.end()) out.push_back(environment);
    return out;
}

std::optional<std::string> load_windows_environment_file(const std::filesystem::path& file,
                                                         WindowsEnvironment& env) {
    // Read as any small file of ours: never held up by a FIFO, and only a
    // regular file counts.
    const fs::WholeFileRead text = fs::read_whole_file(file, kWindowsEnvironmentFileMaxBytes);
    if (!text.bytes && (text.error.code == oserr::kFileNotFound || text.error.code == oserr::kPathNotFound))
        return std::nullopt;
    const std::string where = file.string() + "：";
    if (!text.bytes && text.error.code == oserr::kFileCorrupt)
        return where + "文件大于 " + std::to_string(kWindowsEnvironmentFileMaxBytes >> 20) +
               " MB，不是一个环境变量表";
    if (!text.bytes) return where + "无法读取：" + text.error.text();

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
    const JsonRead<nlohmann::json> read = read_json<nlohmann::json>(*text.bytes, count);
    if (!read.value) return where + read.error;
    const nlohmann::json& doc = *read.value;
    if (!doc.is_object()) return where + "应为一个由变量名和值组成的对象";
    if (!twice.empty()) return where + "变量 " + twice + " 出现了不止一次";
    std::vector<std::pair<std::string, std::string>> variables;
    std::vector<std::pair<char, std::filesystem::path>> drives;
    for (const auto& [name, value] : doc.items()) {
        if (const std::optional<char> letter = drive_entry_letter(name)) {
            if (!value.is_string()) return where + "磁盘 " + name.substr(1) + " 的文件夹应为文本";
            const std::string folder = value.get<std::string>();
            if (folder.empty() || folder.front() != '/')
                return where + "磁盘 " + name.substr(1) + " 的文件夹应为本机的绝对路径：" + folder;
            drives.emplace_back(*letter, std::filesystem::path(folder));
            continue;
        }
        if (name.empty() || name.find('=') != std::string::npos) return where + "变量名无效：" + name;
        if (!value.is_string()) return where + "变量 " + name + " 的值应为文本";
        variables.emplace_back(name, value.get<std::string>());
    }
    for (const auto& [name, value] : variables) env.set(name, value);
    for (const auto& [letter, folder] : drives) env.map_drive(letter, folder);
    return std::nullopt;
}

namespace {
std::mutex g_problem_mu;
std::optional<std::string> g_problem;
}  // namespace

std::optional<std::string> load_windows_environment() {
    std::optional<std::string> problem =
        load_windows_environment_file(windows_environment_file(), windows_environment());
    std::lock_guard lock(g_problem_mu);
    g_problem = problem;
    return problem;
}

std::optional<std::string> windows_environment_problem() {
    std::lock_guard lock(g_problem_mu);
    return g_problem;
}

std::string ignored_windows_environment_text(std::string_view problem) {
    return "已忽略 Windows 环境表 " + std::string(problem);
}

}  // namespace brenvo
