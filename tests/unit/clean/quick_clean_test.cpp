#include "backend/clean/quick_clean.h"

#include <gtest/gtest.h>

#include "core/path_util.h"
#include "core/text_util.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_system.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/quarantine.h"
#include "window/ports/overview.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using test::text;

// The local times below are Shanghai's.

using namespace std::chrono;
using test::TempDir;
using test::write_file;

class QuickCleanTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_windows_environment_for_testing(&env);
        set_clock_for_testing(&clock);
        set_worker_clock_for_testing(&worker);
#ifndef _WIN32
        // The profile's drive holds every place cleaned (on Windows "C:" is
        // the system's drive).
        env.map_drive('C', tmp.path());
#endif
        local = tmp / "local";
        folders.set(KnownFolder::LocalAppData, local);
        set_known_folders_for_testing(&folders);
        env.set("LOCALAPPDATA", text(local));
        write_file(local / "Temp" / "a.tmp", std::string(2048, 'a'));
        write_file(local / "Temp" / "b" / "c.tmp", std::string(1024, 'c'));
        write_file(local / "D3DSCache" / "s", std::string(10, 's'));
    }
    void TearDown() override {
        set_windows_environment_for_testing(nullptr);
        set_clock_for_testing(nullptr);
        set_worker_clock_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
        fs::set_fs_faults_for_testing(nullptr);
    }

    WindowsEnvironment env;
    std::filesystem::path local;
    KnownFolderTable folders;  // only LocalAppData is known
    // The expected stamps are Shanghai times.
    test::ScopedTimeZone zone;
    FixedClock clock{sys_days{2024y / 5 / 1} + 3h};
    test::FakeWorkerClock worker;
    TempDir tmp;
    test::BackendHarness h;
};

TEST_F(QuickCleanTest, NothingFoundStillTakesTheMinimumAndEmptiesTheList) {
    env.clear();
    h.state()->junk_items = {{"旧", tmp / "old", 5, 1}};
    start_quick_clean(h.backend);
    {
        auto s = h.state();
        EXPECT_TRUE(s->quick_clean_running);
        EXPECT_EQ(s->running_tasks, 1u);
        EXPECT_EQ(s->status_text, "正在扫描并清理垃圾...");
    }
    EXPECT_TRUE(h.shell().get_busy());
    EXPECT_TRUE(h.overview().get_quick_clean_running());
    start_quick_clean(h.backend);  // a second start (button or Ctrl double tap) is ignored
    EXPECT_EQ(h.pending_workers(), 1u);
    h.settle();
    auto s = h.state();
    EXPECT_FALSE(s->quick_clean_running);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->status_text, "扫描完成，未发现可清理垃圾");
    EXPECT_EQ(s->log.front().message, "扫描完成，未发现可清理垃圾");
    EXPECT_EQ(s->last_quick_clean, CleanTotals{});
    EXPECT_TRUE(s->junk_items.empty());
    EXPECT_TRUE(s->junk_scanned);
    EXPECT_EQ(worker.sleeps(), std::vector<nanoseconds>{850ms});
    EXPECT_FALSE(h.shell().get_busy());
}

TEST_F(QuickCleanTest, CleansEveryLocationAndReportsTheTotals) {
    start_quick_clean(h.backend);
    h.settle();
    auto s = h.state();
    const std::string size = format_size(3082);
    auto batch = data_root_dir() / "quarantine" / "junk-clean" / "20240501110000000";
    EXPECT_EQ(s->status_text, "一键清理完成：处理 2 个位置，释放 " + size);
    EXPECT_EQ(s->log.front().message,
              "一键清理完成，处理 2 个位置，释放 " + size + "：" + quarantine_summary(3, 0, batch));
    EXPECT_EQ(s->last_quick_clean, (CleanTotals{2, 3, 3082}));
    EXPECT_FALSE(std::filesystem::exists(local / "Temp" / "a.tmp"));
    EXPECT_FALSE(std::filesystem::exists(local / "Temp" / "b"));
    EXPECT_TRUE(std::filesystem::is_directory(local / "Temp"));
}

TEST_F(QuickCleanTest, ReleasedIsWhatActuallyMoved) {
    fs::FsFaults f;
    f.locked = {text(local / "Temp" / "b" / "c.tmp")};
    fs::set_fs_faults_for_testing(&f);
    start_quick_clean(h.backend);
    h.settle();
    auto s = h.state();
    const std::string size = format_size(2048 + 10);  // c.tmp (1 KB) stayed where it was
    auto batch = data_root_dir() / "quarantine" / "junk-clean" / "20240501110000000";
    EXPECT_EQ(s->status_text, "一键清理完成：处理 2 个位置，释放 " + size);
    EXPECT_EQ(s->log.front().message,
              "一键清理完成，处理 2 个位置，释放 " + size + "：" + quarantine_summary(2, 1, batch));
    EXPECT_EQ(s->last_quick_clean, (CleanTotals{2, 2, 2058}));
    EXPECT_TRUE(std::filesystem::exists(local / "Temp" / "b" / "c.tmp"));
}

