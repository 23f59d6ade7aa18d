#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backend/clean/registry_clean.h"
#include "backend/wiring/app_setup.h"
#include "backend/wiring/helper_modes.h"
#include "core/manual_event_loop.h"
#include "fakes/backend_fixture.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/utf8_path.h"
#include "support.h"
#include "test_paths.h"
#include "unit/clean/registry_machine.h"
#include "window/ports/clean.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using test::files_below;
using test::kUninstall;
using test::read_file;
using test::reg_tool;
using test::RegistryKeyClean;
using test::uninstall_path;
using test::utf16_file_text;
using test::write_file;
using testing::HasSubstr;

// ---- The elevated registry-clean mode, through the program -------------

TEST_F(RegistryKeyClean, ElevatedHelperCleansAFixtureKeyWithItsBackup) {
#ifdef _WIN32
    GTEST_SKIP() << "the brenvo program is built on Qt, which this Windows build does not have; the helper "
                    "also shares this machine's registry file through XDG_DATA_HOME";
#else
    const auto exe = std::filesystem::path(test_paths::reg_export_tool).parent_path() / "brenvo";
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "the brenvo executable is not built";
    entry(RegistryRoot::Hklm64, "Gone App", {{"DisplayName", "Gone App"}, {"InstallLocation", "C:\\Gone"}});
    ASSERT_EQ(create_registry_key(*store_, RegistryRoot::Hkcu, kUninstall).error, 0);
    const nlohmann::json request = nlohmann::json::array({{{"name", "Gone App"},
                                                           {"registry_root", "HKLM64"},
                                                           {"registry_subkey", uninstall_path("Gone App")},
                                                           {"reason", "安装目录与卸载程序均不存在"}},
                                                          {{"name", "x"},
                                                           {"registry_root", "HKCU"},
                                                           {"registry_subkey", uninstall_path("Never There")},
                                                           {"reason", ""}}});
    // The helper finds the store, its data root and its request folder from its own environment.
    const auto helper_request = dir_ / "data" / "brenvo" / "safety" / "startup-requests" / "req.json";
    write_file(helper_request, request.dump());
    const std::vector<std::pair<std::string, std::string>> env = {{"XDG_DATA_HOME", (dir_ / "data").string()},
                                                                  {"BRENVO_ELEVATED", "0"}};
    const auto helper_backups = dir_ / "data" / "brenvo" / "safety" / "registry-backups";
    auto run = [&](const char* elevated) {
        auto e = env;
        e[1].second = elevated;
        auto outcome = run_process(ProcessStart{
            exe.string(),
            {"--brenvo-elevated-registry-clean", helper_request.string(), (dir_ / "res" / "r.json").string()},
            e,
            {}});
        EXPECT_TRUE(std::holds_alternative<ProcessResult>(outcome));
        return std::get<ProcessResult>(outcome).exit_code;
    };

    // Without the rights the per-machine key stays, named with the system's reason.
    EXPECT_EQ(run("0"), 1u);
    nlohmann::ordered_json denied;
    denied["success"] = false;
    denied["message"] =
        "清理失败 1 个：HKLM64\\" + uninstall_path("Gone App") + "：" + os_error_text(oserr::kAccessDenied);
    EXPECT_EQ(read_file(dir_ / "res" / "r.json"), denied.dump());
    EXPECT_TRUE(key_exists(RegistryRoot::Hklm64, uninstall_path("Gone App")));
    EXPECT_TRUE(files_below(helper_backups).empty());

    EXPECT_EQ(run("1"), 0u);
    EXPECT_EQ(read_file(dir_ / "res" / "r.json"),
              "{\"success\":true,\"message\":\"已清理 1 个注册表项，跳过 1 个，失败 0 个\"}");
    EXPECT_FALSE(key_exists(RegistryRoot::Hklm64, uninstall_path("Gone App")));
    auto files = files_below(helper_backups);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().substr(0, 16), "HKLM64-Gone_App-");
    EXPECT_EQ(utf16_file_text(files[0]),
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" +
                  uninstall_path("Gone App") +
                  "]\r\n\"DisplayName\"=\"Gone App\"\r\n\"InstallLocation\"=\"C:\\\\Gone\"\r\n\r\n");
