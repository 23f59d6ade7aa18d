#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "backend/pages/clean_pages.h"
#include "backend/pages/page_setters.h"
#include "fakes/backend_fixture.h"
#include "platform/known_folders.h"
#include "platform/utf8_path.h"
#include "unit/pages/pages_checks.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

using test::BackendHarness;
using test::BackendTest;
using test::PageCheck;

JunkItem junk(std::string category, std::string path, std::uint64_t size = 0, std::uint64_t files = 0) {
    return JunkItem{std::move(category), std::move(path), size, files};
}

TEST(JunkCategoryIcon, FirstMatchOnLowerCasedText) {
    struct Case {
        JunkItem item;
        const char* icon;
    } cases[] = {
        {junk("Chrome 缓存", "/c/cache"), "globe"},
        {junk("浏览记录", "/x/History"), "shield"},
        {junk("最近文档", "/x/Recent"), "shield"},
        {junk("系统缓存", "/x/y"), "disk"},
        {junk("临时文件", "/x/y"), "broom"},
        {junk("Windows", "/x/Temp"), "broom"},
        {junk("其他", "/x/y"), "box"},
    };
    for (const Case& c : cases) EXPECT_EQ(junk_category_icon(c.item), c.icon) << c.item.category;
}

// Which rows of a ticked list reach the window, and how: the whole list, or
// an edit of the rows whose tick changed.
TEST(TickedRows, ATickChangesOnlyTheRowsWhoseTickChanged) {
    BackendHarness h;
    ui::MainWindow& w = *h.window;
    struct Told {
        int sets = 0;
        std::vector<std::pair<std::size_t, std::size_t>> edits;
    } told;
    w.add_model_observer(
        [&](ui::ModelId id) {
            if (id == ui::ModelId::junk_rows) ++told.sets;
        },
        [&](ui::ModelId id, const ui::RowEdit& e) {
            if (id == ui::ModelId::junk_rows) told.edits.emplace_back(e.first, e.count);
        });
    auto ticks = [&] {
        std::string out;
        for (const auto& r : w.get_junk_rows()) out += r.selected ? 'x' : '.';
        return out;
    };
    auto s = h.state();
    s->junk_items = {junk("A", "/j/a"), junk("B", "/j/b"), junk("C", "/j/c"), junk("D", "/j/d")};
    push_junk_list(w, *s);
    EXPECT_EQ(told.sets, 1);
    EXPECT_EQ(ticks(), "....");

    struct Step {
        std::function<void()> change;
        const char* ticks;
        std::vector<std::pair<std::size_t, std::size_t>> edits;  // told since the step before
    } steps[] = {
        {[&] { s->junk_selection.insert("/j/b"); }, ".x..", {{1, 1}}},
        {[&] {}, ".x..", {}},
        {[&] {
             s->junk_selection.select_all(
                 {s->junk_items.share(), 4, [&](const std::function<void(const std::string&)>& each) {
                      for (const auto& i : s->junk_items) each(file_selection_key(i.path));
                  }});
         },
         "xxxx",
         {{0, 1}, {2, 2}}},
        {[&] { s->junk_selection.erase("/j/c"); }, "xx.x", {{2, 1}}},
        {[&] { s->junk_selection.clear(); }, "....", {{0, 2}, {3, 1}}},
    };
    for (Step& step : steps) {
        SCOPED_TRACE(step.ticks);
        told.edits.clear();
        step.change();
        push_junk_list(w, *s);
        EXPECT_EQ(ticks(), step.ticks);
        EXPECT_EQ(told.edits, step.edits);
        EXPECT_EQ(told.sets, 1);  // the rows themselves were made once
    }

    // A new list is made whole, and so are the rows of another window.
    s->junk_items = {junk("E", "/j/e")};
    s->junk_selection = {"/j/e"};
    push_junk_list(w, *s);
    EXPECT_EQ(told.sets, 2);
    EXPECT_EQ(ticks(), "x");
    ui::MainWindow other;
    push_junk_list(other, *s);
    ASSERT_EQ(other.get_junk_rows().size(), 1u);
    EXPECT_TRUE(other.get_junk_rows()[0].selected);
    EXPECT_EQ(other.get_junk_rows()[0].name, "E");
}

