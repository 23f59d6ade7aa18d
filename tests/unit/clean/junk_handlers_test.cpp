// The junk and drive-C pages' handlers on virtual time, and a clean's list
// and ticks: taken at the click, worked out on the worker.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/clean/cdrive.h"
#include "backend/clean/junk.h"
#include "backend/files/duplicates.h"
#include "backend/files/large_files.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "fakes/backend_fixture.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/quarantine.h"
#include "window/ports/clean.h"

namespace brenvo {
namespace {

using namespace std::chrono;
using test::TempDir;
using test::text;
using test::write_file;

class JunkHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_windows_environment_for_testing(&env);
        set_clock_for_testing(&clock);
#ifndef _WIN32
        // The profile's drive holds every place cleaned (on Windows "C:" is
        // the system's drive).
        env.map_drive('C', tmp.path());
#endif
        local = tmp / "local";
        folders.set(KnownFolder::LocalAppData, local);
        set_known_folders_for_testing(&folders);
        env.set("LOCALAPPDATA", text(local));
        env.set("TEMP", text(local / "Temp"));
        write_file(local / "Temp" / "setup.log", std::string(3000, 't'));
        write_file(local / "Temp" / "sub" / "x.tmp", std::string(1000, 'x'));
        write_file(local / "D3DSCache" / "shader", std::string(500, 's'));
    }
    void TearDown() override {
        set_windows_environment_for_testing(nullptr);
        set_clock_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
        fs::set_fs_faults_for_testing(nullptr);
    }
    std::string last_log() {
        return h.state()->log.front().message;
    }

    WindowsEnvironment env;
    std::filesystem::path local;
    KnownFolderTable folders;  // only LocalAppData is known
    // The expected stamps are Shanghai times.
    test::ScopedTimeZone zone;
    FixedClock clock{sys_days{2024y / 5 / 1} + 1h};
    TempDir tmp;
    test::BackendHarness h;
};

TEST_F(JunkHandlerTest, ScanFillsTheListLargestFirstAndIgnoresASecondPress) {
    on_scan_junk(h.backend);
    {
        auto s = h.state();
        EXPECT_TRUE(s->scan_running);
        EXPECT_EQ(s->cleanup_tool, CleanupTool::Junk);
        EXPECT_EQ(s->running_tasks, 1u);
        EXPECT_EQ(s->status_text, "正在扫描垃圾...");
        EXPECT_EQ(s->scan_status_text, "正在准备垃圾扫描...");
    }
    on_scan_junk(h.backend);
    EXPECT_EQ(h.pending_workers(), 1u);
    h.settle();
    auto s = h.state();
    EXPECT_FALSE(s->scan_running);
    EXPECT_EQ(s->running_tasks, 0u);
    ASSERT_EQ(s->junk_items.size(), 2u);
    EXPECT_EQ(s->junk_items[0], (JunkItem{"用户临时文件", local / "Temp", 4000, 2}));
    EXPECT_EQ(s->junk_items[1].category, "DirectX 着色器缓存");
    EXPECT_EQ(s->scan_status_text, "垃圾扫描完成");
    EXPECT_FLOAT_EQ(s->scan_progress, 1.0f);
    EXPECT_EQ(s->status_text, "垃圾扫描完成，发现 2 个位置，共 " + format_size(4500));
    EXPECT_EQ(s->log.front().level, "INFO");
    EXPECT_EQ(s->log.front().message, s->status_text);
}

TEST_F(JunkHandlerTest, OnlyTheJunkScanResetsTheCleanLine) {
    std::filesystem::create_directories(tmp / "dupes");
    const std::pair<const char*, void (*)(const Backend&)> scans[] = {
        {"junk", on_scan_junk},
        {"drive C", on_scan_cdrive},
        {"large files", on_scan_large_files},
        {"duplicates", on_scan_duplicates},
    };
    for (const auto& [name, scan] : scans) {
        {
            auto s = h.state();
            s->clean_status_text = "之前的清理";
            s->clean_task_progress = 1;
            s->scan_locations = {tmp / "dupes"};
        }
        scan(h.backend);
        EXPECT_TRUE(h.state()->scan_running) << name;
        const bool junk = std::string(name) == "junk";
        EXPECT_EQ(h.state()->clean_status_text, junk ? "" : "之前的清理") << name;
        EXPECT_FLOAT_EQ(h.state()->clean_task_progress, junk ? 0.0f : 1.0f) << name;
        h.settle();
    }
}

TEST_F(JunkHandlerTest, NothingFound) {
    env.clear();
    on_scan_junk(h.backend);
    h.settle();
    EXPECT_TRUE(h.state()->junk_items.empty());
    EXPECT_EQ(h.state()->status_text, "未发现可清理垃圾");
}

