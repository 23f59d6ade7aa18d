#include "backend/software/uninstall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "backend/frame/handlers.h"
#include "backend/pages/software_pages.h"
#include "backend/software/uninstall_residue.h"
#include "backend/startup/shortcut_file.h"
#include "backend/startup/startup_items.h"
#include "backend/startup/startup_operation.h"
#include "backend/startup/startup_programs.h"
#include "base/unicode.h"
#include "core/log.h"
#include "core/path_util.h"
#include "fakes/backend_fixture.h"
#include "fakes/recording_shell.h"
#include "fakes/shell_link_file.h"
#include "fakes/test_registry.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/system_info.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/software_inventory.h"
#include "test_paths.h"
#include "window/ports/shell.h"
#include "window/ports/software.h"

namespace brenvo {

void PrintTo(const CommandLineSplit& s, std::ostream* os) {
    *os << "{" << s.program << " | " << s.arguments << "}";
}

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using test::read_file;
using test::TempDir;
using test::write_file;
using testing::ElementsAre;

const std::string kUninstall(kUninstallKeyPath);

// ---- split_command_line ------------------------------------------------

TEST(SplitCommandLine, Table) {
    WindowsEnvironment env;
    env.set("ProgramFiles", "C:\\Program Files");
    set_windows_environment_for_testing(&env);
    const std::string code = "{12345678-9ABC-DEF0-1234-56789ABCDEF0}";
    struct Case {
        const char* text;
        std::vector<std::string> files;  // what the exists-test knows; "*" for everything
        std::optional<CommandLineSplit> expected;
        std::vector<std::string> asked;  // the expanded candidates tested, in order
    } cases[] = {
        {"C:\\Program Files\\App\\unins000.exe /SILENT",
         {"C:\\Program Files\\App\\unins000.exe"},
         CommandLineSplit{"C:\\Program Files\\App\\unins000.exe", "/SILENT"},
         {"C:\\Program Files\\App\\unins000.exe /SILENT", "C:\\Program Files\\App\\unins000.exe"}},
        {"%ProgramFiles%\\App\\u.exe  /S  /D=x",
         {"C:\\Program Files\\App\\u.exe"},
         CommandLineSplit{"%ProgramFiles%\\App\\u.exe", "/S  /D=x"},
         {"C:\\Program Files\\App\\u.exe  /S  /D=x", "C:\\Program Files\\App\\u.exe  /S",
          "C:\\Program Files\\App\\u.exe  /S", "C:\\Program Files\\App\\u.exe"}},
        {"\"C:\\Program Files\\App\\unins000.exe\" /S",
         {},
         CommandLineSplit{"C:\\Program Files\\App\\unins000.exe", "/S"},
         {}},
        {"\"C:\\Program Files\\App\\unins000.exe /S", {"*"}, std::nullopt, {}},
        {"\"\" /S", {"*"}, std::nullopt, {}},
        {"   ", {"*"}, std::nullopt, {}},
        // A bare name is never looked for in the working folder: nothing is
        // tested and the program is the first word, for the search path.
        {"MsiExec.exe /X{12345678-9ABC-DEF0-1234-56789ABCDEF0}",
         {"*"},
         CommandLineSplit{"MsiExec.exe", "/X" + code},
         {}},
        {"App Uninstall.exe /S", {"*"}, CommandLineSplit{"App", "Uninstall.exe /S"}, {}},
        // Nor is a relative path, which would be looked for there too.
        {"bin\\App Uninstall.exe /S", {"*"}, CommandLineSplit{"bin\\App", "Uninstall.exe /S"}, {}},
        // Nothing exists: up to the first blank.
        {"C:\\No Such\\u.exe /S",
         {},
         CommandLineSplit{"C:\\No", "Such\\u.exe /S"},
         {"C:\\No Such\\u.exe /S", "C:\\No Such\\u.exe", "C:\\No"}},
        {"C:\\Apps\\tool.exe", {}, CommandLineSplit{"C:\\Apps\\tool.exe", ""}, {"C:\\Apps\\tool.exe"}},
    };
    for (const Case& k : cases) {
        std::vector<std::string> asked;
        auto exists = [&](std::string_view path) {
            asked.emplace_back(path);
            return std::find(k.files.begin(), k.files.end(), "*") != k.files.end() ||
                   std::find(k.files.begin(), k.files.end(), std::string(path)) != k.files.end();
        };
        EXPECT_EQ(split_command_line(k.text, exists), k.expected) << k.text;
        EXPECT_EQ(asked, k.asked) << k.text;
    }
    set_windows_environment_for_testing(nullptr);
}

// ---- A Windows machine in a temporary folder ----------------------------

// Virtual time for the workers. Events run once their time has come; a gate
// may hold every sleep until something real has happened (a child process
// finished), so that virtual time never runs ahead of it.
class TimelineClock : public WorkerClock {
public:
    nanoseconds now() override {
        std::lock_guard lock(mu_);
        return kStart + elapsed_;
    }
    void sleep_for(nanoseconds d) override {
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
    nanoseconds elapsed() const {
        std::lock_guard lock(mu_);
        return elapsed_;
    }
    void at(nanoseconds t, std::function<void()> f) {
        std::lock_guard lock(mu_);
        events_.emplace(t, std::move(f));
    }
    std::function<void()> gate;

private:
    static constexpr nanoseconds kStart = 1000s;
    mutable std::mutex mu_;
    nanoseconds elapsed_{0};
    std::multimap<nanoseconds, std::function<void()>> events_;
};

// A process list by the clock: each run is seen from `from` until before `until`.
class ScriptedProcesses : public SystemInfo {
public:
    explicit ScriptedProcesses(TimelineClock& clock) : clock_(clock) {}
    struct Run {
        std::filesystem::path exe;
        nanoseconds from{0};
        nanoseconds until = nanoseconds::max();
    };
    MemoryTotals memory() override { return {}; }
    CpuTimes cpu_times() override { return {}; }
    std::vector<std::uint32_t> process_ids() override { return {}; }
    std::uint32_t current_process_id() override { return 1; }
    std::vector<ProcessImage> process_images() override {
        std::lock_guard lock(mu_);
        const nanoseconds t = clock_.elapsed();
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
            write_file(p, content);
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

    TempDir dir_;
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

// ---- wait_for_uninstall on virtual time ---------------------------------

TEST_F(UninstallMachine, WaitingForTheEnd) {
    on_c("Program Files\\App\\");
    const std::filesystem::path uninstaller = on_c("Program Files\\App\\unins000.exe");
    const std::filesystem::path helper = on_c("Program Files\\App\\helper.exe");
    const std::filesystem::path beside = on_c("Program Files\\AppX\\x.exe");
    const std::string unins = "C:\\Program Files\\App\\unins000.exe";
    using Run = ScriptedProcesses::Run;
    struct Case {
        const char* name;
        std::optional<nanoseconds> key_gone_at;  // absent: the key stays
        std::vector<Run> runs;
        std::optional<std::string> uninstaller;
        std::optional<nanoseconds> limit;
        WaitOutcome expected;
        nanoseconds ends_at;
    } cases[] = {
        // Missing on four checks in a row, half a second apart.
        {"key gone at once", 0s, {}, unins, 45s, WaitEnd::Confirmed, 1500ms},
        {"key gone after 10 s", 10s, {{uninstaller}}, unins, 45s, WaitEnd::Confirmed, 11500ms},
        // Processes count from the second 2 on; four checks without one end it.
        {"uninstaller exits at once",
         std::nullopt,
         {{uninstaller, 0s, 1s}},
         unins,
         45s,
         WaitEnd::UninstallerGone,
         3500ms},
        {"its helper in the install folder runs until 4 s",
         std::nullopt,
         {{helper, 0s, 4s}},
         unins,
         45s,
         WaitEnd::UninstallerGone,
         5500ms},
        {"a folder that only begins like the install folder",
         std::nullopt,
         {{beside}},
         unins,
         45s,
         WaitEnd::UninstallerGone,
         3500ms},
        {"a bare program name matches the file name",
         std::nullopt,
         {{"/usr/lib/x/msiexec.exe"}},
         std::string("MsiExec.exe"),
         10s,
         WaitEnd::TimedOut,
         10s},
        {"uninstaller still open at 45 s", std::nullopt, {{uninstaller}}, unins, 45s, WaitEnd::TimedOut, 45s},
    };
    for (const Case& k : cases) {
        SoftwareItem it = entry("App", "App", "C:\\Program Files\\App", unins, /*write=*/true);
        if (k.key_gone_at) {
            if (*k.key_gone_at == 0s)
                remove_key(it);
            else
                clock_.at(clock_.elapsed() + *k.key_gone_at, [this, it] { remove_key(it); });
        }
        const nanoseconds start = clock_.elapsed();
        processes_.runs.clear();
        for (Run r : k.runs) {
            r.from += start;
            r.until = r.until == nanoseconds::max() ? r.until : r.until + start;
            processes_.runs.push_back(r);
        }
        EXPECT_EQ(wait_for_uninstall(it, k.uninstaller, k.limit), k.expected) << k.name;
        EXPECT_EQ(clock_.elapsed() - start, k.ends_at) << k.name;
        if (key_exists(it)) remove_key(it);
    }

    // Without the Uninstall key itself the entry is gone as well.
    ASSERT_EQ(store_->delete_tree(RegistryRoot::Hkcu, kUninstall), 0);
    const nanoseconds start = clock_.elapsed();
    EXPECT_EQ(wait_for_uninstall(entry("App", "App", "", unins, false), unins, 45s),
              WaitOutcome(WaitEnd::Confirmed));
    EXPECT_EQ(clock_.elapsed() - start, 1500ms);

    // A check that fails ends the wait with its text.
    SoftwareItem it = entry("App", "App", "C:\\Program Files\\App", unins);
    store_->fail_next_operations(RegistryRoot::Hkcu, kUninstall, oserr::kAccessDenied);
    EXPECT_EQ(wait_for_uninstall(it, unins, 45s), WaitOutcome(os_error_text(oserr::kAccessDenied)));
}

// ---- Starting the uninstaller --------------------------------------------

TEST_F(UninstallMachine, FailuresElevationAndConsent) {
    struct Case {
        const char* uninstall;
        const char* quiet;
        std::string expected;
    } failures[] = {
        {"", "  ", "未找到卸载命令"},
        {"C:\\App\\u.exe\r\n/S", "", "卸载命令包含非法换行"},
        {"", "C:\\App\\u.exe /S\nC:\\Other.exe", "卸载命令包含非法换行"},
        {"\"C:\\App\\u.exe /S", "", "卸载命令为空或格式无效"},
        {"C:\\App\\missing.exe /S", "", os_error_text(oserr::kFileNotFound)},
    };
    on_c("App\\");
    for (const Case& k : failures) {
        SoftwareItem it = entry("Broken", "Broken", "", k.uninstall, /*write=*/false);
        it.quiet_uninstall_string = k.quiet;
        UninstallOutcome out = run_uninstall(UninstallJob{it, {}});
        ASSERT_TRUE(std::holds_alternative<UninstallFailed>(out)) << k.uninstall;
        EXPECT_EQ(std::get<UninstallFailed>(out).message, k.expected) << k.uninstall;
    }

    // The program asks for elevation (740): started again through "runas"
    // with the raw rest of the command line and its own folder.
    install_tool("echo_args", "Program Files\\App\\unins000.exe");
    SoftwareItem app =
        entry("App", "App", "", "C:\\Program Files\\App\\unins000.exe /S /D=C:\\Program Files\\App",
              /*write=*/false);
    test::RecordingShell shell;
    set_shell_for_testing(&shell);
    fail_next_process_starts_for_testing(740, 1);
    UninstallOutcome out = run_uninstall(UninstallJob{app, {}});
    EXPECT_TRUE(std::holds_alternative<UninstallFinished>(out))
        << (std::holds_alternative<UninstallFailed>(out) ? std::get<UninstallFailed>(out).message : "");
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0], (test::ShellCall{"runas", path_to_utf8(c("Program Files\\App\\unins000.exe")),
                                               "/S /D=C:\\Program Files\\App",
                                               path_to_utf8(c("Program Files\\App")), kSwShowNormal}));

