#include "backend/software/uninstall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "backend/pages/software_pages.h"
#include "core/log.h"
#include "fakes/backend_fixture.h"
#include "fakes/recording_shell.h"
#include "platform/cmdline.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "unit/software/uninstall_machine.h"
#include "window/ports/shell.h"
#include "window/ports/software.h"

namespace brenvo {

void PrintTo(const CommandLineSplit& s, std::ostream* os) {
    *os << "{" << s.program << " | " << s.arguments << "}";
}

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using test::kUninstall;
using test::read_file;
using test::ScriptedProcesses;
using test::UninstallMachine;
using test::write_file;
using testing::ElementsAre;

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

}  // namespace
}  // namespace brenvo