TEST_F(QuickCleanTest, NoQuarantineFailsTheCleanAndKeepsTheList) {
    const std::vector<JunkItem> before = {{"旧", tmp / "old", 5, 1}};
    {
        auto s = h.state();
        s->junk_items = before;
        s->junk_selection = {text(tmp / "old")};
        s->last_quick_clean = CleanTotals{1, 1, 1};
    }
    fs::FsFaults f;
    f.uncreatable = {text(data_root_dir())};
    fs::set_fs_faults_for_testing(&f);
    start_quick_clean(h.backend);
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_text, "一键清理失败");
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_EQ(s->log.front().message, "一键清理失败：" + os_error_text(oserr::kAccessDenied));
    EXPECT_EQ(s->junk_items, before);
    EXPECT_EQ(s->junk_selection.size(), 1u);
    EXPECT_EQ(s->last_quick_clean, (CleanTotals{1, 1, 1}));
    EXPECT_FALSE(s->junk_scanned);
    EXPECT_FALSE(s->quick_clean_running);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_FALSE(h.shell().get_busy());
    EXPECT_FALSE(h.overview().get_quick_clean_running());
    EXPECT_TRUE(std::filesystem::exists(local / "Temp" / "a.tmp"));
    EXPECT_EQ(worker.sleeps(), std::vector<nanoseconds>{850ms});
}

TEST_F(QuickCleanTest, SupersedesARunningAnalysisWithoutStoppingIt) {
    start_temp_analysis(h.backend);
    CancelToken token = *h.state()->overview_cancel;
    start_quick_clean(h.backend);
    {
        auto s = h.state();
        EXPECT_FALSE(s->overview_running);
        EXPECT_FLOAT_EQ(s->overview_progress, 0.0f);
        EXPECT_FALSE(token.cancelled());
    }
    start_temp_analysis(h.backend);  // refused while the one-click clean runs
    EXPECT_EQ(h.pending_workers(), 2u);
    ASSERT_TRUE(h.run_next_worker());  // the analysis ends first: its result is dropped
    h.loop.run_until_idle();
    EXPECT_TRUE(h.state()->junk_items.empty());
    EXPECT_FALSE(h.state()->junk_scanned);
    h.settle();
    EXPECT_TRUE(h.state()->junk_items.empty());
    EXPECT_EQ(h.state()->last_quick_clean->item_count, 2u);
}

TEST_F(QuickCleanTest, AnalysisFillsTheJunkListWithoutCountingAsATask) {
    h.state()->junk_selection = {"x"};
    start_temp_analysis(h.backend);
    {
        auto s = h.state();
        EXPECT_TRUE(s->overview_running);
        EXPECT_FLOAT_EQ(s->overview_progress, 0.02f);
        EXPECT_EQ(s->overview_status_text, "正在分析临时文件");
        EXPECT_EQ(s->running_tasks, 0u);
    }
    const std::size_t log_size = h.state()->log.size();
    h.settle();
    auto s = h.state();
    EXPECT_FALSE(s->overview_running);
    EXPECT_FLOAT_EQ(s->overview_progress, 1.0f);
    EXPECT_EQ(s->overview_status_text, "扫描完成");
    ASSERT_EQ(s->junk_items.size(), 2u);
    EXPECT_EQ(s->junk_items[0].category, "本地临时目录");
    EXPECT_TRUE(s->junk_selection.empty());
    EXPECT_TRUE(s->junk_scanned);
    EXPECT_EQ(s->log.size(), log_size);
}

TEST_F(QuickCleanTest, AnalysisIsRefusedWhileAToolScanRuns) {
    h.state()->scan_running = true;
    start_temp_analysis(h.backend);
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_FALSE(h.state()->overview_running);
}

TEST_F(QuickCleanTest, CancelledAnalysisShowsItAndDropsTheLateResult) {
    start_temp_analysis(h.backend);
    CancelToken token = *h.state()->overview_cancel;
    on_cancel_overview_scan(h.backend);
    {
        auto s = h.state();
        EXPECT_TRUE(token.cancelled());
        EXPECT_FALSE(s->overview_running);
        EXPECT_EQ(s->overview_status_text, "扫描已取消");
        EXPECT_EQ(s->status_text, "概览垃圾扫描已取消");
        EXPECT_EQ(s->log.front().message, "用户取消了概览垃圾扫描");
    }
    h.settle();
    auto s = h.state();
    EXPECT_TRUE(s->junk_items.empty());
    EXPECT_EQ(s->overview_status_text, "扫描已取消");
    EXPECT_EQ(s->log.front().message, "用户取消了概览垃圾扫描");
}

}  // namespace
}  // namespace brenvo