    // The consent prompt declined (1223): the run fails with the system's text.
    set_shell_for_testing(nullptr);
    set_elevation_consent_for_testing([](const std::string&, const std::string&) { return false; });
    fail_next_process_starts_for_testing(740, 1);
    list({app});
    h.software().fire_uninstall_software(0);
    EXPECT_EQ(h.state()->status_text, "正在启动并等待卸载完成...");
    EXPECT_TRUE(h.shell().get_busy());
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_text, "卸载失败：" + os_error_text(oserr::kCancelled));
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_EQ(s->log.front().message, s->status_text);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->software_items.size(), 1u);  // the list stays
    EXPECT_FALSE(h.shell().get_busy());
}

// The uninstaller is given the rest of its command line exactly as its entry
// holds it: quotes inside an argument stay where the vendor put them, and a
// backslash before a closing quote is not read as an escape on our side.
TEST_F(UninstallMachine, TheUninstallerReceivesItsArgumentTextUnchanged) {
    install_tool("echo_args", "Program Files\\App\\unins000.exe");
    const std::filesystem::path seen = dir_ / "seen.txt";
    for (const std::string tail : {R"(/D="C:\Program Files\App" /S)", R"(/LOG="C:\a b\" /S)"}) {
        SCOPED_TRACE(tail);
        std::filesystem::remove(seen);
        const std::string args = "--to \"" + path_to_utf8(seen) + "\" --raw " + tail;
        SoftwareItem app =
            entry("App", "App", "", "\"C:\\Program Files\\App\\unins000.exe\" " + args, /*write=*/false);
        UninstallOutcome out = run_uninstall(UninstallJob{app, {}});
        EXPECT_TRUE(std::holds_alternative<UninstallFinished>(out))
            << (std::holds_alternative<UninstallFailed>(out) ? std::get<UninstallFailed>(out).message : "");
        // The child runs on its own: its one line is complete once it ends in a line feed.
        std::string line;
        for (int i = 0; i < 2000 && (line.empty() || line.back() != '\n'); ++i) {
            std::error_code ec;
            if (std::filesystem::exists(seen, ec)) line = read_file(seen);
            if (line.empty() || line.back() != '\n') std::this_thread::sleep_for(10ms);
        }
#ifdef _WIN32
        EXPECT_EQ(line, "raw=" + args + "\n");
#else
        // No command line here: the child has the arguments a Windows child's parser reads from it.
        std::string joined;
        for (const std::string& a : split_windows_arguments(args)) joined += (joined.empty() ? "" : " ") + a;
        EXPECT_EQ(line, "raw=" + joined + "\n");
#endif
    }
}