TEST_F(JunkHandlerTest, StopShowsCancelledAtOnceAndDropsTheLateResult) {
    h.state()->junk_items = {{"旧", tmp / "old", 1, 1}};
    on_scan_junk(h.backend);
    on_stop_scan(h.backend);
    {
        auto s = h.state();
        EXPECT_FALSE(s->scan_running);
        EXPECT_EQ(s->running_tasks, 0u);
        EXPECT_EQ(s->scan_status_text, "垃圾扫描已取消");
        EXPECT_EQ(s->status_text, "垃圾扫描已取消");
        EXPECT_EQ(s->log.front().message, "用户取消了垃圾扫描");
    }
    h.settle();  // the worker ends with "扫描已取消" under an old id
    auto s = h.state();
    EXPECT_EQ(s->status_text, "垃圾扫描已取消");
    EXPECT_EQ(s->junk_items, (std::vector<JunkItem>{{"旧", tmp / "old", 1, 1}}));
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->log.front().message, "用户取消了垃圾扫描");

    on_stop_scan(h.backend);  // nothing runs: nothing changes
    EXPECT_EQ(h.state()->log.front().message, "用户取消了垃圾扫描");
    EXPECT_EQ(h.state()->running_tasks, 0u);
}

TEST_F(JunkHandlerTest, StopNamesTheRunningTool) {
    struct Case {
        CleanupTool tool;
        std::string text;
    } cases[] = {
        {CleanupTool::Registry, "注册表扫描已取消"},   {CleanupTool::CDrive, "C 盘瘦身扫描已取消"},
        {CleanupTool::LargeFiles, "大文件扫描已取消"}, {CleanupTool::Duplicates, "重复文件扫描已取消"},
        {CleanupTool::StartupItems, "当前扫描已取消"}, {CleanupTool::None, "当前扫描已取消"}};
    for (const auto& c : cases) {
        {
            auto s = h.state();
            s->scan_running = true;
            s->running_tasks = 1;
            s->cleanup_tool = c.tool;
            s->duplicate_scope_shown = false;
        }
        on_stop_scan(h.backend);
        EXPECT_EQ(h.state()->status_text, c.text);
        EXPECT_EQ(h.state()->duplicate_scope_shown, c.tool == CleanupTool::Duplicates);
    }
}

TEST_F(JunkHandlerTest, CleanWithTickedRowsMovesOnlyThoseAndSummarises) {
    on_scan_junk(h.backend);
    h.settle();
    fs::FsFaults f;
    f.locked = {text(local / "Temp" / "sub" / "x.tmp")};
    fs::set_fs_faults_for_testing(&f);
    on_toggle_junk_item(h.backend, 0, true);
    on_toggle_junk_item(h.backend, 7, true);   // no such row
    on_toggle_junk_item(h.backend, -1, true);  // no such row
    EXPECT_EQ(h.state()->junk_selection, SelectionKeys{text(local / "Temp")});
    on_clean_junk(h.backend);
    {
        auto s = h.state();
        EXPECT_TRUE(s->clean_running);
        EXPECT_EQ(s->clean_status_text, "正在统计待清理文件...");
    }
    on_clean_junk(h.backend);  // ignored while the clean runs
    on_scan_junk(h.backend);   // and so is a scan
    EXPECT_EQ(h.pending_workers(), 1u);
    h.settle();
    auto s = h.state();
    auto batch = data_root_dir() / "quarantine" / "junk-clean" / "20240501090000000";
    EXPECT_EQ(s->status_text, quarantine_summary(1, 1, batch));
    EXPECT_EQ(s->log.front().message, s->status_text);
    EXPECT_EQ(s->clean_status_text, "垃圾清理完成");
    EXPECT_FLOAT_EQ(s->clean_task_progress, 1.0f);
    EXPECT_FALSE(s->clean_running);
    EXPECT_EQ(s->running_tasks, 0u);
    ASSERT_EQ(s->junk_items.size(), 1u);  // the cleaned row goes, failures included
    EXPECT_EQ(s->junk_items[0].category, "DirectX 着色器缓存");
    EXPECT_TRUE(s->junk_selection.empty());
    EXPECT_EQ(s->last_quick_clean, (CleanTotals{1, 1, 3000}));  // the locked file freed nothing
    EXPECT_TRUE(std::filesystem::exists(local / "Temp" / "sub" / "x.tmp"));
    EXPECT_FALSE(std::filesystem::exists(local / "Temp" / "setup.log"));
    EXPECT_TRUE(std::filesystem::exists(local / "D3DSCache" / "shader"));
}

