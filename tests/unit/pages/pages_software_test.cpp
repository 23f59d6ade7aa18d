#include <gtest/gtest.h>

#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "backend/pages/software_pages.h"
#include "core/software_records.h"
#include "fakes/backend_fixture.h"
#include "unit/pages/pages_checks.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

using test::BackendHarness;
using test::BackendTest;
using test::PageCheck;

SoftwareItem program(std::string name, std::string key, std::int64_t time = 0,
                     std::optional<std::uint32_t> kb = std::nullopt) {
    SoftwareItem it;
    it.display_name = std::move(name);
    it.registry_key = std::move(key);
    it.root_label = "HKLM64";
    it.install_time = time;
    it.estimated_size_kb = kb;
    return it;
}

std::vector<std::string> names(const std::vector<SoftwareItem>& items) {
    std::vector<std::string> out;
    for (const auto& it : items) out.push_back(it.display_name);
    return out;
}

TEST(VisibleSoftware, FilterIsTrimmedAndCaseBlind) {
    AppState s;
    s.software_items = {program("Alpha Editor", "k1"), program("beta", "k2"), program("Gamma", "k3")};
    s.software_items[1].publisher = "Contoso";
    s.software_items[2].display_version = "12.4.1";
    s.software_sort_column = 99;  // inventory order
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    } cases[] = {
        {"   ", {"Alpha Editor", "beta", "Gamma"}},
        {" ALPHA ", {"Alpha Editor"}},
        {"contoso", {"beta"}},
        {"12.4", {"Gamma"}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        s.software_query = c.query;
        EXPECT_EQ(names(visible_software_list(s)), c.expected) << c.query;
    }
    s.software_query.clear();
    s.software_items[0].root_label = "HKCU";
    s.software_source_filter = 1;
    EXPECT_EQ(names(visible_software_list(s)), std::vector<std::string>{"Alpha Editor"});
    s.software_source_filter = 2;
    EXPECT_EQ(names(visible_software_list(s)), (std::vector<std::string>{"beta", "Gamma"}));
}

TEST(VisibleSoftware, SortOrders) {
    AppState s;
    s.software_items = {program("b", "1", 100, 10), program("A", "2", 300), program("c", "3", 200, 10),
                        program("d", "4", 100, 50)};
    struct Case {
        std::uint64_t column;
        bool desc;
        std::vector<std::string> expected;
    } cases[] =
        {
            {0, true, {"A", "c", "b", "d"}},  {0, false, {"b", "d", "c", "A"}},
            {1, true, {"d", "c", "b", "A"}},  {1, false, {"A", "b", "c", "d"}},
            {2, true, {"d", "c", "b", "A"}},   // no size last; equal sizes: newer first
            {2, false, {"A", "c", "b", "d"}},  // newer first also ascending
        };
    for (const Case& c : cases) {
        s.software_sort_column = c.column;
        s.software_sort_descending = c.desc;
        EXPECT_EQ(names(visible_software_list(s)), c.expected) << c.column << c.desc;
    }
}

TEST_F(BackendTest, SoftwareRowsTexts) {
    {
        auto s = h.state();
        SoftwareItem a = program("NVIDIA Graphics Driver", "Software\\X\\nv", 0, 2048);
        a.install_date = "2024-03-01";
        a.install_location = "  /opt/nv  ";
        SoftwareItem b = program("Contoso Runtime Redistributable", "");
        SoftwareItem c = program("Microsoft Edge Update", "k3");
        SoftwareItem d = program("Plain", "k4");
        s->software_items = {a, b, c, d};
        s->software_sort_column = 99;
        rebuild_visible_software(*s);
    }
    h.refresh();
    const auto& rows = h.window->get_software_rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].size_text, "2.00 MB");
    EXPECT_EQ(rows[0].install_date, "2024-03-01");
    EXPECT_EQ(rows[0].location, "/opt/nv");
    EXPECT_EQ(rows[0].icon_name, "nodes");
    EXPECT_TRUE(rows[0].icon.empty());
    EXPECT_EQ(rows[1].size_text, "未知");
    EXPECT_EQ(rows[1].install_date, "安装日期未知");
    EXPECT_EQ(rows[1].location, "位置未记录");
    EXPECT_EQ(rows[1].icon_name, "shield");
    EXPECT_EQ(rows[1].tone, 0);  // hash of an empty key
    EXPECT_EQ(rows[2].icon_name, "globe");
    EXPECT_EQ(rows[3].icon_name, "apps");
    EXPECT_EQ(software_tone(program("x", "a")), 97 % 5);
    EXPECT_EQ(software_icon_key(h.state()->software_items[1]), "Contoso Runtime Redistributable|");
}

