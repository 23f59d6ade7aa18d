#include "core/settings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <vector>

#include "base/json_read.h"
#include "base/unicode.h"
#include "core/bridge.h"
#include "platform/file_io.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/registry.h"

namespace brenvo {
namespace {

using json = nlohmann::ordered_json;

std::optional<bool> get_bool(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

std::optional<std::string> get_string(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::uint8_t> get_u8(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        auto v = it->get<std::uint64_t>();
        if (v <= 255) return static_cast<std::uint8_t>(v);
    }
    return std::nullopt;  // negative, fractional, too large or not a number
}

// ---- The writer.

struct Pending {
    SettingsData snapshot;
    std::filesystem::path path;
    std::vector<SettingsSaveDone> done;
};

struct Writer {
    std::mutex mu;
    std::condition_variable idle_cv;
    std::optional<Pending> pending;
    bool running = false;
    int fault_code = 0;
    int fault_count = 0;
    int start_fault_count = 0;
};

Writer& writer() {
    // Never destroyed: the writer thread may still run while the process ends.
    static Writer* w = new Writer;
    return *w;
}

std::optional<std::string> write_settings_file(const SettingsData& snapshot,
                                               const std::filesystem::path& path, int injected) {
    // No path names no file: nothing may appear in the working directory.
    if (path.empty()) return os_error_text(oserr::kPathNotFound);
    std::string bytes = serialize_settings(snapshot);
    if (path.has_parent_path())
        if (auto e = fs::create_directories(path.parent_path())) return e->text();
    if (injected != 0) return os_error_text(injected);
    // Written beside the file, flushed, then renamed onto it: a reader sees
    // the old settings or the new ones, never a torn file. Where a reader
    // holding the file blocks the rename, it is tried again for a while.
    constexpr int kAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        const std::optional<OsError> e = fs::replace_file_contents(path, bytes);
        if (!e) return std::nullopt;
        if (attempt == kAttempts || !fs::may_pass_when_retried(*e)) return e->text();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void writer_loop() {
    Writer& w = writer();
    std::unique_lock lock(w.mu);
    while (w.pending) {
        Pending job = std::move(*w.pending);
        w.pending.reset();
        int injected = 0;
        if (w.fault_count > 0) {
            --w.fault_count;
            injected = w.fault_code;
        }
        lock.unlock();
        std::optional<std::string> error;
        try {
            error = write_settings_file(job.snapshot, job.path, injected);
        } catch (const std::exception& e) {
            error = std::string(e.what());
        }
        for (auto& done : job.done)
            if (done) done(error);
        lock.lock();
    }
    w.running = false;
    w.idle_cv.notify_all();
}

std::optional<std::string> read_run_value_text() {
    auto key = open_registry_key(RegistryRoot::Hkcu, kRunKeyPath, RegistryAccess::Read);
    if (!key.ok()) return std::nullopt;
    auto value = key.value.query_value(kRunValueName);
    if (!value.ok()) return std::nullopt;
    const auto& v = value.value;
    if (v.type != regtype::kSz && v.type != regtype::kExpandSz) return std::nullopt;
    std::string text = utf16le_bytes_to_utf8(v.data.data(), v.data.size());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

}  // namespace

std::filesystem::path settings_file_path(const std::optional<std::filesystem::path>& roaming_app_data) {
    if (!roaming_app_data || roaming_app_data->empty()) return "settings.json";
    return *roaming_app_data / "brenvo" / "settings.json";
}

std::filesystem::path settings_file_path() {
    return settings_file_path(known_folder_path(KnownFolder::RoamingAppData));
}

std::string serialize_settings(const SettingsData& s) {
    json j;
    j["auto_release_enabled"] = s.auto_release_enabled;
    j["auto_release_threshold"] = s.auto_release_threshold;
    j["dark_mode"] = s.dark_mode;
    j["minimize_to_tray"] = s.minimize_to_tray;
    j["launch_on_startup"] = s.launch_on_startup;
    j["dns_preset"] = std::string(dns_preset_name(s.dns_preset));
    j["dns_custom_primary"] = s.dns_custom_primary;
    j["dns_custom_secondary"] = s.dns_custom_secondary;
    j["page"] = std::string(page_name(s.page));
    // Invalid UTF-8 in an address is written as U+FFFD rather than failing.
    return j.dump(2, ' ', false, json::error_handler_t::replace);
}

std::optional<SettingsData> parse_settings(std::string_view text) {
    // The parser keeps only one of two equal keys: count them as they come.
    bool duplicate = false;
    std::set<std::string> seen;
    json::parser_callback_t cb = [&](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::key && depth == 1 && !seen.insert(parsed.get<std::string>()).second)
            duplicate = true;
        return true;
    };
    const JsonRead<json> read = read_json<json>(text, cb);
    if (!read.value || duplicate || !read.value->is_object()) return std::nullopt;
    const json& j = *read.value;

    SettingsData s;
    auto enabled = get_bool(j, "auto_release_enabled");
    auto threshold = get_u8(j, "auto_release_threshold");
    auto tray = get_bool(j, "minimize_to_tray");
    auto launch = get_bool(j, "launch_on_startup");
    auto preset_name = get_string(j, "dns_preset");
    auto primary = get_string(j, "dns_custom_primary");
    auto secondary = get_string(j, "dns_custom_secondary");
    auto page_text = get_string(j, "page");
    if (!enabled || !threshold || !tray || !launch || !preset_name || !primary || !secondary || !page_text)
        return std::nullopt;
    auto preset = dns_preset_from_name(*preset_name);
    auto page = page_from_name(*page_text);
    if (!preset || !page) return std::nullopt;
    if (j.contains("dark_mode")) {
        auto dark = get_bool(j, "dark_mode");
        if (!dark) return std::nullopt;
        s.dark_mode = *dark;
    }
    s.auto_release_enabled = *enabled;
    s.auto_release_threshold = *threshold;
    s.minimize_to_tray = *tray;
    s.launch_on_startup = *launch;
    s.dns_preset = *preset;
    s.dns_custom_primary = *primary;
    s.dns_custom_secondary = *secondary;
    s.page = *page;
    return s;
}

SettingsData load_settings_file(const std::filesystem::path& path) {
    const fs::WholeFileRead read = fs::read_whole_file(path, kSettingsFileMaxBytes);
    if (!read.bytes) return SettingsData{};
    auto parsed = parse_settings(*read.bytes);
    if (!parsed) return SettingsData{};
    switch (parsed->page) {
        case Page::Memory:
        case Page::Settings:
            parsed->page = Page::Dashboard;
            break;
        case Page::Dns:
            parsed->page = Page::Network;
            break;
        default:
            break;
    }
    return *parsed;
}

SettingsData load_startup_settings(const std::filesystem::path& path) {
    SettingsData s = load_settings_file(path);
    if (autostart_value_present()) s.launch_on_startup = true;
    return s;
}

void save_settings(const SettingsData& snapshot, const std::filesystem::path& path, SettingsSaveDone done) {
    Writer& w = writer();
    std::optional<Pending> unstarted;
    std::string start_error;
    {
        std::lock_guard lock(w.mu);
        std::vector<SettingsSaveDone> callbacks;
        if (w.pending) callbacks = std::move(w.pending->done);
        callbacks.push_back(std::move(done));
        w.pending = Pending{snapshot, path, std::move(callbacks)};
        if (w.running) return;
        bool started = false;
        if (w.start_fault_count > 0) {
            --w.start_fault_count;
            start_error = os_error_text(oserr::kNotEnoughMemory);
        } else {
            started = start_os_thread(writer_loop, start_error);
        }
        if (started) {
            w.running = true;
            return;
        }
        // No writer runs: this save fails now, and the next one tries again.
        unstarted = std::move(w.pending);
        w.pending.reset();
    }
    for (auto& callback : unstarted->done)
        if (callback) callback(start_error);
}

void wait_for_settings_saves() {
    Writer& w = writer();
    std::unique_lock lock(w.mu);
    w.idle_cv.wait(lock, [&] { return !w.running; });
}

void fail_next_settings_writer_starts_for_testing(int count) {
    Writer& w = writer();
    std::lock_guard lock(w.mu);
    w.start_fault_count = count;
}

void fail_next_settings_writes_for_testing(int code, int count) {
    Writer& w = writer();
    std::lock_guard lock(w.mu);
    w.fault_code = code;
    w.fault_count = count;
}

bool autostart_value_present() {
    auto text = read_run_value_text();
    return text && !trim(*text).empty();
}

std::optional<std::string> write_autostart_value(bool on, const std::string& executable_path) {
    auto key = create_registry_key(RegistryRoot::Hkcu, kRunKeyPath);
    if (!key.ok()) return os_error_text(key.error);
    int rc = on ? key.value.set_string(kRunValueName, "\"" + executable_path + "\"")
                : key.value.delete_value(kRunValueName);
    if (!on && rc == oserr::kFileNotFound) rc = 0;
    if (rc != 0) return os_error_text(rc);
    return std::nullopt;
}

}  // namespace brenvo