TEST_F(JunkHandlerTest, ARowWhosePathIsNotTextShowsItsTickAndIsCleanedAlone) {
    const std::filesystem::path bad = tmp / "bad\xff";
    write_file(bad / "x", "1");
    write_file(tmp / "good" / "y", "2");
    h.state()->junk_items = {{"A", bad, 1, 1}, {"B", tmp / "good", 1, 1}};
    on_toggle_junk_item(h.backend, 0, true);
    ASSERT_EQ(h.clean().get_junk_rows().size(), 2u);
    EXPECT_TRUE(h.clean().get_junk_rows()[0].selected);
    EXPECT_FALSE(h.clean().get_junk_rows()[1].selected);
    on_clean_junk(h.backend);
    h.settle();
    EXPECT_FALSE(std::filesystem::exists(bad / "x"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "good" / "y"));
    ASSERT_EQ(h.state()->junk_items.size(), 1u);
    EXPECT_EQ(h.state()->junk_items[0].category, "B");
}

TEST_F(JunkHandlerTest, CleanWithoutTicksCleansEveryRowAndWithoutRowsSaysSo) {
    on_scan_junk(h.backend);
    h.settle();
    on_select_all_junk(h.backend, true);
    EXPECT_EQ(h.state()->junk_selection.size(), 2u);
    on_select_all_junk(h.backend, false);
    on_clean_junk(h.backend);
    h.settle();
    EXPECT_TRUE(h.state()->junk_items.empty());
    EXPECT_FALSE(std::filesystem::exists(local / "D3DSCache" / "shader"));
    EXPECT_TRUE(std::filesystem::is_directory(local / "D3DSCache"));

    on_clean_junk(h.backend);
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_EQ(h.state()->status_text, "没有可清理的垃圾");
    EXPECT_EQ(h.state()->log.front().message, "检查到没有可清理的垃圾");
}

TEST_F(JunkHandlerTest, CleanFailsWhenTheQuarantineCannotBeCreated) {
    h.state()->junk_items = {{"用户临时文件", local / "Temp", 4000, 2}};
    fs::FsFaults f;
    f.uncreatable = {text(data_root_dir())};
    fs::set_fs_faults_for_testing(&f);
    on_clean_junk(h.backend);
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->clean_status_text, "垃圾清理失败");
    EXPECT_EQ(s->status_text, "清理垃圾失败");
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_EQ(s->log.front().message, "清理垃圾失败：" + os_error_text(oserr::kAccessDenied));
    EXPECT_EQ(s->junk_items.size(), 1u);
    EXPECT_EQ(s->running_tasks, 0u);
}

TEST_F(JunkHandlerTest, AWorkerThatCannotStartFailsTheScanAtOnce) {
    h.set_thread_mode(test::BackendHarness::Threads::Failing);
    on_scan_junk(h.backend);
    auto s = h.state();
    EXPECT_FALSE(s->scan_running);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->status_text, "垃圾扫描失败");
    EXPECT_EQ(s->log.front().message, "垃圾扫描失败：" + h.thread_error);
}

TEST_F(JunkHandlerTest, ScanSupersedesTheOverviewAnalysis) {
    CancelToken analysis;
    {
        auto s = h.state();
        s->overview_running = true;
        s->overview_cancel = analysis;
        s->overview_request_id = 4;
    }
    on_scan_junk(h.backend);
    auto s = h.state();
    EXPECT_TRUE(analysis.cancelled());
    EXPECT_FALSE(s->overview_running);
    EXPECT_EQ(s->overview_request_id, 5u);
}

// ---- A clean's list and ticks: taken at the click, worked out on the worker

class JunkCleanListTest : public JunkHandlerTest {
protected:
    void SetUp() override {
        JunkHandlerTest::SetUp();
        for (const char* name : {"a", "b", "c"}) write_file(tmp / name / "f", name);
    }
    JunkItem row(const char* name) { return {std::string("行") + name, tmp / name, 1, 1}; }
    std::string key(const char* name) { return path_text(tmp / name); }
    std::vector<std::string> listed(const std::vector<JunkItem>& items) {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.category);
        return out;
    }
    void start_clean(bool cdrive) {
        if (cdrive)
            on_clean_cdrive(h.backend);
        else
            on_clean_junk(h.backend);
        ASSERT_EQ(h.pending_workers(), 1u);
        ASSERT_TRUE(h.state()->clean_running);
    }
};

