#pragma once
// What the uninstall tests share: a Windows machine in a temporary folder,
// with the test's registry, drive C with a user profile, the Windows
// environment, virtual time for the workers and a scripted process list.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/pages/software_pages.h"
#include "fakes/backend_fixture.h"
#include "fakes/test_registry.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/system_info.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/software_inventory.h"
#include "unit/uninstall_key.h"

namespace brenvo::test {

// Virtual time for the workers. Events run once their time has come; a gate
// may hold every sleep until something real has happened (a child process
// finished), so that virtual time never runs ahead of it.
class TimelineClock : public WorkerClock {
public:
    std::chrono::nanoseconds now() override {
        std::lock_guard lock(mu_);
        return kStart + elapsed_;
    }
    void sleep_for(std::chrono::nanoseconds d) override {
        if (gate) gate();
        std::vector<std::function<void()>> due;
        {
            std::lock_guard lock(mu_);
            elapsed_ += d;
            for (auto it = events_.begin(); it != events_.end() && it->first <= elapsed_;) {
                due.push_back(std::move(it->second));
                it = events_.erase(it);
            }
        }
        for (auto& f : due) f();
    }
    std::chrono::nanoseconds elapsed() const {
        std::lock_guard lock(mu_);
        return elapsed_;
    }
    void at(std::chrono::nanoseconds t, std::function<void()> f) {
        std::lock_guard lock(mu_);
        events_.emplace(t, std::move(f));
    }
    std::function<void()> gate;

private:
    static constexpr std::chrono::nanoseconds kStart = std::chrono::seconds(1000);
    mutable std::mutex mu_;
    std::chrono::nanoseconds elapsed_{0};
    std::multimap<std::chrono::nanoseconds, std::function<void()>> events_;
};

// A process list by the clock: each run is seen from `from` until before `until`.
class ScriptedProcesses : public SystemInfo {
public:
    explicit ScriptedProcesses(TimelineClock& clock) : clock_(clock) {}
    struct Run {
        std::filesystem::path exe;
        std::chrono::nanoseconds from{0};
        std::chrono::nanoseconds until = std::chrono::nanoseconds::max();
    };
    MemoryTotals memory() override { return {}; }
    CpuTimes cpu_times() override { return {}; }
    std::vector<std::uint32_t> process_ids() override { return {}; }
    std::uint32_t current_process_id() override { return 1; }
    std::vector<ProcessImage> process_images() override {
        std::lock_guard lock(mu_);
        const std::chrono::nanoseconds t = clock_.elapsed();
        std::vector<ProcessImage> out;
        std::uint32_t pid = 100;
        for (const Run& r : runs)
            if (r.from <= t && t < r.until) out.push_back({pid++, r.exe});
        return out;
    }
    void end_all_now() {
        std::lock_guard lock(mu_);
        for (Run& r : runs) r.until = std::min(r.until, clock_.elapsed());
    }
    std::vector<Run> runs;

private:
    TimelineClock& clock_;
    std::mutex mu_;
};

// The test's registry (here the store file, read by the fixture uninstaller
// and reg.exe too through XDG_DATA_HOME; on Windows a key of the system's
// registry, named to the fixture uninstaller on its command line), drive C
// with a user profile, the Windows environment, the data root under
// LOCALAPPDATA, virtual time and a scripted process list.
class UninstallMachine : public ::testing::Test {
protected:
    UninstallMachine() : processes_(clock_) {
#ifdef _WIN32
        // The system's own folder, before the test's table hides it.
        system_root_ = windows_environment().get("SystemRoot").value_or("C:\\windows");
        store_ = std::make_unique<test::TestRegistry>(dir_ / "registry", [] { return true; });
#else
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_xdg_ = old;
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        store_ = std::make_unique<test::TestRegistry>(RegistryStore::default_path(), [] { return true; });
#endif
        set_registry_for_testing(store_.get());
        env_.map_drive('C', dir_ / "C");
        env_.map_drive('D', dir_ / "D");
        env_.set("ProgramFiles", "C:\\Program Files");
        env_.set("ProgramData", "C:\\ProgramData");
        env_.set("APPDATA", "C:\\Users\\u\\AppData\\Roaming");
        env_.set("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
        set_windows_environment_for_testing(&env_);
        for (const char* base : {"Program Files\\", "ProgramData\\", "Users\\u\\AppData\\Roaming\\",
                                 "Users\\u\\AppData\\Local\\"})
            on_c(base);
        folders_.set(KnownFolder::LocalAppData, c("Users\\u\\AppData\\Local"));
        set_known_folders_for_testing(&folders_);
        set_worker_clock_for_testing(&clock_);
        set_system_info_for_testing(&processes_);
        h.install_handlers();
    }
    ~UninstallMachine() override {
        set_system_info_for_testing(nullptr);
        set_worker_clock_for_testing(nullptr);
        set_shell_for_testing(nullptr);
        set_elevation_consent_for_testing(nullptr);
        unregister_program_standin("reg.exe");
        fail_next_process_starts_for_testing(0, 0);
        fs::set_fs_faults_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
        set_windows_environment_for_testing(nullptr);
        set_registry_for_testing(nullptr);
#ifndef _WIN32
        if (old_xdg_)
            ::setenv("XDG_DATA_HOME", old_xdg_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
#endif
    }

    std::filesystem::path c(const std::string& rel) const {
        return join_windows_subpath(dir_ / "C", rel);
    }
    // C:\<rel> created: a folder with a trailing "\", else a small file.
    std::filesystem::path on_c(const std::string& rel, const std::string& content = "data") {
        const std::filesystem::path p = c(rel);
        if (rel.back() == '\\')
            std::filesystem::create_directories(p);
        else
            test::write_file(p, content);
        return p;
    }
    // A real executable of the test tree installed as C:\<rel>.
    std::filesystem::path install_tool(const std::string& tool, const std::string& rel) {
        const std::filesystem::path p = c(rel);
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::copy_file(test::test_tool(tool), p,
                                   std::filesystem::copy_options::overwrite_existing);
        return p;
    }
    // An uninstall entry under HKCU and the item the inventory makes of it.
    SoftwareItem entry(const std::string& key, const std::string& name, const std::string& location,
                       const std::string& uninstall, bool write = true) {
        if (write) {
            auto k = create_registry_key(*store_, RegistryRoot::Hkcu, kUninstall + "\\" + key);
            EXPECT_EQ(k.error, 0);
            EXPECT_EQ(k.value.set_string("DisplayName", name), 0);
            EXPECT_EQ(k.value.set_string("UninstallString", uninstall), 0);
            if (!location.empty()) {
                EXPECT_EQ(k.value.set_string("InstallLocation", location), 0);
            }
        }
        SoftwareItem it;
        it.display_name = name;
        it.install_location = location;
        it.uninstall_string = uninstall;
        it.root_label = "HKCU";
        it.registry_key = kUninstall + "\\" + key;
        return it;
    }
    bool key_exists(const SoftwareItem& it) {
        return store_->check_key(RegistryRoot::Hkcu, it.registry_key, RegistryAccess::Read) == 0;
    }
    void remove_key(const SoftwareItem& it) {
        ASSERT_EQ(store_->delete_tree(RegistryRoot::Hkcu, it.registry_key), 0);
    }
    // The list as a load would leave it: these programs, all shown.
    void list(std::vector<SoftwareItem> items) {
        auto s = h.state();
        s->software_items = std::move(items);
        rebuild_visible_software(*s);
    }
    std::filesystem::path quarantine_kind_dir() const {
        return c("Users\\u\\AppData\\Local") / "brenvo" / "safety" / "quarantine" / "uninstall-residual";
    }

    test::TempDir dir_;
#ifdef _WIN32
    std::string system_root_;
#else
    std::optional<std::string> old_xdg_;
#endif
    std::unique_ptr<test::TestRegistry> store_;
    WindowsEnvironment env_;
    KnownFolderTable folders_;
    TimelineClock clock_;
    ScriptedProcesses processes_;
    test::BackendHarness h;
};

}  // namespace brenvo::test