// A console uninstaller runs its script's console programs (cmd /c, and what
// the script calls) in its own console, which has no window: none of them
// opens one of its own on the user's desktop.
TEST_F(UninstallMachine, AConsoleUninstallersConsoleProgramsOpenNoWindow) {
#ifndef _WIN32
    GTEST_SKIP() << "consoles and their windows are Windows' own";
#else
    install_tool("fake_uninstaller", "Program Files\\App\\unins000.exe");
    const std::filesystem::path report = dir_ / "console.txt";
    SoftwareItem app =
        entry("App", "App", "",
              "\"C:\\Program Files\\App\\unins000.exe\" /S --console-child \"" + path_to_utf8(report) + "\"",
              /*write=*/false);
    UninstallOutcome out = run_uninstall(UninstallJob{app, {}});
    EXPECT_TRUE(std::holds_alternative<UninstallFinished>(out))
        << (std::holds_alternative<UninstallFailed>(out) ? std::get<UninstallFailed>(out).message : "");
    // The uninstaller runs on its own; the script's program writes once.
    std::string state;
    for (int i = 0; i < 3000 && state.empty(); ++i) {
        std::error_code ec;
        if (std::filesystem::exists(report, ec)) state = read_file(report);
        if (state.empty()) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(state, "console shared windowless");
#endif
}

// The uninstaller as the system's process list shows it: watched while it
// runs, given up once it has ended and left its entry.
TEST_F(UninstallMachine, TheRunningUninstallerIsSeenInTheProcessList) {
    install_tool("fake_uninstaller", "Program Files\\App\\unins000.exe");
    const std::filesystem::path release = dir_ / "release";
    SoftwareItem app =
        entry("App", "App", "",
              "\"C:\\Program Files\\App\\unins000.exe\" --hold \"" + path_to_utf8(release) + "\"");
    set_system_info_for_testing(nullptr);
    // Virtual time runs ahead; the real process is still there at 45 s.
    UninstallOutcome out = run_uninstall(UninstallJob{app, {}});
    EXPECT_TRUE(std::holds_alternative<UninstallStillRunning>(out))
        << (std::holds_alternative<UninstallFailed>(out) ? std::get<UninstallFailed>(out).message : "");

    write_file(release, "");
    clock_.gate = [] { std::this_thread::sleep_for(1ms); };
    EXPECT_EQ(wait_for_uninstall(app, uninstaller_program(app), std::nullopt),
              WaitOutcome(WaitEnd::UninstallerGone));
    EXPECT_TRUE(key_exists(app));
}

// ---- The hand-over after 45 seconds ---------------------------------------

TEST_F(UninstallMachine, HandOverToOneBackgroundWaiterAndStaleResultsDropped) {
    const std::filesystem::path exe = install_tool("echo_args", "Program Files\\App\\unins000.exe");
    SoftwareItem app =
        entry("App", "App", "C:\\Program Files\\App", "\"C:\\Program Files\\App\\unins000.exe\"");
    processes_.runs = {{exe}};  // its window stays open
    list({app});
    const std::string key = software_entry_key(app);
    for (int i = 0; i < 3; ++i) h.software().fire_uninstall_software(0);
    EXPECT_EQ(h.state()->running_tasks, 3u);

    const std::string waiting = "App 卸载时间较长，已转入后台等待；完成后将自动扫描残留";
    h.run_next_worker();  // 45 s pass
    h.loop.run_until_idle();
    {
        auto s = h.state();
        EXPECT_EQ(s->status_text, waiting);
        EXPECT_EQ(s->log.front().level, "WARN");
        EXPECT_EQ(s->log.front().message, waiting);
        EXPECT_THAT(s->background_uninstalls, ElementsAre(key));
        EXPECT_EQ(s->running_tasks, 2u);
    }
    EXPECT_EQ(h.pending_workers(), 3u);  // two uninstalls and the waiter
    h.run_next_worker();                 // the second run gives up watching too
    h.loop.run_until_idle();
    EXPECT_EQ(h.pending_workers(), 2u);  // no second waiter
    EXPECT_EQ(h.threads_started(), 4u);

    // The uninstall ends: the third run confirms it and removes the program.
    remove_key(app);
    processes_.end_all_now();
    h.run_next_worker();
    h.loop.run_until_idle();
    const std::string finished = "App 卸载完成，发现 1 项可清理残留";
    std::size_t log_size = 0;
    {
        auto s = h.state();
        EXPECT_EQ(s->status_text, finished);
        EXPECT_TRUE(s->background_uninstalls.empty());
        EXPECT_TRUE(s->software_items.empty());
        EXPECT_EQ(s->running_tasks, 0u);
        log_size = s->log.size();
    }
    // The waiter confirms it as well; its result is no longer wanted.
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_text, finished);
    EXPECT_EQ(s->log.size(), log_size);
    EXPECT_EQ(s->running_tasks, 0u);
}

TEST_F(UninstallMachine, BackgroundResultWhileStillWatched) {
    SoftwareItem app = entry("App", "App", "", "C:\\App\\u.exe", /*write=*/false);
    const std::string key = software_entry_key(app);
    h.state()->background_uninstalls.insert(key);
    h.backend.with_window([&](AppState& st, ui::MainWindow& w) {
        apply_background_uninstall(st, w, std::string("卸载程序已退出，但未确认卸载完成"), key);
    });
    auto s = h.state();
    EXPECT_EQ(s->status_text, "后台确认卸载状态失败：卸载程序已退出，但未确认卸载完成");
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_TRUE(s->background_uninstalls.empty());
}

// ---- A real uninstaller and its residues ------------------------------------

