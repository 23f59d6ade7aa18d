#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "backend/frame/navigation.h"
#include "backend/wiring/app_setup.h"
#include "core/backend_sync.h"
#include "core/network_records.h"
#include "core/settings_records.h"
#include "core/version.h"
#include "fakes/backend_fixture.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

using test::BackendTest;

TEST(BackendSyncGuard, NestedGuardsClearOnlyAtOutermostLeave) {
    std::vector<bool> writes;
    auto sink = [&](bool v) { writes.push_back(v); };
    {
        BackendSyncGuard outer(sink);
        EXPECT_EQ(BackendSyncGuard::depth(), 1u);
        {
            BackendSyncGuard inner(sink);
            EXPECT_EQ(BackendSyncGuard::depth(), 2u);
        }
        EXPECT_EQ(writes, std::vector<bool>{true});
    }
    EXPECT_EQ(writes, (std::vector<bool>{true, false}));
    EXPECT_EQ(BackendSyncGuard::depth(), 0u);
}

TEST(BackendSyncGuard, DepthIsPerThread) {
    std::vector<bool> ui_writes;
    BackendSyncGuard ui_guard([&](bool v) { ui_writes.push_back(v); });
    std::uint32_t other_depth_before = 99;
    std::vector<bool> other_writes;
    std::thread([&] {
        other_depth_before = BackendSyncGuard::depth();
        BackendSyncGuard g([&](bool v) { other_writes.push_back(v); });
    }).join();
    EXPECT_EQ(other_depth_before, 0u);
    EXPECT_EQ(other_writes, (std::vector<bool>{true, false}));
    EXPECT_EQ(BackendSyncGuard::depth(), 1u);
    EXPECT_EQ(ui_writes, std::vector<bool>{true});
}

TEST(BackendSyncGuard, WritesTheWindowProperty) {
    ui::MainWindow w;
    std::vector<bool> seen;
    w.add_property_observer([&](ui::PropertyId id) {
        if (id == ui::PropertyId::backend_sync) seen.push_back(w.get_backend_sync());
    });
    {
        BackendSyncGuard a(w);
        BackendSyncGuard b(w);
        EXPECT_TRUE(w.get_backend_sync());
    }
    EXPECT_FALSE(w.get_backend_sync());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(BackendTest, RefreshInsideAGuardKeepsSyncUntilOutermostLeave) {
    std::vector<bool> seen;
    h.window->add_property_observer([&](ui::PropertyId id) {
        if (id == ui::PropertyId::backend_sync) seen.push_back(h.window->get_backend_sync());
    });
    {
        BackendSyncGuard outer(*h.window);
        h.refresh();
        EXPECT_TRUE(h.window->get_backend_sync());
    }
    EXPECT_FALSE(h.window->get_backend_sync());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    seen.clear();
    h.refresh();  // alone: on during the setters, off after
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// The settings-like properties written by a refresh never look like user edits.
TEST_F(BackendTest, RefreshWritesUserEditablePropertiesUnderSync) {
    {
        auto s = h.state();
        s->settings->dns_preset = DnsPreset::Quad9;
        s->settings->dns_custom_primary = "9.9.9.9";
    }
    std::vector<std::pair<ui::PropertyId, bool>> writes;
    h.window->add_property_observer([&](ui::PropertyId id) {
        if (id == ui::PropertyId::dns_preset_index || id == ui::PropertyId::dns_custom_primary)
            writes.emplace_back(id, h.window->get_backend_sync());
    });
    h.refresh();
    ASSERT_EQ(writes.size(), 2u);
    for (auto& [id, sync] : writes) EXPECT_TRUE(sync);
    EXPECT_EQ(h.window->get_dns_preset_index(), 3);
}

TEST(AppStateDefaults, InitialStateOfTheSetup) {
    SettingsData settings;
    settings.page = Page::Network;
    AppState s = initial_app_state(settings, "/tmp/x/settings.json");
    EXPECT_EQ(s.status_text, "就绪");
    EXPECT_EQ(s.current_page_title, "网络诊断");
    EXPECT_EQ(s.current_page_subtitle, "网络诊断与测速优化");
    ASSERT_EQ(s.log.size(), 1u);
    EXPECT_EQ(s.log.front().level, "INFO");
    EXPECT_EQ(s.log.front().message, "Brenvo 已启动");
    EXPECT_EQ(s.network_report->status, "尚未读取");
    EXPECT_EQ(s.network_report->refreshed_at, "尚未刷新");
    EXPECT_EQ(s.network_status_level, 4u);
    ASSERT_EQ(s.diagnosis_items.size(), 6u);
    EXPECT_EQ(s.diagnosis_items[3].id, "dns");
    EXPECT_EQ(s.diagnosis_items[3].repair_action, std::optional<std::string>("dns_flush"));
    EXPECT_EQ(s.diagnosis_items[5].group, 3);
    for (const DiagnosisItem& it : s.diagnosis_items) {
        EXPECT_EQ(it.state, kDiagnosisUnchecked);
        EXPECT_EQ(it.status_text, "待检测");
        EXPECT_EQ(it.detail, "点击开始诊断后会逐项检查。");
    }
    ASSERT_EQ(s.dns_rows.size(), 10u);
    EXPECT_EQ(s.dns_rows[2].primary, s.dns_rows[2].secondary);
    EXPECT_EQ(s.dns_rows[9].name, "OpenDNS");
    EXPECT_EQ(s.dns_rows[9].accent, 4u);
    EXPECT_FALSE(s.dns_rows[0].latency_ms.has_value());
    EXPECT_EQ(s.speed_report, "尚未执行测速");
    EXPECT_EQ(s.speed_gauge_max, 100.0f);
    EXPECT_TRUE(s.duplicate_scope_shown);
    EXPECT_TRUE(s.software_sort_descending);
    EXPECT_EQ(s.current_version, kCurrentVersion);
}

TEST(CancelToken, CopiesShareOneFlagAndNewTokensStartClear) {
    CancelToken a;
    CancelToken b = a;
    EXPECT_FALSE(b.cancelled());
    a.cancel();
    EXPECT_TRUE(b.cancelled());
    CancelToken c;
    EXPECT_FALSE(c.cancelled());
    EXPECT_FALSE(c.same_as(a));
}

}  // namespace
}  // namespace brenvo