TEST_F(BackendTest, SelectedRowOnlyAmongShownRows) {
    {
        auto s = h.state();
        for (int i = 0; i < 50; ++i)
            s->software_items.push_back(program("p" + std::to_string(i), "k" + std::to_string(i)));
        s->software_sort_column = 99;
        rebuild_visible_software(*s);
        s->selected_software_key = "k45";
        s->software_details_shown = true;
    }
    h.refresh();
    EXPECT_EQ(h.window->get_software_rows().size(), 40u);
    EXPECT_EQ(h.window->get_selected_software_row(), -1);
    EXPECT_FALSE(h.window->get_software_details_open());
    h.state()->selected_software_key = "k7";
    h.refresh();
    EXPECT_EQ(h.window->get_selected_software_row(), 7);
    EXPECT_TRUE(h.window->get_software_details_open());
    EXPECT_TRUE(h.window->get_software_rows()[7].selected);
    EXPECT_FALSE(software_entry_at(*h.state(), 40));
    EXPECT_EQ(software_entry_at(*h.state(), 39)->registry_key, "k39");
    EXPECT_FALSE(software_entry_at(*h.state(), -1));
}

class CountingIcons : public ProgramIconSource {
public:
    int calls = 0;
    ui::Image icon_image(const SoftwareItem&) override {
        ++calls;
        return ui::Image{1, 1, {1, 2, 3, 4}};
    }
};

TEST_F(BackendTest, IconsDrawnOncePerLoad) {
    CountingIcons icons;
    set_program_icon_source_for_testing(&icons);
    clear_software_icon_cache();
    {
        auto s = h.state();
        s->software_items = {program("a", "k1"), program("b", "k2")};
        rebuild_visible_software(*s);
    }
    h.refresh();
    h.refresh();
    EXPECT_EQ(icons.calls, 2);
    EXPECT_FALSE(h.window->get_software_rows()[0].icon.empty());
    clear_software_icon_cache();
    h.refresh();
    EXPECT_EQ(icons.calls, 4);
    set_program_icon_source_for_testing(nullptr);
    clear_software_icon_cache();
}

TEST_F(BackendTest, SortPropertiesWrittenUnderSync) {
    {
        auto s = h.state();
        s->software_sort_column = 2;
        s->software_sort_descending = false;
        s->software_query = "abc";
    }
    int unsynced = 0;
    h.window->add_property_observer([&](ui::PropertyId id) {
        if ((id == ui::PropertyId::software_sort_key || id == ui::PropertyId::software_sort_order ||
             id == ui::PropertyId::software_search_text) &&
            !h.window->get_backend_sync())
            ++unsynced;
    });
    {
        auto s = h.state();
        push_software_list(*h.window, *s);
    }
    EXPECT_EQ(unsynced, 0);
    EXPECT_EQ(h.window->get_software_sort_key(), 2);
    EXPECT_FALSE(h.window->get_software_sort_order());
    EXPECT_EQ(h.window->get_software_search_text(), "abc");
}

