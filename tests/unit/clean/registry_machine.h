#pragma once
// What the registry clean's tests share: a Windows machine in a temporary
// folder with the registry the clean and reg.exe both see, and the readers of
// the backups it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/win_env.h"
#include "support.h"
#include "test_paths.h"
#include "unit/uninstall_key.h"

#ifdef _WIN32
#include "fakes/sandbox_registry.h"
#else
#include "platform/linux/registry_store.h"
#endif

namespace brenvo::test {

inline std::string uninstall_path(const std::string& name) {
    return kUninstall + "\\" + name;
}

inline std::string utf16_file_text(const std::filesystem::path& p) {
    const std::string bytes = read_file(p);
    if (bytes.size() < 2 || bytes.substr(0, 2) != "\xFF\xFE") return "<no byte-order mark>";
    return utf16le_bytes_to_utf8(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
}

inline std::vector<std::filesystem::path> files_below(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.push_back(e.path());
    return out;
}

// What does reg.exe's work behind a stand-in that records the clean's calls:
// this program's export tool here, the system's own reg.exe on Windows
// (named with "/", so that it is started as it is and never taken for the
// recording stand-in's name).
inline std::string reg_tool() {
#ifdef _WIN32
    const char* root = std::getenv("SystemRoot");
    std::string path = std::string(root ? root : "C:\\Windows") + "/System32/reg.exe";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
#else
    return test_paths::reg_export_tool;
#endif
}

#ifdef _WIN32
// reg.exe is a program of its own: it reads a key by the path it is given,
// in the system's registry, and cannot see the test's sandbox key. So on
// Windows every entry below the Uninstall key is kept twice: in the sandbox,
// which decides its rights and faults, and under its own path in the
// system's registry, which answers the reads and which reg.exe exports. The
// Uninstall key itself, its list of entries and every other key stay in the
// sandbox alone, so a scan sees only the test's entries and no entry of the
// machine's own is touched; the fixture removes its entries when it goes.
class MachineRegistry : public Registry {
public:
    explicit MachineRegistry(std::function<bool()> elevated) : sandbox_(std::move(elevated)) {}
    ~MachineRegistry() override {
        for (const auto& [root, name] : owned_) system_registry().delete_tree(root, uninstall_path(name));
    }
    void fail_next_operations(RegistryRoot root, std::string_view path, int code, int count = 1) {
        sandbox_.fail_next_operations(root, path, code, count);
    }

    int check_key(RegistryRoot r, std::string_view p, RegistryAccess a) override {
        return twice(p, [&](Registry& g) { return g.check_key(r, p, a); });
    }
    int create_key(RegistryRoot r, std::string_view p, bool* created) override {
        const std::optional<std::string> name = entry_name(p);
        if (name && !owns(r, *name) &&
            system_registry().check_key(r, uninstall_path(*name), RegistryAccess::Read) !=
                oserr::kFileNotFound)
            return oserr::kAccessDenied;  // the machine's own entry
        const int err = twice(p, [&](Registry& g) { return g.create_key(r, p, created); });
        if (name && err == 0) {
            std::lock_guard lock(mu_);
            owned_.insert({r, *name});
        }
        return err;
    }
    int delete_key(RegistryRoot r, std::string_view p) override {
        return twice(p, [&](Registry& g) { return g.delete_key(r, p); });
    }
    int delete_tree(RegistryRoot r, std::string_view p) override {
        const int err = twice(p, [&](Registry& g) { return g.delete_tree(r, p); });
        if (err != 0 || entry_name(p)) return err;
        // The Uninstall key or a key above it: its entries go with it.
        const std::string lowered = ascii_lowered(p);
        const std::string uninstall = ascii_lowered(kUninstall);
        if (!lowered.empty() && uninstall != lowered && uninstall.rfind(lowered + "\\", 0) != 0) return err;
        std::lock_guard lock(mu_);
        for (auto it = owned_.begin(); it != owned_.end();) {
            if (it->first != r) {
                ++it;
                continue;
            }
            system_registry().delete_tree(r, uninstall_path(it->second));
            it = owned_.erase(it);
        }
        return err;
    }
    RegResult<RegistryValue> query_value(RegistryRoot r, std::string_view p, std::string_view n) override {
        return twice(p, [&](Registry& g) { return g.query_value(r, p, n); });
    }
    int set_value(RegistryRoot r, std::string_view p, std::string_view n, std::uint32_t t,
                  const std::vector<std::uint8_t>& d) override {
        return twice(p, [&](Registry& g) { return g.set_value(r, p, n, t, d); });
    }
    int delete_value(RegistryRoot r, std::string_view p, std::string_view n) override {
        return twice(p, [&](Registry& g) { return g.delete_value(r, p, n); });
    }
    RegResult<std::string> enum_subkey(RegistryRoot r, std::string_view p, std::uint32_t i) override {
        return twice(p, [&](Registry& g) { return g.enum_subkey(r, p, i); });
    }
    RegResult<RegistryValue> enum_value(RegistryRoot r, std::string_view p, std::uint32_t i) override {
        return twice(p, [&](Registry& g) { return g.enum_value(r, p, i); });
    }
    RegResult<RegistryKeyInfo> query_info(RegistryRoot r, std::string_view p) override {
        return twice(p, [&](Registry& g) { return g.query_info(r, p); });
    }
    RegResult<RegistryTree> read_tree(RegistryRoot r, std::string_view p) override {
        return twice(p, [&](Registry& g) { return g.read_tree(r, p); });
    }

private:
    // The entry's name (lower case) for a path at or below one, else nothing.
    static std::optional<std::string> entry_name(std::string_view path) {
        const std::string lowered = ascii_lowered(path);
        const std::string prefix = ascii_lowered(kUninstall) + "\\";
        if (lowered.rfind(prefix, 0) != 0) return std::nullopt;
        std::string name = lowered.substr(prefix.size());
        name = name.substr(0, name.find('\\'));
        if (name.empty()) return std::nullopt;
        return name;
    }
    bool owns(RegistryRoot root, const std::string& name) {
        std::lock_guard lock(mu_);
        return owned_.count({root, name}) != 0;
    }
    static int error_of(int err) { return err; }
    template <class T>
    static int error_of(const RegResult<T>& r) {
        return r.error;
    }
    // The sandbox first; for an entry, the system's key of the same path
    // then, unless the sandbox refused.
    template <class Op>
    auto twice(std::string_view path, Op op) -> decltype(op(std::declval<Registry&>())) {
        auto sandboxed = op(sandbox_);
        if (!entry_name(path) || error_of(sandboxed) != 0) return sandboxed;
        return op(system_registry());
    }

    test::SandboxRegistry sandbox_;
    std::mutex mu_;
    std::set<std::pair<RegistryRoot, std::string>> owned_;
};
#else
using MachineRegistry = RegistryStore;
#endif

// A Windows machine in a temporary folder: the registry (here the store file
// that the export tool reads too, found through XDG_DATA_HOME as the program
// finds it), drive C, the data root and the Windows environment.
class RegistryMachine : public ::testing::Test {
protected:
    RegistryMachine() {
#ifdef _WIN32
        store_ = std::make_unique<MachineRegistry>([this] { return elevated_.load(); });
#else
        xdg_.emplace("XDG_DATA_HOME", (dir_ / "data").string());
        store_ = std::make_unique<RegistryStore>(RegistryStore::default_path(),
                                                 [this] { return elevated_.load(); });
#endif
        set_registry_for_testing(store_.get());
        folders_.set(KnownFolder::LocalAppData, dir_ / "local");
        set_known_folders_for_testing(&folders_);
        env_.map_drive('C', dir_ / "C");
        env_.set("SystemRoot", "C:\\Windows");
        env_.set("PATH", "C:\\Tools;\"C:\\Quoted Tools\";relative\\bin;;");
        env_.set("AppsRoot", "C:\\Apps");
        set_windows_environment_for_testing(&env_);
#ifndef _WIN32
        // Windows has reg.exe of its own.
        register_program_standin_executable("reg.exe", test_paths::reg_export_tool);
#endif
    }
    ~RegistryMachine() override {
        unregister_program_standin("reg.exe");
        fail_next_process_starts_for_testing(0, 0);
        fs::set_fs_faults_for_testing(nullptr);
        set_windows_environment_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
        set_registry_for_testing(nullptr);
    }

    // An Uninstall entry with text values; a null value is not written.
    RegistryKey entry(RegistryRoot root, const std::string& key,
                      std::initializer_list<std::pair<const char*, const char*>> values) {
        auto k = create_registry_key(*store_, root, uninstall_path(key));
        EXPECT_EQ(k.error, 0) << key;
        for (const auto& [name, value] : values)
            if (value) {
                EXPECT_EQ(k.value.set_string(name, value), 0);
            }
        return k.value;
    }
    bool key_exists(RegistryRoot root, const std::string& path) {
        return store_->check_key(root, path, RegistryAccess::Read) == 0;
    }
    // A file or folder on drive C ("Apps\\x.exe"); a trailing "\" makes a folder.
    void on_drive_c(const std::string& rel) {
        const std::filesystem::path p = join_windows_subpath(dir_ / "C", rel);
        if (rel.back() == '\\')
            std::filesystem::create_directories(p);
        else
            write_file(p, "MZ");
    }
    std::filesystem::path backups() const {
        return dir_ / "local" / "brenvo" / "safety" / "registry-backups";
    }
    // The program's own request folder, the one the elevated registry-clean mode reads.
    std::filesystem::path requests() const {
        return dir_ / "local" / "brenvo" / "safety" / "startup-requests";
    }

    test::TempDir dir_;
    std::optional<test::ScopedEnvironmentVariable> xdg_;  // Linux: the store file's folder
    std::atomic<bool> elevated_{true};
    std::unique_ptr<MachineRegistry> store_;
    KnownFolderTable folders_;
    WindowsEnvironment env_;
};

// The clean of named keys; its cases run in the files of the scan's cases and
// of the elevated helper.
class RegistryKeyClean : public RegistryMachine {};

}  // namespace brenvo::test