TEST_F(UninstallMachine, UninstallerRemovesItsKeyAndFolderResiduesGoToQuarantine) {
    const std::filesystem::path install = on_c("Program Files\\Contoso App\\");
    on_c("Program Files\\Contoso App\\app.exe");
    install_tool("fake_uninstaller", "Program Files\\Contoso App\\unins000.exe");
    on_c("Users\\u\\AppData\\Roaming\\Contoso App\\settings.ini", "volume=3");
    on_c("Users\\u\\AppData\\Local\\ContosoApp\\cache\\blob.bin", std::string(1000, 'x'));
    const std::filesystem::path done = dir_ / "uninstalled";
    std::string command = "\"C:\\Program Files\\Contoso App\\unins000.exe\" /SILENT";
#ifdef _WIN32
    // The entry lives below the test's own key of the system's registry.
    command += " --under \"" + store_->sandbox_key() + "\"";
#endif
    command += " --key HKCU Contoso --remove \"" + path_to_utf8(install) + "\" --done \"" +
               path_to_utf8(done) + "\"";
    entry("Contoso", "Contoso App", "C:\\Program Files\\Contoso App", command);
    entry("Other", "Other", "C:\\Program Files\\Other", "C:\\Program Files\\Other\\u.exe");
    // The real processes, and virtual time that waits for the uninstaller.
    set_system_info_for_testing(nullptr);
    clock_.gate = [&] {
        for (int i = 0; i < 10000 && !std::filesystem::exists(done); ++i) std::this_thread::sleep_for(1ms);
    };

    start_software_load(h.backend);
    h.settle();
    ASSERT_EQ(h.state()->visible_software.size(), 2u);
    const int row = h.state()->visible_software[0].display_name == "Contoso App" ? 0 : 1;
    h.software().fire_uninstall_software(row);
    h.settle();
    ASSERT_TRUE(std::filesystem::exists(done));
    EXPECT_EQ(read_file(done), "0\n");
    EXPECT_FALSE(std::filesystem::exists(install));
    const std::filesystem::path roaming = c("Users\\u\\AppData\\Roaming\\Contoso App");
    const std::filesystem::path local = c("Users\\u\\AppData\\Local\\ContosoApp");
    {
        auto s = h.state();
        ASSERT_TRUE(s->last_uninstall) << s->status_text;
        EXPECT_EQ(s->status_text, "Contoso App 卸载完成，发现 2 项可清理残留");
        EXPECT_THAT(s->last_uninstall->residue_paths, ElementsAre(local, roaming));
        EXPECT_EQ(s->last_uninstall->file_count, 2u);
        EXPECT_EQ(s->last_uninstall->total_bytes, 1008u);
        EXPECT_FALSE(s->last_uninstall->registry_entry_remains);
        EXPECT_TRUE(s->residue_dialog_shown);
        ASSERT_EQ(s->software_items.size(), 1u);
        EXPECT_EQ(s->software_items[0].display_name, "Other");
        EXPECT_EQ(s->running_tasks, 0u);
    }
    EXPECT_TRUE(h.software().get_residue_dialog_open());
    EXPECT_EQ(h.software().get_residue_count_text(), "2 项");
    // The dialog lists what the clean moves.
    EXPECT_EQ(h.software().get_residue_paths_text(), path_text(local) + "\n" + path_text(roaming));

    // "一键清理": each folder into its own quarantine batch.
    h.software().fire_clean_uninstall_residue();
    EXPECT_EQ(h.state()->status_text, "正在清理卸载残留...");
    h.settle();
    {
        auto s = h.state();
        EXPECT_EQ(s->status_text, "已清理 Contoso App 的卸载残留：2 个文件/目录，0 个注册表项");
        EXPECT_EQ(s->log.front().level, "INFO");
        EXPECT_FALSE(s->residue_dialog_shown);
        EXPECT_FALSE(s->last_uninstall);
    }
    EXPECT_FALSE(std::filesystem::exists(roaming));
    EXPECT_FALSE(std::filesystem::exists(local));
    // Batches started in the same millisecond share a folder: read every manifest line.
    std::vector<std::string> originals;
    for (const auto& batch : std::filesystem::directory_iterator(quarantine_kind_dir())) {
        for (const std::string& text :
             test::moved_manifest_lines(read_file(batch.path() / "manifest.jsonl"))) {
            const auto line = nlohmann::json::parse(text);
            EXPECT_EQ(line["kind"], "uninstall-residual");
            EXPECT_TRUE(std::filesystem::exists(path_from_utf8(line["quarantine_path"].get<std::string>())));
            originals.push_back(line["original_path"]);
        }
    }
    EXPECT_THAT(originals, testing::UnorderedElementsAre(path_text(local), path_text(roaming)));
    EXPECT_FALSE(h.software().get_residue_dialog_open());
}

TEST_F(UninstallMachine, ResidueCleanBacksUpAndDeletesTheKeyAndReportsWhatStayed) {
#ifdef _WIN32
    // The system's reg.exe, given the key where the test's registry keeps it.
    // The path is written with a "/" so that it is not taken for the stand-in.
    const std::string system_reg = system_root_ + "/System32/reg.exe";
    register_program_standin("reg.exe", [this, system_reg](const std::vector<std::string>& args) {
        std::vector<std::string> sandboxed = args;
        if (sandboxed.size() > 1) {
            std::string& key = sandboxed[1];
            const std::size_t hive_end = key.find('\\');
            key.insert(hive_end == std::string::npos ? key.size() : hive_end, "\\" + store_->sandbox_key());
        }
        ProcessOutcome run = run_process(ProcessStart{system_reg, sandboxed, {}, {}});
        if (auto* error = std::get_if<OsError>(&run)) return ProcessResult{{}, error->text(), 1};
        return std::get<ProcessResult>(run);
    });
#else
    register_program_standin_executable("reg.exe", test_paths::reg_export_tool);
#endif
    SoftwareItem app = entry("App", "App", "", "C:\\App\\u.exe");
    const std::filesystem::path roaming = on_c("Users\\u\\AppData\\Roaming\\App\\");
    on_c("Users\\u\\AppData\\Roaming\\App\\a.txt");
    const std::filesystem::path local = on_c("Users\\u\\AppData\\Local\\App\\b.txt").parent_path();
    UninstallResult found;
    found.item = app;
    found.residue_paths = {roaming, local};
    found.file_count = 2;
    found.registry_entry_remains = true;
    list({app});
    {
        auto s = h.state();
        s->last_uninstall = found;
        s->residue_dialog_shown = true;
    }
    fs::FsFaults faults;
    faults.locked.insert(path_to_utf8(roaming));
    fs::set_fs_faults_for_testing(&faults);
    h.software().fire_clean_uninstall_residue();
    h.settle();
    {
        auto s = h.state();
        const std::string prefix =
            "清理卸载残留失败：部分残留未能清理：" + path_text(roaming) + "：隔离目录失败：";
        EXPECT_EQ(s->status_text.rfind(prefix, 0), 0u) << s->status_text;
        EXPECT_EQ(s->status_text.find("注册表"), std::string::npos) << s->status_text;
        EXPECT_EQ(s->log.front().level, "ERROR");
        EXPECT_TRUE(s->residue_dialog_shown);
        EXPECT_TRUE(s->last_uninstall);
        EXPECT_EQ(s->software_items.size(), 1u);
    }
    EXPECT_TRUE(std::filesystem::exists(roaming));
    EXPECT_FALSE(std::filesystem::exists(local));
    EXPECT_FALSE(key_exists(app));
    const std::filesystem::path backups =
        c("Users\\u\\AppData\\Local") / "brenvo" / "safety" / "registry-backups";
    std::vector<std::filesystem::path> exports;
    for (const auto& e : std::filesystem::recursive_directory_iterator(backups))
        if (e.is_regular_file()) exports.push_back(e.path());
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].extension(), ".reg");

    // Pressed again once the folder is free: the rest goes, the key is already gone.
    fs::set_fs_faults_for_testing(nullptr);
    h.software().fire_clean_uninstall_residue();
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_text, "已清理 App 的卸载残留：1 个文件/目录，0 个注册表项");
    EXPECT_FALSE(s->residue_dialog_shown);
    EXPECT_TRUE(s->software_items.empty());
    EXPECT_EQ(s->running_tasks, 0u);
}