TEST(JunkTotals, SumsAndSaturates) {
    EXPECT_EQ(junk_totals({}), (CleanTotals{0, 0, 0}));
    std::vector<JunkItem> items = {junk("a", "/a", 10, 1), junk("b", "/b", 5, 2)};
    EXPECT_EQ(junk_totals(items), (CleanTotals{2, 3, 15}));
    items.push_back(junk("c", "/c", UINT64_MAX, UINT64_MAX));
    CleanTotals t = junk_totals(items);
    EXPECT_EQ(t.bytes, UINT64_MAX);
    EXPECT_EQ(t.file_count, UINT64_MAX);
}

TEST_F(BackendTest, JunkAndDriveRowsWithToneAndSelection) {
    {
        auto s = h.state();
        for (int i = 0; i < 4; ++i)
            s->junk_items.push_back(junk("临时文件", "/tmp/j" + std::to_string(i), 1536, 3));
        s->junk_selection = {"/tmp/j1"};
        s->cdrive_items = {junk("预读缓存", "/win/Prefetch", 512, 1)};
        s->cdrive_selection = {"/win/Prefetch"};
    }
    h.refresh();
    const auto& rows = h.window->get_junk_rows();
    ASSERT_EQ(rows.size(), 4u);
    int tones[] = {0, 1, 2, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].tone, tones[i]);
        EXPECT_EQ(rows[i].selected, i == 1);
    }
    EXPECT_EQ(rows[0].icon, "broom");
    EXPECT_EQ(rows[0].name, "临时文件");
    EXPECT_EQ(rows[0].path, "/tmp/j0");
    EXPECT_EQ(rows[0].count_text, "3 个文件");
    EXPECT_EQ(rows[0].size_text, "1.50 KB");
    ASSERT_EQ(h.window->get_cdrive_rows().size(), 1u);
    EXPECT_EQ(h.window->get_cdrive_rows()[0].icon, "disk");
    EXPECT_TRUE(h.window->get_cdrive_rows()[0].selected);
    EXPECT_EQ(h.window->get_cdrive_rows()[0].size_text, "512 B");
}

TEST_F(BackendTest, EmptyListsGiveEmptyModels) {
    h.state()->junk_items = {junk("a", "/a")};
    h.refresh();
    EXPECT_EQ(h.window->get_junk_rows().size(), 1u);
    h.state()->junk_items.clear();
    h.refresh();
    EXPECT_TRUE(h.window->get_junk_rows().empty());
    EXPECT_TRUE(h.window->get_cdrive_rows().empty());
    EXPECT_TRUE(h.window->get_registry_rows().empty());
    EXPECT_TRUE(h.window->get_large_file_rows().empty());
    EXPECT_TRUE(h.window->get_duplicate_entries().empty());
    EXPECT_TRUE(h.window->get_duplicate_scan_folders().empty());
}

TEST_F(BackendTest, RegistryRowsByReason) {
    {
        auto s = h.state();
        s->registry_items = {
            {"A", "HKLM64", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\A",
             "安装目录与卸载程序均不存在"},
            {"B", "HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\B", "卸载程序不存在"},
        };
        s->registry_selection = {"HKCU|Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\B"};
    }
    h.refresh();
    const auto& rows = h.window->get_registry_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].icon, "trash");
    EXPECT_EQ(rows[0].tone, 3);
    EXPECT_EQ(rows[0].location, "HKLM64\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\A");
    EXPECT_FALSE(rows[0].selected);
    EXPECT_EQ(rows[1].icon, "shield");
    EXPECT_EQ(rows[1].tone, 2);
    EXPECT_TRUE(rows[1].selected);
    EXPECT_EQ(registry_selection_key(h.state()->registry_items[1]),
              "HKCU|Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\B");
}

TEST_F(BackendTest, LargeFileRows) {
    {
        auto s = h.state();
        s->large_files = {{"a.iso", "/home/u/a.iso", 104857600}, {"b.mkv", "/home/u/b.mkv", 2147483648}};
        s->large_file_selection = {"/home/u/b.mkv"};
    }
    h.refresh();
    const auto& rows = h.window->get_large_file_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "a.iso");
    EXPECT_EQ(rows[0].size_text, "100.00 MB");
    EXPECT_FALSE(rows[0].selected);
    EXPECT_EQ(rows[1].size_text, "2.00 GB");
    EXPECT_TRUE(rows[1].selected);
}