TEST_F(JunkCleanListTest, TheTargetsAreTheTicksOfTheClickAndTheListWithoutThemIsSwappedIn) {
    h.state()->junk_items = {row("a"), row("b"), row("c")};
    on_toggle_junk_item(h.backend, 0, true);
    on_toggle_junk_item(h.backend, 1, true);
    start_clean(false);
    // Ticked and unticked while the clean runs: it cleans what the click took.
    on_toggle_junk_item(h.backend, 2, true);
    on_toggle_junk_item(h.backend, 0, false);
    h.settle();
    auto s = h.state();
    EXPECT_EQ(listed(s->junk_items.get()), (std::vector<std::string>{"行c"}));
    EXPECT_FALSE(std::filesystem::exists(tmp / "a" / "f"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "b" / "f"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "c" / "f"));
    EXPECT_TRUE(s->junk_selection.empty());  // a junk clean empties the ticks
    EXPECT_EQ(s->last_quick_clean, (CleanTotals{2, 2, 2}));
    ASSERT_EQ(h.clean().get_junk_rows().size(), 1u);
    EXPECT_EQ(h.clean().get_junk_rows()[0].name, "行c");
    EXPECT_FALSE(h.clean().get_junk_rows()[0].selected);
}

TEST_F(JunkCleanListTest, EveryRowTickedInOneStepIsCleanedButTheOneUntickedBeforeTheClick) {
    h.state()->junk_items = {row("a"), row("b"), row("c")};
    on_select_all_junk(h.backend, true);
    EXPECT_EQ(h.state()->junk_selection.size(), 3u);
    on_toggle_junk_item(h.backend, 1, false);
    start_clean(false);
    h.settle();
    EXPECT_EQ(listed(h.state()->junk_items.get()), (std::vector<std::string>{"行b"}));
    EXPECT_TRUE(std::filesystem::exists(tmp / "b" / "f"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "c" / "f"));
}

TEST_F(JunkCleanListTest, AListReplacedWhileTheCleanRanLosesTheCleanedRowsTheOldWay) {
    h.state()->junk_items = {row("a"), row("b")};
    on_toggle_junk_item(h.backend, 0, true);
    start_clean(false);
    // The overview analysis delivers a new list meanwhile.
    h.state()->junk_items = {row("c"), row("a"), row("b")};
    h.settle();
    auto s = h.state();
    EXPECT_EQ(listed(s->junk_items.get()), (std::vector<std::string>{"行c", "行b"}));
    EXPECT_FALSE(std::filesystem::exists(tmp / "a" / "f"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "c" / "f"));
}

TEST_F(JunkCleanListTest, DriveCTicksChangedWhileTheCleanRanSurviveIt) {
    struct Case {
        const char* name;
        bool every;     // every row ticked in one step at the click
        bool replaced;  // a scan's list replaced the clean's meanwhile
    } cases[] = {{"ticked rows", false, false}, {"every row", true, false}, {"list replaced", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"a", "b", "c"}) write_file(tmp / name / "f", name);
        {
            auto s = h.state();
            s->cdrive_items = {row("a"), row("b"), row("c")};
            s->cdrive_selection.clear();
        }
        if (c.every) {
            on_select_all_cdrive(h.backend, true);
            on_toggle_cdrive_item(h.backend, 2, false);
        } else {
            on_toggle_cdrive_item(h.backend, 0, true);
            on_toggle_cdrive_item(h.backend, 1, true);
        }
        start_clean(true);
        on_toggle_cdrive_item(h.backend, 1, false);  // one of the click's targets: it goes all the same
        on_toggle_cdrive_item(h.backend, 2, true);
        if (c.replaced) h.state()->cdrive_items = {row("a"), row("b"), row("c")};
        h.settle();
        auto s = h.state();
        EXPECT_EQ(listed(s->cdrive_items.get()), (std::vector<std::string>{"行c"}));
        EXPECT_EQ(s->cdrive_selection, SelectionKeys{key("c")});
        EXPECT_EQ(s->cdrive_selection.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(tmp / "b" / "f"));
        EXPECT_TRUE(std::filesystem::exists(tmp / "c" / "f"));
        ASSERT_EQ(h.clean().get_cdrive_rows().size(), 1u);
        EXPECT_TRUE(h.clean().get_cdrive_rows()[0].selected);
        EXPECT_FALSE(s->clean_running);
        EXPECT_EQ(s->running_tasks, 0u);
    }
}

TEST_F(JunkCleanListTest, TicksOfNoListedRowLeaveNothingToClean) {
    h.state()->junk_items = {row("a")};
    h.state()->junk_selection = {"a key of another list"};
    on_clean_junk(h.backend);
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_text, "没有可清理的垃圾");
    EXPECT_EQ(s->log.front().message, "检查到没有可清理的垃圾");
    EXPECT_FALSE(s->clean_running);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->junk_items.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(tmp / "a" / "f"));
    EXPECT_FALSE(std::filesystem::exists(data_root_dir() / "quarantine" / "junk-clean"));
}

}  // namespace
}  // namespace brenvo
