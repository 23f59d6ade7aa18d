#include "backend/frame/helper_modes.h"

#include <mutex>
#include <nlohmann/json.hpp>

#include "backend/clean/registry_clean.h"
#include "backend/startup/startup_switch.h"
#include "base/json_read.h"
#include "base/unicode.h"
#include "platform/file_io.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"

namespace brenvo {
namespace {

using json = nlohmann::ordered_json;

// The cleaning engine's own deletion, with this program's reg.exe for the
// backups here (Windows has its own).
RegistryKeyCleanOutcome registry_clean_with_backup(const std::string& root, const std::string& subkey) {
#ifndef _WIN32
    ensure_reg_export_standin();
#endif
    return clean_registry_keys(root, subkey);
}

std::mutex g_ops_mu;
HelperOperations g_ops{set_startup_item_state_checked, registry_clean_with_backup};

// The whole file, or the system's error text.
std::variant<std::string, std::string> read_whole_file(const std::string& path, std::uint64_t max_bytes) {
    fs::WholeFileRead read = fs::read_whole_file(path_from_utf8(path), max_bytes);
    if (!read.bytes) return std::variant<std::string, std::string>(std::in_place_index<1>, read.error.text());
    return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(*read.bytes));
}

// Why a request may not be read: it lies in a folder that is a link, or
// that someone but its owner may write to, where another program could have
// put a request of its own in place of the windowed process's.
std::optional<std::string> request_folder_refusal(const std::string& request) {
    std::filesystem::path folder = path_from_utf8(request).parent_path();
    if (folder.empty()) folder = ".";
    const fs::NoLinkDir held(folder, folder, false);
    switch (held.failure()) {
        case fs::NoLinkDir::Failure::None:
            break;
        case fs::NoLinkDir::Failure::Missing:
        case fs::NoLinkDir::Failure::Error:
            return std::nullopt;  // the read fails and says why
        default:
            return "拒绝执行：启动项请求所在的文件夹是链接或挂载点：" + path_to_utf8(held.failed_at());
    }
    if (!held.owner_only_writable())
        return "拒绝执行：启动项请求所在的文件夹可由其他用户写入：" + path_to_utf8(held.path());
    return std::nullopt;
}

int run_startup_mode(const std::string& request, const std::filesystem::path& result,
                     const HelperOperations& ops) {
    if (auto refusal = request_folder_refusal(request)) return write_helper_result(result, false, *refusal);
    auto text = read_whole_file(request, kStartupRequestMaxBytes);
    if (text.index() == 1)
        return write_helper_result(result, false, "读取启动项请求失败：" + std::get<1>(text));
    auto parsed = parse_startup_operation(std::get<0>(text));
    if (!parsed.operation) return write_helper_result(result, false, "解析启动项请求失败：" + parsed.error);
    auto error = ops.set_startup_item_state ? ops.set_startup_item_state(*parsed.operation)
                                            : set_startup_item_state_checked(*parsed.operation);
    if (error) return write_helper_result(result, false, *error);
    return write_helper_result(result, true, "启动项状态已更新");
}

int run_registry_clean_mode(const std::string& request, const std::filesystem::path& result,
                            const HelperOperations& ops) {
    auto text = read_whole_file(request, kRegistryCleanRequestMaxBytes);
    if (text.index() == 1)
        return write_helper_result(result, false, "读取注册表清理请求失败：" + std::get<1>(text));
    auto parsed = parse_registry_clean_request(std::get<0>(text));
    if (!parsed.entries) return write_helper_result(result, false, "解析注册表清理请求失败：" + parsed.error);
    RegistryKeyCleaner clean = ops.clean_registry_keys;
    if (!clean) clean = registry_clean_with_backup;
    RegistryCleanOutcome outcome = clean_registry_entries(*parsed.entries, {}, clean);
    return write_helper_result(result, outcome.ok(), outcome.ok() ? outcome.summary : outcome.error);
}

}  // namespace

void install_helper_operations(HelperOperations ops) {
    std::lock_guard lock(g_ops_mu);
    if (ops.set_startup_item_state) g_ops.set_startup_item_state = std::move(ops.set_startup_item_state);
    if (ops.clean_registry_keys) g_ops.clean_registry_keys = std::move(ops.clean_registry_keys);
}

HelperOperations helper_operations() {
    std::lock_guard lock(g_ops_mu);
    return g_ops;
}

std::optional<int> run_helper_mode(const std::vector<std::string>& args, const HelperOperations& ops) {
    if (args.empty()) return std::nullopt;
    bool startup = args[0] == kElevatedStartupSwitch;
    bool registry = args[0] == kElevatedRegistryCleanSwitch;
    if (!startup && !registry) return std::nullopt;
    if (args.size() < 3) return 2;
    const std::string& request = args[1];
    const std::filesystem::path result = path_from_utf8(args[2]);
    return startup ? run_startup_mode(request, result, ops) : run_registry_clean_mode(request, result, ops);
}

int write_helper_result(const std::filesystem::path& result_path, bool success, const std::string& message) {
    if (result_path.has_parent_path() && fs::create_directories(result_path.parent_path())) return 3;
    std::string bytes;
    try {
        // The message may quote broken bytes (a parser's text on a request
        // that is not UTF-8); they become U+FFFD so that a result is written.
        json j;
        j["success"] = success;
        j["message"] = lossy_utf8(message);
        bytes = j.dump();
    } catch (const std::exception&) {
        return 3;
    }
    // Under a fresh name of its own, never through a link planted beside
    // the result, then renamed onto it.
    if (fs::replace_file_contents(result_path, bytes)) return 3;
    return success ? 0 : 1;
}

RegistryCleanRequestParse parse_registry_clean_request(std::string_view text) {
    JsonRead<json> read = read_json<json>(text);
    if (!read.value) return {std::nullopt, std::move(read.error)};
    const json& j = *read.value;
    if (!j.is_array()) return {std::nullopt, "invalid type, expected a sequence"};
    std::vector<RegistryCleanupEntry> entries;
    for (const auto& item : j) {
        if (!item.is_object()) return {std::nullopt, "invalid type, expected struct RegistryCleanupEntry"};
        RegistryCleanupEntry e;
        for (auto [key, field] :
             {std::pair{"name", &e.name}, std::pair{"registry_root", &e.registry_root},
              std::pair{"registry_subkey", &e.registry_subkey}, std::pair{"reason", &e.reason}}) {
            auto it = item.find(key);
            if (it == item.end()) return {std::nullopt, std::string("missing field `") + key + "`"};
            if (!it->is_string())
                return {std::nullopt, std::string("invalid type for `") + key + "`, expected a string"};
            *field = it->get<std::string>();
        }
        entries.push_back(std::move(e));
    }
    return {std::move(entries), {}};
}

}  // namespace brenvo
