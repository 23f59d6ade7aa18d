#include "backend/clean/cdrive.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/path_util.h"
#include "core/text_util.h"
#include "fakes/backend_fixture.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/quarantine.h"
#include "unit/clean/junk_table.h"

namespace brenvo {
namespace {

using test::text;

// The local times below are Shanghai's.

using namespace std::chrono;
using test::TempDir;
using test::write_file;

class CDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_windows_environment_for_testing(&env);
        set_clock_for_testing(&clock);
#ifndef _WIN32
        // The profile's drive holds every place cleaned (on Windows "C:" is
        // the system's drive).
        env.map_drive('C', tmp.path());
#endif
        local = tmp / "Users" / "u" / "AppData" / "Local";
        folders.set(KnownFolder::LocalAppData, local);
        set_known_folders_for_testing(&folders);
        env.set("LOCALAPPDATA", text(local));
        env.set("WINDIR", text(tmp / "Windows"));
    }
    void TearDown() override {
        set_windows_environment_for_testing(nullptr);
        set_clock_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
        fs::set_fs_faults_for_testing(nullptr);
    }
    std::vector<std::string> categories(const JunkLocations& l) {
        std::vector<std::string> r;
        for (const auto& x : l) r.push_back(x.category);
        return r;
    }

    WindowsEnvironment env;
    KnownFolderTable folders;  // only LocalAppData is known
    // The expected stamps are Shanghai times.
    test::ScopedTimeZone zone;
    FixedClock clock{sys_days{2024y / 5 / 1} + 2h};
    TempDir tmp;
    std::filesystem::path local;
    test::BackendHarness h;
};

TEST_F(CDriveTest, LocationsInPathOrderEachPathOnce) {
    // TEMP names the crash-dump folder: measured once, under the junk row's name.
    env.set("TEMP", text(local / "CrashDumps"));
    JunkLocations l = cdrive_scan_locations();
    for (size_t i = 1; i < l.size(); ++i) EXPECT_LT(compare_path_order(l[i - 1].path, l[i].path), 0) << i;
    auto cats = categories(l);
    EXPECT_EQ(std::count(cats.begin(), cats.end(), "Crash Dumps"), 0);
    EXPECT_EQ(std::count(cats.begin(), cats.end(), "用户临时文件"), 1);
    // Without PROGRAMDATA its three rows are missing; the rest is there.
    EXPECT_EQ(std::count(cats.begin(), cats.end(), "公共错误报告缓存"), 0);
    // The table's junk and drive-C rows whose variable is set, each place
    // once under the first row naming it, in path order: the Windows folder
    // after the user profile here (Prefetch before Temp), and ProgramData
    // first once it is set.
    auto in_path_order = [] {
        std::vector<test::JunkTableRow> rows = test::junk_table_listed({"junk", "cdrive"});
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return compare_path_order(a.path, b.path) < 0; });
        return test::categories_of(rows);
    };
    EXPECT_EQ(cats, in_path_order());

    env.set("PROGRAMDATA", text(tmp / "ProgramData"));
    EXPECT_EQ(categories(cdrive_scan_locations()), in_path_order());
}

TEST_F(CDriveTest, ScanListsLargestFirstAndCleanRemovesOnlyTickedRows) {
    write_file(local / "CrashDumps" / "a.dmp", std::string(100, 'a'));
    write_file(local / "Microsoft" / "Windows" / "Explorer" / "thumbcache_32.db", std::string(300, 't'));
    write_file(tmp / "Windows" / "Prefetch" / "X.pf", std::string(200, 'p'));
    {
        auto s = h.state();
        s->clean_status_text = "之前的清理";
        s->clean_task_progress = 1;
        s->last_quick_clean = CleanTotals{9, 9, 9};
    }
    on_scan_cdrive(h.backend);
    EXPECT_EQ(h.state()->status_text, "正在扫描 C 盘...");
    EXPECT_EQ(h.state()->scan_status_text, "正在准备 C 盘瘦身扫描...");
    EXPECT_EQ(h.state()->cleanup_tool, CleanupTool::CDrive);
    h.settle();
    {
        auto s = h.state();
        std::vector<std::string> rows;
        for (const auto& i : s->cdrive_items) rows.push_back(i.category);
        EXPECT_EQ(rows, (std::vector<std::string>{"缩略图缓存", "预读缓存", "Crash Dumps"}));
        EXPECT_EQ(s->status_text, "已找到 3 个可回收项目，共 " + format_size(600));
        EXPECT_EQ(s->scan_status_text, "C 盘扫描完成");
        EXPECT_TRUE(s->cdrive_scanned);
        EXPECT_EQ(s->clean_status_text, "之前的清理");  // the scan leaves the clean texts alone
        EXPECT_EQ(s->running_tasks, 0u);
    }
    on_toggle_cdrive_item(h.backend, 1, true);
    on_toggle_cdrive_item(h.backend, 2, true);
    on_toggle_cdrive_item(h.backend, 2, false);
    h.state()->cdrive_selection.insert("a key of another run");
    on_clean_cdrive(h.backend);
    h.settle();
    auto s = h.state();
    auto batch = data_root_dir() / "quarantine" / "junk-clean" / "20240501100000000";
    EXPECT_EQ(s->status_text, quarantine_summary(1, 0, batch));
    EXPECT_EQ(s->clean_status_text, "C 盘清理完成");
    ASSERT_EQ(s->cdrive_items.size(), 2u);
    EXPECT_EQ(s->cdrive_items[0].category, "缩略图缓存");
    EXPECT_EQ(s->cdrive_items[1].category, "Crash Dumps");
    EXPECT_EQ(s->cdrive_selection, SelectionKeys{"a key of another run"});
    EXPECT_EQ(s->last_quick_clean, (CleanTotals{9, 9, 9}));
    EXPECT_FALSE(std::filesystem::exists(tmp / "Windows" / "Prefetch" / "X.pf"));
    EXPECT_TRUE(std::filesystem::exists(local / "CrashDumps" / "a.dmp"));
}

TEST_F(CDriveTest, NothingToCleanAndNothingFound) {
    env.clear();
    on_scan_cdrive(h.backend);
    h.settle();
    EXPECT_EQ(h.state()->status_text, "未发现可回收的 C 盘项目");
    on_clean_cdrive(h.backend);
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_EQ(h.state()->status_text, "没有可清理的 C 盘项目");
    EXPECT_EQ(h.state()->log.front().message, "检查到没有可清理的 C 盘项目");
}

TEST_F(CDriveTest, CleanFailure) {
    h.state()->cdrive_items = {{"预读缓存", tmp / "Windows" / "Prefetch", 1, 1}};
    fs::FsFaults f;
    f.uncreatable = {text(data_root_dir())};
    fs::set_fs_faults_for_testing(&f);
    on_clean_cdrive(h.backend);
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_text, "清理 C 盘项目失败");
    EXPECT_EQ(s->clean_status_text, "C 盘清理失败");
    EXPECT_EQ(s->log.front().message, "清理 C 盘项目失败：" + os_error_text(oserr::kAccessDenied));
    EXPECT_EQ(s->cdrive_items.size(), 1u);
}

}  // namespace
}  // namespace brenvo