#endif
}

// ---- Through the window's own set-up -----------------------------------

// The clean as the program's window runs it: after the window's set-up, and
// whatever that registers for reg.exe, the backup is the export of the
// system's own reg.exe. On Windows that is the one in the system folder,
// never a program of that name that the search for a bare name finds first:
// here one in the working folder, which is searched before the system's.
TEST_F(RegistryKeyClean, TheCleanAfterTheWindowsSetUpExportsWithTheSystemsRegExe) {
    entry(RegistryRoot::Hkcu, "Gone Tool",
          {{"DisplayName", "Gone Tool"}, {"InstallLocation", "C:\\Apps\\Gone"}});
    const std::filesystem::path old_cwd = std::filesystem::current_path();
#ifdef _WIN32
    std::filesystem::create_directories(dir_ / "work");
    std::filesystem::copy_file(test::test_tool("fake_program"), dir_ / "work" / "reg.exe");
    std::filesystem::current_path(dir_ / "work");
#endif
    ManualEventLoop loop;
    auto window = ui::make_main_window();
    std::deque<std::function<void()>> workers;
    AppSetupInput in;
    in.window = window;
    in.loop = &loop;
    in.start_shortcut_poller = false;
    in.thread_starter = [&](std::function<void()> body, std::string&) {
        workers.push_back(std::move(body));
        return true;
    };
    AppRuntime runtime = app_setup(in);
    auto settle = [&] {
        while (!workers.empty()) {
            auto body = std::move(workers.front());
            workers.pop_front();
            body();
            loop.run_until_idle();
        }
    };
    ui::clean_port(*window).fire_scan_registry();
    settle();
    ASSERT_EQ(ui::clean_port(*window).get_registry_rows().size(), 1u);
    EXPECT_EQ(ui::clean_port(*window).get_registry_rows()[0].name, "Gone Tool");
    ui::clean_port(*window).fire_clean_registry();
    settle();
    std::filesystem::current_path(old_cwd);

    {
        auto state = runtime.backend.state.lock();
        EXPECT_EQ(state->status_text, "已清理 1 个注册表项，跳过 0 个，失败 0 个")
            << state->log.front().message;
    }
    EXPECT_FALSE(key_exists(RegistryRoot::Hkcu, uninstall_path("Gone Tool")));
    auto files = files_below(backups());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(utf16_file_text(files[0]),
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" +
                  uninstall_path("Gone Tool") +
                  "]\r\n\"DisplayName\"=\"Gone Tool\"\r\n\"InstallLocation\"=\"C:\\\\Apps\\\\Gone\"\r\n\r\n");
}

// The elevated registry-clean mode with the operations the program itself
// runs it with: the same export, from the same reg.exe.
TEST_F(RegistryKeyClean, TheElevatedModeExportsWithTheSystemsRegExe) {
    entry(RegistryRoot::Hklm32, "Gone Tool", {{"DisplayName", "Gone Tool"}, {"InstallLocation", "C:\\Gone"}});
    const nlohmann::json request = nlohmann::json::array({{{"name", "Gone Tool"},
                                                           {"registry_root", "HKLM32"},
                                                           {"registry_subkey", uninstall_path("Gone Tool")},
                                                           {"reason", "安装目录与卸载程序均不存在"}}});
    write_file(requests() / "req.json", request.dump());
    const std::optional<int> code =
        run_helper_mode({"--brenvo-elevated-registry-clean", path_to_utf8(requests() / "req.json"),
                         path_to_utf8(dir_ / "r.json")},
                        helper_operations());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(dir_ / "r.json"),
              "{\"success\":true,\"message\":\"已清理 1 个注册表项，跳过 0 个，失败 0 个\"}");
    EXPECT_FALSE(key_exists(RegistryRoot::Hklm32, uninstall_path("Gone Tool")));
    auto files = files_below(backups());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(utf16_file_text(files[0]),
                HasSubstr("[HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\"
                          "Uninstall\\Gone Tool]\r\n\"DisplayName\"=\"Gone Tool\""));
}