// A full disk: no residue's manifest line can be written, so every folder
// stays where it is and the message names each, with why.
TEST_F(UninstallMachine, ResiduesStayWhenTheirManifestLinesCannotBeWritten) {
    SoftwareItem app = entry("App", "App", "", "C:\\App\\u.exe");
    const std::filesystem::path roaming = on_c("Users\\u\\AppData\\Roaming\\App\\a.txt").parent_path();
    const std::filesystem::path local = on_c("Users\\u\\AppData\\Local\\App\\b.txt").parent_path();
    UninstallResult found;
    found.item = app;
    found.residue_paths = {roaming, local};
    found.file_count = 2;
    list({app});
    {
        auto s = h.state();
        s->last_uninstall = found;
        s->residue_dialog_shown = true;
    }
    fs::FsFaults faults;
    faults.appends_fail_after_bytes = 0;
    fs::set_fs_faults_for_testing(&faults);
    h.software().fire_clean_uninstall_residue();
    h.settle();
    fs::set_fs_faults_for_testing(nullptr);
    const std::string why = "：隔离清单写入失败：" + os_error_text(oserr::kDiskFull);
    auto s = h.state();
    EXPECT_EQ(s->status_text, "清理卸载残留失败：部分残留未能清理：" + path_text(roaming) + why + "；" +
                                  path_text(local) + why);
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_TRUE(s->residue_dialog_shown);
    EXPECT_EQ(s->software_items.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(roaming / "a.txt"));
    EXPECT_TRUE(std::filesystem::exists(local / "b.txt"));
}

// ---- Which residue paths are taken ------------------------------------------

TEST_F(UninstallMachine, SafeResiduePaths) {
    SoftwareItem self = entry("Self", "Self", "", "C:\\x.exe", false);
    SoftwareItem other =
        entry("Other", "Other", "C:\\Users\\u\\AppData\\Local\\Programs\\Other", "C:\\o.exe", false);
    list({self, other});
    const ResidueScope scope = residue_scope_for(*h.state(), self);
    struct Case {
        std::filesystem::path path;
        bool safe;
    };
    std::vector<Case> cases = {
        {c("Program Files\\App"), true},
        {c("ProgramData\\App\\Sub"), true},
        {c("Program Files"), false},                       // a base itself
        {c("Users\\u\\AppData"), false},                   // around two bases
        {dir_ / "D" / "Games" / "App", false},             // outside every base
        {c("Users\\u\\AppData\\Local\\Programs"), false},  // holds another program
        {c("Users\\u\\AppData\\Local\\Programs\\Other"), false},
        {c("Users\\u\\AppData\\Local\\Programs\\Other\\Plugin"), true},
        {c("Users\\u\\AppData\\Local\\brenvo"), false},  // our own data folder
        {c("Users\\u\\AppData\\Local\\brenvo\\safety\\quarantine"), false},
        {c(""), false},
        {"/", false},
        {"", false},
    };
#ifndef _WIN32
    // Where a link points decides (Wine makes no symbolic links).
    const std::filesystem::path outside = dir_ / "outside";
    std::filesystem::create_directories(outside);
    on_c("Users\\u\\AppData\\Roaming\\Real\\");
    std::filesystem::create_directory_symlink(outside, c("Users\\u\\AppData\\Roaming\\Escape"));
    std::filesystem::create_directory_symlink(c("Users\\u\\AppData\\Roaming\\Real"),
                                              c("Users\\u\\AppData\\Roaming\\Alias"));
    cases.push_back({c("Users\\u\\AppData\\Roaming\\Alias"), true});    // a link that stays inside
    cases.push_back({c("Users\\u\\AppData\\Roaming\\Escape"), false});  // a link out of it
    cases.push_back({c("Users\\u\\AppData\\Roaming\\Escape\\Sub"), false});
#endif
    for (const Case& k : cases) EXPECT_EQ(is_safe_residue_path(k.path, scope), k.safe) << k.path;
#ifndef _WIN32
    // A base that a variable puts outside the profile's drives holds no
    // residue: what lies there is the user's own (Windows has no such place).
    const std::filesystem::path elsewhere = dir_ / "elsewhere" / "ProgramData";
    std::filesystem::create_directories(elsewhere / "App");
    env_.set("ProgramData", elsewhere.string());
    EXPECT_FALSE(is_safe_residue_path(elsewhere / "App", scope));
    env_.set("ProgramData", "C:\\ProgramData");
    EXPECT_TRUE(is_safe_residue_path(c("ProgramData\\App"), scope));
#endif

    // Texts from the registry that climb out, or name more than one folder.
    const std::filesystem::path roaming = c("Users\\u\\AppData\\Roaming");
    const std::filesystem::path local = c("Users\\u\\AppData\\Local");
    const std::filesystem::path data = c("ProgramData");
    const std::filesystem::path han = path_from_utf8(std::string_view("中"));
    const std::filesystem::path e_acute = path_from_utf8(std::string_view("é"));
    struct Named {
        const char* name;
        const char* location;
        std::vector<std::filesystem::path> expected;
    } named[] = {
        {"X", "%APPDATA%\\..\\..\\Documents", {}},
        {"X", "%LOCALAPPDATA%\\..\\Roaming\\App", {}},  // would land inside a base: refused all the same
        {"X", "C:\\Program Files\\.\\App", {}},
        {"X", "\"C:\\Program Files\\App\"", {c("Program Files\\App")}},
        {"..", "", {}},
        {"..\\..\\Documents", "", {}},
        {"C:evil", "", {}},
        // A name takes part from 2 bytes in UTF-8 on, counted after trimming.
        {"Q", "", {}},
        {" Q\t", "", {}},
        {"QQ", "", {data / "QQ", roaming / "QQ", local / "QQ"}},
        {" QQ ", "", {data / "QQ", roaming / "QQ", local / "QQ"}},
        {"é", "", {data / e_acute, roaming / e_acute, local / e_acute}},  // one letter, 2 bytes
        {"中", "", {data / han, roaming / han, local / han}},
        {"Foo Bar",
         "C:\\Users\\u\\AppData\\Local\\Foo Bar",
         {data / "Foo Bar", data / "FooBar", roaming / "Foo Bar", roaming / "FooBar", local / "Foo Bar",
          local / "FooBar"}},
        // ProgramData's folder of this name is this program's own: it keeps
        // the machine's switched-off startup files.
        {"brenvo", "", {roaming / "brenvo"}},
    };
    for (const Named& k : named) {
        SoftwareItem it = self;
        it.display_name = k.name;
        it.install_location = k.location;
        std::vector<std::filesystem::path> expected = k.expected;
        std::sort(expected.begin(), expected.end(), path_order_less);
        EXPECT_EQ(residue_candidates(it, scope), expected) << k.name << " / " << k.location;
    }
}

