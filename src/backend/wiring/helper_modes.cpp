#include "backend/wiring/helper_modes.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "backend/clean/registry_clean.h"
#include "backend/startup/startup_files.h"
#include "backend/startup/startup_switch.h"
#include "base/json_read.h"
#include "base/unicode.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "platform/file_io.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"

namespace brenvo {
namespace {

using json = nlohmann::ordered_json;

// The cleaning engine's own deletion, with this program's reg.exe for the
// backups here (Windows has its own), of keys the registry scan finds stale
// alone: any program of the user can write a request, and one naming the
// entry of a program that is still there must not remove it.
RegistryKeyCleanOutcome registry_clean_with_backup(const std::string& root, const std::string& subkey) {
#ifndef _WIN32
    ensure_reg_export_standin();
#endif
    return clean_stale_registry_key(root, subkey);
}

std::mutex g_ops_mu;
HelperOperations g_ops{set_startup_item_state_checked, registry_clean_with_backup};

std::mutex g_hook_mu;
std::function<void(const std::filesystem::path&)> g_folder_checked_hook;

void folder_checked(const std::filesystem::path& folder) {
    std::function<void(const std::filesystem::path&)> hook;
    {
        std::lock_guard lock(g_hook_mu);
        hook = g_folder_checked_hook;
    }
    if (hook) hook(folder);
}

// What a mode calls its request, and how large one may be.
struct RequestKind {
    std::string_view name;  // "启动项请求"
    std::uint64_t max_bytes;
    // The one folder the request may come from; empty: any that passes the checks.
    std::filesystem::path only_folder;
};

// A request's folder, opened as it really is and held for the whole run, with
// the request's text read from it; or why it cannot be had. A refusal is
// reported as it is; a read failure after the mode's own prefix.
struct HeldRequest {
    std::unique_ptr<fs::NoLinkDir> folder;
    std::optional<std::string> text;
    std::optional<std::string> refusal;
    std::string read_error;
};

std::filesystem::path absolute_normal(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path out = std::filesystem::absolute(p.empty() ? std::filesystem::path(".") : p, ec);
    return (ec ? p : out).lexically_normal();
}

// The folder as it is held, read through the hold (its "." entry), never
// through its path again.
std::optional<fs::FileIdentity> held_identity(const fs::NoLinkDir& dir) {
    if (!dir.ok()) return std::nullopt;
    const fs::HeldEntry self = dir.entry(".");
    const fs::InfoResult info = fs::entry_info(self.ref(), /*follow_links=*/false);
    if (info.error || info.info.kind != fs::FileKind::Directory ||
        (info.info.device == 0 && info.info.inode == 0))
        return std::nullopt;
    return fs::FileIdentity{info.info.device, info.info.inode};
}

// One of the helper's own paths as the command line gives it: a "\\?\" form
// in its plain form (core/path_util.h), which the checks below compare.
std::filesystem::path argument_path(const std::string& text) {
    return plain_path_form(path_from_utf8(text));
}

HeldRequest read_request(const std::string& request, const RequestKind& kind) {
    HeldRequest out;
    const std::filesystem::path path = argument_path(request);
    const std::filesystem::path folder = absolute_normal(path.parent_path());
    const std::string refused = "拒绝执行：" + std::string(kind.name);
    // Another program could have put a request of its own in place of the
    // windowed process's in a folder that is a link or that someone but its
    // owner may write to.
    out.folder = std::make_unique<fs::NoLinkDir>(folder, folder, false);
    const fs::NoLinkDir& held = *out.folder;
    // The one folder a request may come from is known by what it is: its
    // other names (the short 8.3 form of a name) are the folder too, while a
    // link to it, which the hold refuses, is not.
    if (!kind.only_folder.empty() && !same_path(folder, absolute_normal(kind.only_folder))) {
        const std::optional<fs::FileIdentity> own = fs::file_identity(kind.only_folder);
        const std::optional<fs::FileIdentity> here = held_identity(held);
        if (!own || !here || *own != *here) {
            out.refusal = refused + "只能来自本软件的请求文件夹：" + path_to_utf8(kind.only_folder);
            return out;
        }
    }
    switch (held.failure()) {
        case fs::NoLinkDir::Failure::None:
            break;
        case fs::NoLinkDir::Failure::Missing:
        case fs::NoLinkDir::Failure::Error:
            out.read_error = held.error() ? held.error()->text() : os_error_text(oserr::kPathNotFound);
            return out;
        default:
            out.refusal = refused + "所在的文件夹是链接或挂载点：" + path_to_utf8(held.failed_at());
            return out;
    }
    if (!held.owner_only_writable()) {
        out.refusal = refused + "所在的文件夹可由其他用户写入：" + path_to_utf8(held.path());
        return out;
    }
    folder_checked(held.path());
    const fs::HeldEntry entry = held.entry(path_to_utf8(path.filename()));
    fs::WholeFileRead read = fs::read_whole_file(entry.ref(), kind.max_bytes);
    if (!read.bytes && read.error.code == oserr::kCantAccessFile) {
        out.refusal = refused + "是链接：" + entry.path;
        return out;
    }
    if (!read.bytes) {
        out.read_error = read.error.text();
        return out;
    }
    out.text = std::move(read.bytes);
    return out;
}

// The result beside the request goes into the request's held folder, by its
// handle; one named elsewhere into its own folder, opened as it really is.
int write_result(const HeldRequest& held, const std::filesystem::path& result, bool success,
                 const std::string& message) {
    if (held.folder && held.folder->ok() &&
        same_path(absolute_normal(result.parent_path()), held.folder->path()))
        return write_helper_result(held.folder->entry(path_to_utf8(result.filename())).ref(), success,
                                   message);
    return write_helper_result(result, success, message);
}

int run_startup_mode(const std::string& request, const std::filesystem::path& result,
                     const HelperOperations& ops) {
    const HeldRequest held = read_request(request, {"启动项请求", kStartupRequestMaxBytes, {}});
    if (held.refusal) return write_result(held, result, false, *held.refusal);
    if (!held.text) return write_result(held, result, false, "读取启动项请求失败：" + held.read_error);
    auto parsed = parse_startup_operation(*held.text);
    if (!parsed.operation) return write_result(held, result, false, "解析启动项请求失败：" + parsed.error);
    auto error = ops.set_startup_item_state ? ops.set_startup_item_state(*parsed.operation)
                                            : set_startup_item_state_checked(*parsed.operation);
    if (error) return write_result(held, result, false, *error);
    return write_result(held, result, true, "启动项状态已更新");
}

// Keys named in a result at most: one of a few hundred failed keys says as
// much as all of them, and the result stays far below what is read of one.
constexpr std::size_t kListedFailures = 10;

// The counts, then each key that stayed with its reason: "清理失败 1 个：
// HKCU\...\Uninstall\X：拒绝执行：...". The keys come from a request any
// program can write, so they are written as the window would show them.
std::string registry_clean_message(const RegistryCleanOutcome& outcome) {
    std::string message = outcome.ok() ? outcome.summary : outcome.error;
    const std::size_t listed = std::min(outcome.failures.size(), kListedFailures);
    for (std::size_t i = 0; i < listed; ++i) {
        const RegistryCleanFailure& f = outcome.failures[i];
        message += i == 0 ? "：" : "；";
        message += shown_text(f.key) + "：" + shown_text(f.reason);
    }
    if (outcome.failures.size() > listed)
        message += "；其余 " + decimal(outcome.failures.size() - listed) + " 个未列出";
    return message;
}

int run_registry_clean_mode(const std::string& request, const std::filesystem::path& result,
                            const HelperOperations& ops) {
    const HeldRequest held = read_request(
        request, {"注册表清理请求", kRegistryCleanRequestMaxBytes, data_root_dir() / "startup-requests"});
    if (held.refusal) return write_result(held, result, false, *held.refusal);
    if (!held.text) return write_result(held, result, false, "读取注册表清理请求失败：" + held.read_error);
    auto parsed = parse_registry_clean_request(*held.text);
    if (!parsed.entries) return write_result(held, result, false, "解析注册表清理请求失败：" + parsed.error);
    RegistryKeyCleaner clean = ops.clean_registry_keys;
    if (!clean) clean = registry_clean_with_backup;
    RegistryCleanOutcome outcome = clean_registry_entries(*parsed.entries, {}, clean);
    return write_result(held, result, outcome.ok(), registry_clean_message(outcome));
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
    const std::filesystem::path result = argument_path(args[2]);
    return startup ? run_startup_mode(request, result, ops) : run_registry_clean_mode(request, result, ops);
}

int write_helper_result(const std::filesystem::path& path, bool success, const std::string& message) {
    const std::filesystem::path result_path = plain_path_form(path);
    const std::filesystem::path folder = absolute_normal(result_path.parent_path());
    // Missing folders are made below the last one there, never through a
    // link: the helper runs elevated.
    std::filesystem::path there = folder;
    while (there.has_relative_path() && !fs::path_exists(there)) there = there.parent_path();
    const fs::NoLinkDir held(folder, there, /*create=*/true);
    if (!held.ok()) return 3;
    return write_helper_result(held.entry(path_to_utf8(result_path.filename())).ref(), success, message);
}

int write_helper_result(const fs::EntryRef& result, bool success, const std::string& message) {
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
    if (fs::replace_file_contents(result, bytes)) return 3;
    return success ? 0 : 1;
}

void set_helper_folder_checked_hook_for_testing(std::function<void(const std::filesystem::path&)> hook) {
    std::lock_guard lock(g_hook_mu);
    g_folder_checked_hook = std::move(hook);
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