std::vector<DuplicateEntry> duplicates(std::size_t n) {
    std::vector<DuplicateEntry> out;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t g = i / 2 + 1;
        out.push_back({"重复组 " + std::to_string(g), "f" + std::to_string(i), "/d/f" + std::to_string(i), g,
                       2048, i % 2 == 0});
    }
    return out;
}

TEST_F(BackendTest, DuplicatePagesOf32Entries) {
    struct Case {
        std::uint64_t page;
        std::size_t rows;
        const char* first_name;
    } cases[] = {{0, 32, "f0"}, {1, 32, "f32"}, {2, 6, "f64"}, {3, 0, nullptr}};
    h.state()->duplicate_entries = duplicates(70);
    for (const Case& c : cases) {
        h.state()->duplicate_page = c.page;
        h.refresh();
        const auto& rows = h.window->get_duplicate_entries();
        ASSERT_EQ(rows.size(), c.rows) << c.page;
        if (c.first_name) {
            EXPECT_EQ(rows[0].name, c.first_name);
        }
    }
    h.state()->duplicate_page = 2;
    EXPECT_EQ(duplicate_entry_at(*h.state(), 5)->file_name, "f69");
    EXPECT_FALSE(duplicate_entry_at(*h.state(), 6));
    EXPECT_FALSE(duplicate_entry_at(*h.state(), -1));
    h.state()->duplicate_page = UINT64_MAX / 16;  // the product overflows: out of range
    EXPECT_FALSE(duplicate_entry_at(*h.state(), 0));
    h.refresh();
    EXPECT_TRUE(h.window->get_duplicate_entries().empty());
    EXPECT_EQ(duplicate_page_count(70), 3u);
    EXPECT_EQ(duplicate_page_count(64), 2u);
    EXPECT_EQ(duplicate_page_count(0), 0u);
}

TEST_F(BackendTest, DuplicateRowsKeepToneAndSelection) {
    {
        auto s = h.state();
        s->duplicate_entries = duplicates(4);
        s->duplicate_selection = {"/d/f1"};
    }
    h.refresh();
    const auto& rows = h.window->get_duplicate_entries();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].icon, "copy");
    EXPECT_EQ(rows[0].group, "重复组 1");
    EXPECT_TRUE(rows[0].keep);
    EXPECT_EQ(rows[0].tone, 1);
    EXPECT_FALSE(rows[1].keep);
    EXPECT_EQ(rows[1].tone, 3);
    EXPECT_TRUE(rows[1].selected);
    EXPECT_EQ(rows[1].size_text, "2.00 KB");
}

class FakeFolders : public KnownFolders {
public:
    std::map<KnownFolder, std::filesystem::path> paths;
    std::optional<std::filesystem::path> path(KnownFolder f) const override {
        auto it = paths.find(f);
        if (it == paths.end()) return std::nullopt;
        return it->second;
    }
};

TEST_F(BackendTest, ScanLocationLabels) {
    FakeFolders folders;
    folders.paths[KnownFolder::Downloads] = "/home/u/Downloads";
    folders.paths[KnownFolder::Desktop] = "/home/u/Desktop";
    set_known_folders_for_testing(&folders);
#ifdef _WIN32
    // A Windows name is UTF-16: what cannot be text there is a lone surrogate.
    const std::filesystem::path not_text(L"/data/\xD800");
#else
    const std::filesystem::path not_text("/data/\xff\xfe");
#endif
    h.state()->scan_locations = {"/home/u/DOWNLOADS", "/home/u/Desktop/", "/data/Photos", "/", not_text};
    h.refresh();
    set_known_folders_for_testing(nullptr);
    const auto& rows = h.window->get_duplicate_scan_folders();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].name, "下载");
    EXPECT_EQ(rows[1].name, "桌面");
    EXPECT_EQ(rows[2].name, "Photos");
    EXPECT_EQ(rows[2].path, "/data/Photos");
    EXPECT_EQ(rows[3].name, "自定义目录");
    EXPECT_EQ(rows[4].name, "自定义目录");  // not valid text
}

// ---- Every row field against the source it shows; the drive-C rows share
// their paths with the junk rows but not their selection.

