#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "backend/software/software_load.h"
#include "backend/software/uninstall.h"
#include "core/path_util.h"
#include "fakes/backend_fixture.h"
#include "fakes/test_registry.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "platform/utf8_path.h"
#include "support.h"
#include "test_paths.h"
#include "unit/software/uninstall_machine.h"
#include "window/ports/software.h"

namespace brenvo {
namespace {

using namespace std::chrono_literals;
using test::kUninstall;
using test::read_file;
using test::UninstallMachine;
using testing::ElementsAre;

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

}  // namespace
}  // namespace brenvo