// Any program of the user can write the elevated mode's request: it deletes
// only keys its own scan would report, each checked again just before it
// goes. Here one program's folder is there, one entry has no name, one has
// its uninstaller, and one program is installed again while its key's
// backup is being written.
TEST_F(RegistryKeyClean, TheElevatedModeDeletesOnlyKeysItsScanFindsStale) {
    on_drive_c("Apps\\Here\\");
    on_drive_c("Apps\\u.exe");
    entry(RegistryRoot::Hklm64, "Gone", {{"DisplayName", "Gone"}, {"InstallLocation", "C:\\Gone"}});
    entry(RegistryRoot::Hklm64, "Installed",
          {{"DisplayName", "Installed"}, {"InstallLocation", "C:\\Apps\\Here"}});
    entry(RegistryRoot::Hklm64, "Nameless", {{"InstallLocation", "C:\\Gone"}});
    entry(RegistryRoot::Hklm64, "Uninstaller",
          {{"DisplayName", "Uninstaller"},
           {"InstallLocation", "C:\\Gone"},
           {"UninstallString", "C:\\Apps\\u.exe /x"}});
    entry(RegistryRoot::Hklm64, "Returned",
          {{"DisplayName", "Returned"}, {"InstallLocation", "C:\\Apps\\Returned"}});
    register_program_standin("reg.exe", [&](const std::vector<std::string>& args) {
        if (args.size() > 1 && args[1].ends_with("\\Returned")) on_drive_c("Apps\\Returned\\");
        return std::get<ProcessResult>(run_process(ProcessStart{reg_tool(), args, {}, {}}));
    });
    nlohmann::json request = nlohmann::json::array();
    for (const char* key : {"Gone", "Installed", "Nameless", "Uninstaller", "Returned"})
        request.push_back({{"name", key},
                           {"registry_root", "HKLM64"},
                           {"registry_subkey", uninstall_path(key)},
                           {"reason", "安装目录与卸载程序均不存在"}});
    write_file(requests() / "req.json", request.dump());
    const std::optional<int> code =
        run_helper_mode({"--brenvo-elevated-registry-clean", path_to_utf8(requests() / "req.json"),
                         path_to_utf8(requests() / "r.json")},
                        helper_operations());
    EXPECT_EQ(code, 0);
    // Each refused key is named with why it stayed.
    const std::string refused = std::string(kRefusedLiveUninstallEntry) + "：";
    std::string why;
    for (auto [key, live] :
         {std::pair{"Installed", "安装目录 C:\\Apps\\Here 仍然存在"}, std::pair{"Nameless", "没有显示名称"},
          std::pair{"Uninstaller", "卸载程序 C:\\Apps\\u.exe 仍然存在"},
          std::pair{"Returned", "安装目录 C:\\Apps\\Returned 仍然存在"}})
        why +=
            std::string(why.empty() ? "：" : "；") + "HKLM64\\" + uninstall_path(key) + "：" + refused + live;
    nlohmann::ordered_json expected;
    expected["success"] = true;
    expected["message"] = "已清理 1 个注册表项，跳过 0 个，失败 4 个" + why;
    EXPECT_EQ(read_file(requests() / "r.json"), expected.dump());
    EXPECT_FALSE(key_exists(RegistryRoot::Hklm64, uninstall_path("Gone")));
    for (const char* key : {"Installed", "Nameless", "Uninstaller", "Returned"})
        EXPECT_TRUE(key_exists(RegistryRoot::Hklm64, uninstall_path(key))) << key;
    // The first three are refused before any backup is made.
    EXPECT_EQ(files_below(backups()).size(), 2u);
    EXPECT_EQ(clean_stale_registry_key("HKLM64", uninstall_path("Installed")).error,
              refused + "安装目录 C:\\Apps\\Here 仍然存在");
    // An entry that records no install folder is never a finding either.
    entry(RegistryRoot::Hklm64, "Nowhere", {{"DisplayName", "Nowhere"}});
    EXPECT_EQ(clean_stale_registry_key("HKLM64", uninstall_path("Nowhere")).error,
              refused + "未记录安装目录");
}

}  // namespace
}  // namespace brenvo