// Folders the system or many programs share are never residues, whatever
// an uninstalled program is called or says its folder is: not a shell
// folder nor one holding a shell folder, not a chain of well-known shared
// names below one, and not a folder holding another program's files.
TEST_F(UninstallMachine, SharedFoldersAreNeverResidues) {
    const std::filesystem::path roaming = c("Users\\u\\AppData\\Roaming");
    const std::filesystem::path local = c("Users\\u\\AppData\\Local");
    const std::filesystem::path data = c("ProgramData");
    env_.set("TEMP", "C:\\Users\\u\\AppData\\Local\\Scratch\\Temp");
    env_.set("CommonProgramFiles", "C:\\Program Files\\Common Files");
    SoftwareItem self = entry("Self", "Self", "", "C:\\x.exe", false);
    // Siblings in one vendor folder: one known by its folder, one only by its uninstaller.
    SoftwareItem suite = entry("Suite", "Suite", "C:\\Program Files\\Vendor\\Suite",
                               "C:\\Program Files\\Vendor\\Suite\\u.exe", false);
    SoftwareItem tool = entry("Tool", "Tool", "", "\"C:\\ProgramData\\Maker\\Tool\\unins000.exe\" /S", false);
    SoftwareItem msi = entry("Msi", "Msi", "", "MsiExec.exe /X{1}", false);
    list({self, suite, tool, msi});
    const ResidueScope scope = residue_scope_for(*h.state(), self);
    struct Named {
        const char* name;
        const char* location;
        std::vector<std::filesystem::path> expected;
    } named[] = {
        {"Microsoft", "", {}},
        {"Windows", "", {}},
        {"Temp", "", {}},
        {"Programs", "", {}},
        {"Packages", "", {}},
        // The name itself is shared; its joined form is not.
        {"Start Menu", "", {data / "StartMenu", roaming / "StartMenu", local / "StartMenu"}},
        {"MICROSOFT", "", {}},                                     // Windows folder names know no letter case
        {"Scratch", "", {data / "Scratch", roaming / "Scratch"}},  // LOCALAPPDATA\Scratch holds TEMP
        {"X", "C:\\Program Files\\Common Files", {}},
        {"X", "C:\\Program Files\\Microsoft", {}},
        {"X", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", {}},
        {"X", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup", {}},
        {"X", "C:\\Users\\u\\AppData\\Local\\Microsoft\\WindowsApps", {}},
        {"X", "C:\\Program Files\\Vendor", {}},  // holds Suite's folder
        {"X", "C:\\ProgramData\\Maker", {}},     // holds Tool's uninstaller
        {"X", "C:\\ProgramData\\Maker\\Tool", {}},
        // A program's own folder below a shared one is its own.
        {"X",
         "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\App",
         {roaming / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "App"}},
        {"X",
         "C:\\Program Files\\Common Files\\Vendor\\App",
         {c("Program Files\\Common Files\\Vendor\\App")}},
        {"X", "C:\\Program Files\\Vendor\\Other", {c("Program Files\\Vendor\\Other")}},
        {"X", "C:\\ProgramData\\Maker\\Other", {c("ProgramData\\Maker\\Other")}},
    };
    for (const Named& k : named) {
        SoftwareItem it = self;
        it.display_name = k.name;
        it.install_location = k.location;
        std::vector<std::filesystem::path> expected = k.expected;
        std::sort(expected.begin(), expected.end(), path_order_less);
        EXPECT_EQ(residue_candidates(it, scope), expected) << k.name << " / " << k.location;
    }

    // The scan of a program named "Microsoft" finds nothing to move, though
    // all three folders (one holding both Startup folders) are there.
    for (const char* base : {"Users\\u\\AppData\\Roaming", "Users\\u\\AppData\\Local", "ProgramData"})
        on_c(std::string(base) + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\a.lnk");
    SoftwareItem ms = self;
    ms.display_name = "Microsoft";
    ResidueScanOutcome scan = residue_scan(ms, scope);
    ASSERT_TRUE(std::holds_alternative<UninstallResult>(scan)) << std::get<std::string>(scan);
    EXPECT_TRUE(std::get<UninstallResult>(scan).residue_paths.empty());
}

}  // namespace
}  // namespace brenvo

namespace brenvo {
namespace {

// A vendor's folder holding a sibling product that the inventory knows by
// one place only: its install folder, its uninstaller or just its icon (an
// MSI product without InstallLocation). Uninstalling the vendor's main
// product never offers that folder, nor a folder holding the place.
TEST_F(UninstallMachine, AFolderAnotherEntryPointsIntoIsNeverAResidue) {
    const std::filesystem::path local = c("Users\\u\\AppData\\Local");
    on_c("Users\\u\\AppData\\Local\\VendorX\\main.exe");
    on_c("Users\\u\\AppData\\Local\\VendorX\\Sync\\sync.exe");
    on_c("Users\\u\\AppData\\Local\\VendorX\\Sync\\uninst.exe");
    SoftwareItem main = entry("VendorX", "Vendor X", "%LOCALAPPDATA%\\VendorX", "C:\\x.exe", false);
    struct Sibling {
        const char* what;
        std::string location, uninstall, icon;
        bool offered;  // LOCALAPPDATA\VendorX
    } siblings[] = {
        {"install folder", "%LOCALAPPDATA%\\VendorX\\Sync", "MsiExec.exe /X{2}", "", false},
        {"uninstaller", "", "\"%LOCALAPPDATA%\\VendorX\\Sync\\uninst.exe\" /S", "", false},
        {"icon", "", "MsiExec.exe /X{2}", "%LOCALAPPDATA%\\VendorX\\Sync\\sync.exe", false},
        {"quoted icon with its index", "", "MsiExec.exe /X{2}",
         " \"%LOCALAPPDATA%\\VendorX\\Sync\\sync.exe\",0", false},
        {"icon by resource id", "", "MsiExec.exe /X{2}",
         "C:\\Users\\u\\AppData\\Local\\VendorX\\Sync\\sync.exe,-101", false},
        {"icon in the vendor folder itself", "", "MsiExec.exe /X{2}", "%LOCALAPPDATA%\\VendorX\\main.exe",
         false},
        {"icon naming the vendor folder", "", "MsiExec.exe /X{2}", "%LOCALAPPDATA%\\VendorX", false},
        // Places elsewhere, or that name no place here, protect nothing of it.
        {"icon elsewhere", "", "MsiExec.exe /X{2}", "%LOCALAPPDATA%\\Other\\o.exe,0", true},
        {"bare icon name", "", "MsiExec.exe /X{2}", "sync.exe,0", true},
        {"icon of an unknown variable", "", "MsiExec.exe /X{2}", "%NOWHERE%\\VendorX\\Sync\\sync.exe", true},
    };
    for (const Sibling& k : siblings) {
        SCOPED_TRACE(k.what);
        SoftwareItem sync = entry("VendorXSync", "VendorX Sync", k.location, k.uninstall, false);
        sync.display_icon = k.icon;
        list({main, sync});
        const ResidueScope scope = residue_scope_for(*h.state(), main);
        const std::vector<std::filesystem::path> candidates = residue_candidates(main, scope);
        EXPECT_EQ(std::count(candidates.begin(), candidates.end(), local / "VendorX"), k.offered ? 1 : 0);
        // The name folders elsewhere are still offered.
        EXPECT_EQ(std::count(candidates.begin(), candidates.end(), c("ProgramData\\VendorX")), 1);

        ResidueScanOutcome scan = residue_scan(main, scope);
        ASSERT_TRUE(std::holds_alternative<UninstallResult>(scan)) << std::get<std::string>(scan);
        const auto& paths = std::get<UninstallResult>(scan).residue_paths;
        EXPECT_EQ(std::count(paths.begin(), paths.end(), local / "VendorX"), k.offered ? 1 : 0);
    }
}

}  // namespace
}  // namespace brenvo

namespace brenvo {
namespace {

// A shell link whose link information names `target`: as the system's code
// page bytes ("?" past ASCII, as Windows writes what it cannot hold), or,
// with `wide`, in the Unicode fields too; with `environment`, only an
// environment block names it.
std::string shell_link(const std::string& target, bool wide, bool environment = false) {
    test::ShellLinkSpec s;
    if (environment) {
        s.environment_ansi = target;
        s.environment_unicode = target;
    } else {
        s.local_base = test::shell_link_detail::question_marks(target);
        if (wide) s.local_base_unicode = target;
    }
    return test::shell_link_bytes(s);
}

TEST(ShortcutTarget, ReadsTheLinkInformationOrTheEnvironmentBlock) {
    const std::string han = "C:\\\xe5\xba\x94\xe7\x94\xa8\\a.exe";  // C:\应用\a.exe
    EXPECT_EQ(shortcut_target(shell_link("C:\\App\\a.exe", false)), "C:\\App\\a.exe");
    EXPECT_EQ(shortcut_target(shell_link(han, true)), han);
    EXPECT_EQ(shortcut_target(shell_link("%LOCALAPPDATA%\\App\\a.exe", false, true)),
              "%LOCALAPPDATA%\\App\\a.exe");
    // Not a shell link, or cut short anywhere: no target, and nothing read past the end.
    const std::string whole = shell_link(han, true);
    for (std::size_t cut = 0; cut < whole.size() - 8; ++cut)
        EXPECT_EQ(shortcut_target(whole.substr(0, cut)), std::nullopt) << cut;
    EXPECT_EQ(shortcut_target("[InternetShortcut]\r\nURL=https://localhost/\r\n"), std::nullopt);
}

// A folder that another program still uses is never a residue, though the
// software list does not show that program: an Uninstall key the list hides
// (NoRemove 1, no DisplayName, no uninstall command) in any of the three
// views, or a startup item (a Run, RunOnce or policy value of any root, a
// startup-folder shortcut) whose program lies inside it. A startup value
// whose program is gone starts nothing and protects nothing.
TEST_F(UninstallMachine, AFolderAHiddenEntryOrAStartupItemUsesIsNeverAResidue) {
    const std::filesystem::path local = c("Users\\u\\AppData\\Local");
    const std::filesystem::path vendor = local / "VendorX";
    on_c("Users\\u\\AppData\\Local\\VendorX\\main.exe");
    on_c("Users\\u\\AppData\\Local\\VendorX\\Sync\\sync.exe");
    const std::string sync = "C:\\Users\\u\\AppData\\Local\\VendorX\\Sync\\sync.exe";
    const std::string startup = "Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string run_once = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    const std::string policy = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
    SoftwareItem main = entry("VendorX", "Vendor X", "%LOCALAPPDATA%\\VendorX", "C:\\x.exe");
    list({main});

    struct Value {
        std::string name;
        std::variant<std::string, std::uint32_t> data;
    };
    struct Case {
        const char* what;
        RegistryRoot root;
        std::string key;
        std::vector<Value> values;
        std::string startup_file;  // a file of the user's startup folder, and its bytes
        std::string startup_bytes;
        bool offered;
    } cases[] = {
        {"entry with NoRemove, per user",
         RegistryRoot::Hkcu,
         kUninstall + "\\Sync",
         {{"DisplayName", "Sync"},
          {"UninstallString", sync + " /u"},
          {"NoRemove", 1u},
          {"InstallLocation", "%LOCALAPPDATA%\\VendorX\\Sync"}},
         "",
         "",
         false},
        {"entry without DisplayName, machine 64-bit",
         RegistryRoot::Hklm64,
         kUninstall + "\\Sync",
         {{"UninstallString", "\"" + sync + "\" /u"}},
         "",
         "",
         false},
        {"entry without uninstaller, machine 32-bit",
         RegistryRoot::Hklm32,
         kUninstall + "\\Sync",
         {{"DisplayName", "Sync"}, {"DisplayIcon", sync + ",0"}},
         "",
         "",
         false},
        {"Run value of the user",
         RegistryRoot::Hkcu,
         run,
         {{"Sync", "\"" + sync + "\" /min"}},
         "",
         "",
         false},
        {"RunOnce value of the machine",
         RegistryRoot::Hklm64,
         run_once,
         {{"Sync", "%LOCALAPPDATA%\\VendorX\\Sync\\sync.exe"}},
         "",
         "",
         false},
        {"policy Run value, 32-bit view", RegistryRoot::Hklm32, policy, {{"", sync}}, "", "", false},
        {"startup shortcut", RegistryRoot::Hkcu, "", {}, "Sync.lnk", shell_link(sync, true), false},
        {"startup shortcut by its environment block",
         RegistryRoot::Hkcu,
         "",
         {},
         "Sync.LNK",
         shell_link("%LOCALAPPDATA%\\VendorX\\Sync\\sync.exe", false, true),
         false},
        {"Run value of a program that is gone",
         RegistryRoot::Hkcu,
         run,
         {{"Gone", "C:\\Users\\u\\AppData\\Local\\VendorX\\Gone\\gone.exe"}},
         "",
         "",
         true},
        {"startup shortcut to elsewhere",
         RegistryRoot::Hkcu,
         "",
         {},
         "Other.lnk",
         shell_link("C:\\Program Files\\Other\\o.exe", false),
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::filesystem::path file;
        if (!k.key.empty()) {
            auto key = create_registry_key(*store_, k.root, k.key);
            ASSERT_EQ(key.error, 0);
            for (const Value& v : k.values) {
                if (const auto* text = std::get_if<std::string>(&v.data))
                    ASSERT_EQ(key.value.set_string(v.name, *text), 0);
                else
                    ASSERT_EQ(key.value.set_dword(v.name, std::get<std::uint32_t>(v.data)), 0);
            }
        } else {
            file = on_c("Users\\u\\AppData\\Roaming\\" + startup + "\\" + k.startup_file, k.startup_bytes);
        }
        // The list still shows only the program being uninstalled.
        ASSERT_EQ(h.state()->software_items.size(), 1u);

        ResidueScanOutcome scan = residue_scan(main, residue_scope_for(*h.state(), main));
        ASSERT_TRUE(std::holds_alternative<UninstallResult>(scan)) << std::get<std::string>(scan);
        const auto& paths = std::get<UninstallResult>(scan).residue_paths;
        EXPECT_EQ(std::count(paths.begin(), paths.end(), vendor), k.offered ? 1 : 0);

        if (!k.key.empty()) {
            const bool entry_key = k.key.rfind(kUninstall, 0) == 0;
            ASSERT_EQ(entry_key ? store_->delete_tree(k.root, k.key)
                                : store_->delete_value(k.root, k.key, k.values[0].name),
                      0);
        }
        if (!file.empty()) std::filesystem::remove(file);
    }
}

}  // namespace
}  // namespace brenvo

namespace brenvo {
namespace {

// A folder that a startup item still starts a program from is never a
// residue, however the item names it: through a host program that runs a
// file of the folder (rundll32's library, a script host's script, cmd /c),
// as an argument, by a shortcut that names it only in the Unicode names of
// its ID list, its code-page path, its relative path or its working folder,
// by a link in a startup folder, and while the item is switched off and its
// file waits in the store (where a shortcut's relative path still counts
// from its startup folder). What names a file that is not there, or a place
// elsewhere, keeps nothing.
TEST_F(UninstallMachine, AFolderAStartupItemStartsAFileFromIsNeverAResidue) {
    const std::string suite = "\xe6\x99\xb4\xe7\xa9\xba\xe7\xac\x94\xe8\xae\xb0";  // 晴空笔记
    const std::string suite_gbk = "\xc7\xe7\xbf\xd5\xb1\xca\xbc\xc7";
    const std::string home = "C:\\Program Files\\" + suite;
    const std::filesystem::path folder = c("Program Files\\" + suite);
    on_c("Program Files\\" + suite + "\\note.exe");
    on_c("Program Files\\" + suite + "\\sync\\sync.dll");
    on_c("Program Files\\" + suite + "\\sync\\run.vbs");
    on_c("Program Files\\" + suite + "\\sync\\job.ps1");
    on_c("Program Files\\" + suite + "\\sync\\sync.jar");
    on_c("Program Files\\Other\\o.dll");
    SoftwareItem main = entry("Suite", suite, home, "C:\\x.exe");
    list({main});
    const std::string startup_rel =
        "Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    const std::filesystem::path startup = c(startup_rel);
    const std::filesystem::path store = c("Users\\u\\AppData\\Local") / "brenvo" / "disabled-startup";
    const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string run_once = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    const std::string policy = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
    auto link = [](auto&& fill) {
        test::ShellLinkSpec s;
        fill(s);
        return test::shell_link_bytes(s);
    };
    // A file of the user's startup folder, or one switched off into the store.
    auto startup_file = [&](const std::string& name, const std::string& bytes, bool stored) {
        const std::filesystem::path original = startup / path_from_utf8(name);
        if (!stored) return write_file(original, bytes);
        const std::string id = folder_entry_id(original);
        const std::filesystem::path backup = store / path_from_utf8(id + "-" + name);
        write_file(backup, bytes);
        write_file(store / (id + ".json"),
                   *serialize_startup_folder_backup(
                        {id, "Sync", "当前用户启动文件夹", path_text(original), path_text(backup)})
                        .json);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        bool offered;
    };
    auto value = [&](RegistryRoot root, const std::string& key, const std::string& data) {
        return [this, root, key, data] {
            auto k = create_registry_key(*store_, root, key);
            ASSERT_EQ(k.error, 0);
            ASSERT_EQ(k.value.set_string("Sync", data), 0);
        };
    };
    const std::string dll = home + "\\sync\\sync.dll";
    std::vector<Case> cases = {
        {"rundll32 of the user", value(RegistryRoot::Hkcu, run, "rundll32.exe \"" + dll + "\",Start"), false},
        {"rundll32 of the machine, unquoted",
         value(RegistryRoot::Hklm64, run, "C:\\Windows\\System32\\RUNDLL32.EXE " + dll + ",Start /q"), false},
        {"wscript with a variable",
         value(RegistryRoot::Hkcu, run_once,
               "wscript.exe //B \"%ProgramFiles%\\" + suite + "\\sync\\run.vbs\""),
         false},
        {"cmd /c of rundll32",
         value(RegistryRoot::Hklm32, policy, "cmd.exe /c rundll32 \"" + dll + "\",Start"), false},
        {"powershell -Command of a script",
         value(RegistryRoot::Hkcu, run,
               "powershell.exe -NoProfile -WindowStyle Hidden -Command \"& '" + home + "\\sync\\job.ps1'\""),
         false},
        {"javaw -jar", value(RegistryRoot::Hkcu, run, "javaw -Xmx64m -jar \"" + home + "\\sync\\sync.jar\""),
         false},
        {"an argument",
         value(RegistryRoot::Hkcu, run, "C:\\Tools\\agent.exe --config=\"" + home + "\\sync\\run.vbs\""),
         false},
        {"rundll32 of a library elsewhere",
         value(RegistryRoot::Hkcu, run, "rundll32.exe \"C:\\Program Files\\Other\\o.dll\",Start"), true},
        {"rundll32 of a library that is gone",
         value(RegistryRoot::Hkcu, run, "rundll32.exe \"" + home + "\\sync\\gone.dll\",Start"), true},
        {"shortcut to a script host",
         [&] {
             startup_file("Sync.lnk", link([&](test::ShellLinkSpec& s) {
                              s.id_list_target = "C:\\Windows\\System32\\wscript.exe";
                              s.arguments = "\"" + home + "\\sync\\run.vbs\"";
                          }),
                          false);
         },
         false},
        {"shortcut by its ID list alone",
         [&] {
             startup_file("Sync.lnk",
                          link([&](test::ShellLinkSpec& s) { s.id_list_target = home + "\\note.exe"; }),
                          false);
         },
         false},
        {"shortcut by its relative path alone",
         [&] {
             startup_file("Sync.lnk", link([&](test::ShellLinkSpec& s) {
                              s.relative_path = "..\\..\\..\\..\\..\\..\\..\\..\\..\\Program Files\\" +
                                                suite + "\\note.exe";
                          }),
                          false);
         },
         false},
        {"shortcut by its working folder",
         [&] {
             startup_file("Sync.lnk", link([&](test::ShellLinkSpec& s) {
                              s.id_list_target = "C:\\Windows\\System32\\cmd.exe";
                              s.working_dir = home + "\\sync";
                          }),
                          false);
         },
         false},
        {"switched-off shortcut in the store",
         [&] {
             startup_file("Sync.lnk",
                          link([&](test::ShellLinkSpec& s) { s.id_list_target = home + "\\note.exe"; }),
                          true);
         },
         false},
        {"switched-off shortcut by its relative path",
         [&] {
             startup_file("Sync.lnk", link([&](test::ShellLinkSpec& s) {
                              s.relative_path = "..\\..\\..\\..\\..\\..\\..\\..\\..\\Program Files\\" +
                                                suite + "\\note.exe";
                          }),
                          true);
         },
         false},
        {"shortcut to a relative path that leads elsewhere",
         [&] {
             startup_file("Sync.lnk", link([&](test::ShellLinkSpec& s) {
                              s.relative_path = "..\\Program Files\\" + suite + "\\note.exe";
                          }),
                          false);
         },
         true},
    };
#ifndef _WIN32
    // The code page is the profile's (GBK by default); links: Wine makes none.
    cases.push_back({"shortcut by its code-page path alone",
                     [&] {
                         startup_file("Sync.lnk", link([&](test::ShellLinkSpec& s) {
                                          s.local_base = "C:\\Program Files\\" + suite_gbk + "\\note.exe";
                                      }),
                                      false);
                     },
                     false});
    cases.push_back({"link in the startup folder",
                     [&] {
                         std::filesystem::create_directories(startup);
                         std::filesystem::create_symlink(folder / "note.exe", startup / "Note.exe");
                     },
                     false});
    cases.push_back({"switched-off link in the store",
                     [&] {
                         startup_file("Note.exe", "", true);
                         const std::string id = folder_entry_id(startup / "Note.exe");
                         const std::filesystem::path backup = store / (id + "-Note.exe");
                         std::filesystem::remove(backup);
                         std::filesystem::create_symlink(folder / "note.exe", backup);
                     },
                     false});
    cases.push_back({"link to a file elsewhere",
                     [&] {
                         std::filesystem::create_directories(startup);
                         std::filesystem::create_symlink(c("Program Files\\Other\\o.dll"), startup / "O.exe");
                     },
                     true});
#endif
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.make();
        ResidueScanOutcome scan = residue_scan(main, residue_scope_for(*h.state(), main));
        ASSERT_TRUE(std::holds_alternative<UninstallResult>(scan)) << std::get<std::string>(scan);
        const auto& paths = std::get<UninstallResult>(scan).residue_paths;
        EXPECT_EQ(std::count(paths.begin(), paths.end(), folder), k.offered ? 1 : 0);
        for (RegistryRoot root : {RegistryRoot::Hkcu, RegistryRoot::Hklm64, RegistryRoot::Hklm32})
            for (const std::string& key : {run, run_once, policy}) store_->delete_value(root, key, "Sync");
        std::filesystem::remove_all(startup);
        std::filesystem::remove_all(store);
    }
}

}  // namespace
}  // namespace brenvo