TEST(CleanSetters, EveryRowFieldShowsItsOwnSource) {
    BackendHarness h;
    auto s = h.state();
    s->junk_items = {{"临时文件 甲", "/j/a", 1536, 3}, {"浏览器缓存 乙", "/j/b", 2048, 4}};
    s->junk_selection = {"/j/b"};
    s->cdrive_items = {{"系统日志", "/j/a", 512, 5}, {"Temp 目录", "/j/b", 3072, 6}};
    s->cdrive_selection = {"/j/a"};
    s->registry_items = {{"Contoso 甲", "HKLM64", "Software\\U\\A", "安装目录与卸载程序均不存在"},
                         {"Fabrikam 乙", "HKCU", "Software\\U\\B", "卸载程序不存在"}};
    s->registry_selection = {"HKCU|Software\\U\\B"};
    s->large_files = {{"a.iso", "/l/a.iso", 3ull << 30}, {"b.mkv", "/l/b.mkv", 5ull << 20}};
    s->large_file_selection = {"/l/a.iso"};
    s->scan_locations = {"/data/Photos", path_from_utf8(std::string("/srv/库"))};
    s->duplicate_entries = {{"重复组 1", "x.jpg", "/d/x.jpg", 1, 2048, true},
                            {"重复组 1", "y.jpg", "/d/y.jpg", 1, 2048, false},
                            {"重复组 2", "z.bin", "/d/z.bin", 2, 4096, false}};
    s->duplicate_selection = {"/d/z.bin"};
    s->duplicate_scope_notice = "该扫描位置已在列表中";

    {
        PageCheck check(*h.window);
        push_junk_list(*h.window, *s);
        check.rows("junk_rows", h.window->get_junk_rows(),
                   std::vector<ui::rows::CleanResultItem>{
                       {"broom", "临时文件 甲", "/j/a", "3 个文件", "1.50 KB", 0, false},
                       {"disk", "浏览器缓存 乙", "/j/b", "4 个文件", "2.00 KB", 1, true}});
        check.covers({"push_junk_list"});
    }
    {
        PageCheck check(*h.window);
        push_cdrive_list(*h.window, *s);
        check.rows("cdrive_rows", h.window->get_cdrive_rows(),
                   std::vector<ui::rows::CleanResultItem>{
                       {"box", "系统日志", "/j/a", "5 个文件", "512 B", 0, true},
                       {"broom", "Temp 目录", "/j/b", "6 个文件", "3.00 KB", 1, false}});
        check.covers({"push_cdrive_list"});
    }
    {
        PageCheck check(*h.window);
        push_registry_list(*h.window, *s);
        check.rows(
            "registry_rows", h.window->get_registry_rows(),
            std::vector<ui::rows::RegistryEntry>{
                {"trash", "Contoso 甲", "HKLM64\\Software\\U\\A", "安装目录与卸载程序均不存在", 3, false},
                {"shield", "Fabrikam 乙", "HKCU\\Software\\U\\B", "卸载程序不存在", 2, true}});
        check.covers({"push_registry_list"});
    }
    {
        PageCheck check(*h.window);
        push_large_file_list(*h.window, *s);
        check.rows("large_file_rows", h.window->get_large_file_rows(),
                   std::vector<ui::rows::LargeFileEntry>{{"a.iso", "/l/a.iso", "3.00 GB", true},
                                                         {"b.mkv", "/l/b.mkv", "5.00 MB", false}});
        check.covers({"push_large_file_list"});
    }
    {
        PageCheck check(*h.window);
        push_duplicate_page(*h.window, *s);
        check.rows("duplicate_scan_folders", h.window->get_duplicate_scan_folders(),
                   std::vector<ui::rows::ScopeFolder>{{"Photos", "/data/Photos"}, {"库", "/srv/库"}});
        check.rows("duplicate_entries", h.window->get_duplicate_entries(),
                   std::vector<ui::rows::DuplicateEntry>{
                       {"copy", "重复组 1", "x.jpg", "/d/x.jpg", "2.00 KB", 1, true, false},
                       {"copy", "重复组 1", "y.jpg", "/d/y.jpg", "2.00 KB", 3, false, false},
                       {"copy", "重复组 2", "z.bin", "/d/z.bin", "4.00 KB", 3, false, true}});
        check.properties({{"duplicate_scope_notice", std::string("该扫描位置已在列表中")}});
        check.covers({"push_duplicate_page"});
    }
}

}  // namespace
}  // namespace brenvo