TEST(ResidueSummary, Parts) {
    UninstallResult u;
    EXPECT_EQ(residue_summary_text(u), "未发现残留");
    u.residue_paths = {"/a", "/b", "/c"};
    u.registry_entry_remains = true;
    u.file_count = 12;
    u.total_bytes = 1572864;
    EXPECT_EQ(residue_summary_text(u), "3 个文件/目录残留 · 1 个卸载注册表项 · 12 个文件 · 可释放 1.50 MB");
    u.residue_paths.clear();
    u.file_count = 0;
    EXPECT_EQ(residue_summary_text(u), "1 个卸载注册表项 · 可释放 1.50 MB");
}

TEST(UninstallResult, WithResiduesOpensDialogWithoutKeepsState) {
    AppState s;
    SoftwareItem a = program("App", "key");
    SoftwareItem a32 = a;
    a32.root_label = "HKLM32";
    s.software_items = {a, a32, program("Other", "other")};
    rebuild_visible_software(s);
    s.background_uninstalls = {software_entry_key(a)};
    s.selected_software_key = "key";

    UninstallResult clean;
    clean.item = program("Other", "other");
    apply_uninstall_result(s, clean);
    EXPECT_EQ(s.status_text, "Other 卸载完成，未发现可清理残留");
    EXPECT_FALSE(s.last_uninstall.has_value());
    EXPECT_FALSE(s.residue_dialog_shown);
    EXPECT_EQ(s.log.front().message, "Other 卸载完成，未发现可清理残留");

    UninstallResult r;
    r.item = a;
    r.residue_paths = {"/x", "/y", "/z"};
    r.registry_entry_remains = true;
    apply_uninstall_result(s, r);
    EXPECT_EQ(s.status_text, "App 卸载完成，发现 4 项可清理残留");
    EXPECT_EQ(s.log.front().message, "App 卸载完成，残留扫描发现 4 项：3 个文件/目录残留 · 1 个卸载注册表项");
    EXPECT_TRUE(s.software_items.empty());  // both views' entries of the shared key
    EXPECT_TRUE(s.background_uninstalls.empty());
    EXPECT_TRUE(s.residue_dialog_shown);
    ASSERT_TRUE(s.last_uninstall.has_value());
    EXPECT_FALSE(s.selected_software_key.has_value());
}

TEST_F(BackendTest, StartupRows) {
    {
        auto s = h.state();
        StartupItem svc;
        svc.name = "Steam Client Service";
        svc.command = "/opt/steam";
        svc.source = "HKLM Run";
        svc.enabled = false;
        StartupItem plain;
        plain.name = "Tool";
        plain.enabled = true;
        StartupItem off = plain;
        off.enabled = false;
        StartupItem upd;
        upd.name = "x";
        upd.source = "更新";
        upd.enabled = true;
        s->startup_items = {svc, plain, off, upd};
    }
    h.refresh();
    const auto& rows = h.window->get_startup_rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].state_text, "已禁用");
    EXPECT_EQ(rows[0].icon, "services");
    EXPECT_EQ(rows[0].tone, 4);
    EXPECT_EQ(rows[0].path, "/opt/steam");
    EXPECT_EQ(rows[1].state_text, "已启用");
    EXPECT_EQ(rows[1].icon, "startup");
    EXPECT_EQ(rows[1].tone, 1);
    EXPECT_EQ(rows[2].icon, "power");
    EXPECT_EQ(rows[3].icon, "refresh");
    EXPECT_EQ(rows[3].tone, 0);
    EXPECT_TRUE(rows[3].can_toggle);
}

// ---- Every row field and property against the source it shows

class OneIcon : public ProgramIconSource {
public:
    ui::Image icon_image(const SoftwareItem& item) override {
        if (item.registry_key == "K0") return ui::Image{1, 1, {9, 8, 7, 6}};
        return {};
    }
};

TEST(SoftwareSetters, EveryRowFieldShowsItsOwnSource) {
    OneIcon icons;
    set_program_icon_source_for_testing(&icons);
    SoftwareItem a = program("NVIDIA 驱动", "K0", 0, 2048);
    a.display_version = "1.2";
    a.publisher = "NVIDIA Corporation";
    a.install_date = "2024-01-02";
    a.install_location = "  C:\\Drivers  ";
    SoftwareItem b = program("Contoso Helper", "K1");
    b.display_version = "3.4";
    b.publisher = "Contoso";
    SoftwareItem c = program("Fabrikam", "K2", 0, 1);
    c.display_version = "5.6";
    c.publisher = "Fabrikam Inc";
    c.install_date = "2023-05-06";
    c.install_location = "D:\\Fabrikam";
    // Pattern 0 selects the second program with its details open, ascending;
    // pattern 1 the third with the details closed, descending.
    for (int p = 0; p < 2; ++p) {
        clear_software_icon_cache();
        BackendHarness h;
        auto s = h.state();
        s->visible_software = {a, b, c};
        s->software_shown = 3;
        s->selected_software_key = p == 0 ? "K1" : "K2";
        s->software_details_shown = p == 0;
        s->software_sort_column = 2;
        s->software_sort_descending = p == 1;
        s->software_query = "画图";
        // tone = (sum of byte * 31^k) mod 5 over the key: "K0" 2373, "K1" 2374, "K2" 2375.
        PageCheck check(*h.window);
        push_software_list(*h.window, *s);
        const ui::Image none;
        check.rows("software_rows", h.window->get_software_rows(),
                   std::vector<ui::rows::SoftwareEntry>{
                       {ui::Image{1, 1, {9, 8, 7, 6}}, "NVIDIA 驱动", "1.2", "NVIDIA Corporation", "2.00 MB",
                        "2024-01-02", "C:\\Drivers", "nodes", 3, false},
                       {none, "Contoso Helper", "3.4", "Contoso", "未知", "安装日期未知", "位置未记录",
                        "wrench", 4, p == 0},
                       {none, "Fabrikam", "5.6", "Fabrikam Inc", "1.00 KB", "2023-05-06", "D:\\Fabrikam",
                        "apps", 0, p == 1}});
        check.properties({{"software_sort_key", 2},
                          {"software_sort_order", p == 1},
                          {"software_search_text", std::string("画图")},
                          {"selected_software_row", p == 0 ? 1 : 2},
                          {"software_details_open", p == 0}});
        check.covers({"push_software_list"});
    }
    set_program_icon_source_for_testing(nullptr);
    clear_software_icon_cache();
}

TEST(SoftwareSetters, StartupRowsShowEachItemsOwnFlags) {
    auto item = [](std::string name, std::string command, std::string source, bool enabled, bool can_toggle) {
        StartupItem it;
        it.name = std::move(name);
        it.command = std::move(command);
        it.source = std::move(source);
        it.enabled = enabled;
        it.can_toggle = can_toggle;
        return it;
    };
    BackendHarness h;
    auto s = h.state();
    s->startup_items = {item("Contoso Updater", "C:\\c.exe /min", "HKCU Run", true, true),
                        item("Steam Client Service", "steam.exe", "HKLM Run", false, true),
                        item("画图", "mspaint.exe", "启动文件夹", true, false),
                        item("记事本", "notepad.exe", "任务计划", false, false)};
    PageCheck check(*h.window);
    push_startup_list(*h.window, *s);
    check.rows("startup_rows", h.window->get_startup_rows(),
               std::vector<ui::rows::StartupEntry>{
                   {"refresh", "Contoso Updater", "HKCU Run", "C:\\c.exe /min", "已启用", 0, true, true},
                   {"services", "Steam Client Service", "HKLM Run", "steam.exe", "已禁用", 4, false, true},
                   {"startup", "画图", "启动文件夹", "mspaint.exe", "已启用", 2, true, false},
                   {"power", "记事本", "任务计划", "notepad.exe", "已禁用", 4, false, false}});
    check.covers({"push_startup_list"});
}

}  // namespace
}  // namespace brenvo
