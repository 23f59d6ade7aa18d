// The junk, registry, drive-C and large-file tool pages offscreen, inside
// the cleanup tools host: what each page shows and fires by the shared state,
// where the cards and the table sit, the select-all box that always shows the
// backend's flag, rows reporting their position, lists that keep their scroll
// position when the backend answers a tick, and the large-file page's
// delete requests.
#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "widget_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::ui {
namespace {

using test::rect_in;
namespace c = test::colour;

std::vector<rows::CleanResultItem> clean_rows(int n, bool selected = false) {
    std::vector<rows::CleanResultItem> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"broom", "项目 " + std::to_string(i), "C:\\Temp\\" + std::to_string(i),
                       std::to_string(i + 1) + " 个文件", std::to_string(i + 1) + ".0 MB", i % 3, selected});
    return out;
}
std::vector<rows::RegistryEntry> registry_rows(int n) {
    std::vector<rows::RegistryEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"shield", "无效项 " + std::to_string(i), "HKCU\\Software\\X" + std::to_string(i),
                       "卸载程序不存在", 2, false});
    return out;
}
std::vector<rows::LargeFileEntry> large_rows(int n) {
    std::vector<rows::LargeFileEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"film" + std::to_string(i) + ".mkv", "D:\\Videos\\film" + std::to_string(i) + ".mkv",
                       std::to_string(100 + i) + ".0 MB", false});
    return out;
}

class CleanupPages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(test::pin_cjk_font(), QStringLiteral("Noto Sans CJK SC"));
        MainWindowAdapter::set_instance(&adapter);
        auto record = [this](std::string what) { fired.push_back(std::move(what)); };
        auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
        mw.on_clean_junk([=] { record("clean_junk"); });
        mw.on_clean_registry([=] { record("clean_registry"); });
        mw.on_clean_cdrive([=] { record("clean_cdrive"); });
        mw.on_stop_scan([=] { record("stop_scan"); });
        mw.on_select_all_junk([=](bool b) { record("select_all_junk(" + flag(b) + ")"); });
        mw.on_select_all_registry([=](bool b) { record("select_all_registry(" + flag(b) + ")"); });
        mw.on_select_all_cdrive([=](bool b) { record("select_all_cdrive(" + flag(b) + ")"); });
        mw.on_select_all_large_files([=](bool b) { record("select_all_large_files(" + flag(b) + ")"); });
        auto toggle = [=](const char* name) {
            return [=](int row, bool b) {
                record(std::string(name) + "(" + std::to_string(row) + "," + flag(b) + ")");
            };
        };
        mw.on_toggle_junk_item(toggle("toggle_junk_item"));
        mw.on_toggle_registry_item(toggle("toggle_registry_item"));
        mw.on_toggle_cdrive_item(toggle("toggle_cdrive_item"));
        mw.on_toggle_large_file(toggle("toggle_large_file"));
        mw.on_open_large_file_location(
            [=](int row) { record("open_large_file_location(" + std::to_string(row) + ")"); });
        mw.on_delete_large_file([=](int) { record("delete_large_file"); });
        mw.on_delete_selected_large_files([=] { record("delete_selected_large_files"); });
        engine = test::make_engine();
        warnings = std::make_unique<test::WarningCollector>();
    }
    void TearDown() override {
        scene.reset();
        test::set_dark_theme(false);
        engine.reset();
        MainWindowAdapter::set_instance(nullptr);
        const QStringList seen = warnings->warnings();
        warnings.reset();
        EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
    }

    // The tools host filling a window of that size, showing `tool`.
    void open(int tool, int width = 900, int height = 600) {
        scene.reset();
        mw.set_cleanup_tool_index(0);
        scene = std::make_unique<test::SceneWindow>(
            *engine,
            QStringLiteral("CleanupToolsHost { objectName: 'tools'; width: %1; height: %2 }")
                .arg(width)
                .arg(height)
                .toUtf8(),
            width, height);
        ASSERT_TRUE(scene->ok()) << scene->errors().toStdString();
        tool_ = tool;
        mw.set_cleanup_tool_index(tool);
        scene->settle();
    }
    QQuickItem* item(const char* name) const { return scene->item(QString::fromLatin1(name)); }
    // The page the host shows.
    QQuickItem* page() const { return loaded(("tool_slot_" + std::to_string(tool_)).c_str()); }
    QQuickItem* loaded(const char* slot) const {
        QQuickItem* loader = item(slot);
        return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    }
    QQuickItem* row(int i) const { return test::list_row(item("result_rows"), i); }
    QQuickItem* flickable() const {
        QQuickItem* list = item("result_list");
        return list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    }
    void set(const char* name, const PropertyValue& value) {
        PropertyId id{};
        ASSERT_TRUE(find_property(name, id)) << name;
        mw.set_property(id, value);
    }
    void fill(int tool, int n) {
        if (tool == 1) mw.set_junk_rows(clean_rows(n));
        if (tool == 2) mw.set_registry_rows(registry_rows(n));
        if (tool == 3) mw.set_cdrive_rows(clean_rows(n));
        if (tool == 4) mw.set_large_file_rows(large_rows(n));
        scene->settle();
    }
    std::vector<std::string> take() { return std::exchange(fired, {}); }

    MainWindow mw;
    MainWindowAdapter adapter{mw};
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<test::WarningCollector> warnings;
    std::unique_ptr<test::SceneWindow> scene;
    std::vector<std::string> fired;
    int tool_ = 0;
};

using Fired = std::vector<std::string>;

struct PageCase {
    int tool;
    const char* page;
    const char* count;  // the window's selected-count property
    const char* item_header;
    const char* last_header;
    double item_width, last_x, last_width;  // at a page width of 900, over rows 866 wide
    bool last_right;
    const char* icon;
    const char* idle_text;
    const char* busy_text;
    bool danger;
    bool scan_blocks_action;
    bool runs_block_select_all;
    const char* action_fires;  // nothing for the large files: they ask for a confirmation
    const char* select_all;
    const char* toggle;
    const char* check;  // the row's check box
    test::Pair bar;
    bool percent;
    double row_height;
};

// clang-format off
const PageCase kPages[] = {
    {1, "junk_clean_page", "junk_selected_count", "项目与路径", "占用 / 文件", 568, 686, 168, true, "broom",
     "批量清理", "正在清理", false, true, false, "clean_junk", "select_all_junk", "toggle_junk_item", "check",
     c::warning, true, 78},
    {2, "registry_clean_page", "registry_selected_count", "名称与注册表路径", "判定原因", 476, 594, 260, false,
     "broom", "清理选中", "正在清理", false, true, true, "clean_registry", "select_all_registry",
     "toggle_registry_item", "check", c::warning, false, 88},
    {3, "cdrive_slim_page", "cdrive_selected_count", "项目与路径", "占用 / 文件", 568, 686, 168, true, "broom",
     "清理选中", "清理选中", false, false, false, "clean_cdrive", "select_all_cdrive", "toggle_cdrive_item",
     "check", c::accent, false, 78},
    {4, "large_file_page", "large_file_selected_count", "文件与路径", "大小 / 操作", 550, 668, 186, true, "trash",
     "批量删除", "批量删除", true, false, false, "", "select_all_large_files", "toggle_large_file",
     "row_check", c::accent, false, 112},
};
// clang-format on

TEST_F(CleanupPages, OneTemplateServesTheFourToolsByTheirData) {
    for (const PageCase& p : kPages) {
        SCOPED_TRACE(p.page);
        open(p.tool);
        fill(p.tool, 3);
        ASSERT_NE(item(p.page), nullptr);
        EXPECT_EQ(item(p.page), page()) << "the shared page";

        // The header: four texts over the row's columns.
        struct Heading {
            const char* name;
            QString text;
            double x, width;
        };
        const Heading headings[] = {
            {"header_select_text", "选择", 12, 28},
            {"header_type_text", "类型", 52, 42},
            {"header_item_text", QString::fromUtf8(p.item_header), 106, p.item_width},
            {"header_size_text", QString::fromUtf8(p.last_header), p.last_x, p.last_width}};
        for (const Heading& h : headings) {
            QQuickItem* text = item(h.name);
            ASSERT_NE(text, nullptr) << h.name;
            EXPECT_EQ(text->property("text").toString(), h.text) << h.name;
            EXPECT_EQ(rect_in(text, item("header_row")), QRectF(h.x, 0, h.width, 38)) << h.name;
        }
        EXPECT_EQ(item("header_size_text")->property("horizontalAlignment").toInt(),
                  p.last_right ? Qt::AlignRight : Qt::AlignLeft);
        EXPECT_EQ(row(0)->height(), p.row_height);
        EXPECT_EQ(row(2)->y(), 2 * p.row_height) << "rows stack at their own height";

        QQuickItem* button = item("action_button");
        EXPECT_EQ(button->property("icon").toString(), QString::fromUtf8(p.icon));
        EXPECT_EQ(button->property("danger").toBool(), p.danger);
        EXPECT_FALSE(button->property("primary").toBool());

        for (int count : {0, 2}) {
            for (bool scanning : {false, true}) {
                for (bool cleaning : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "count " << count << " scanning " << scanning
                                                    << " cleaning " << cleaning);
                    set(p.count, count);
                    mw.set_scan_running(scanning);
                    mw.set_clean_running(cleaning);
                    mw.set_delete_confirm_open(false);
                    scene->settle();
                    take();

                    EXPECT_EQ(item("selection_text")->property("text").toString(),
                              QStringLiteral("已选%1 项").arg(count));
                    const bool action_enabled = count > 0 && !cleaning && !(scanning && p.scan_blocks_action);
                    EXPECT_EQ(button->property("text").toString(),
                              QString::fromUtf8(cleaning ? p.busy_text : p.idle_text));
                    EXPECT_EQ(button->isEnabled(), action_enabled);
                    scene->click(button);
                    if (!action_enabled) {
                        EXPECT_EQ(take(), Fired{});
                        EXPECT_FALSE(mw.get_delete_confirm_open());
                    } else if (*p.action_fires) {
                        EXPECT_EQ(take(), Fired{p.action_fires});
                    } else {
                        EXPECT_EQ(take(), Fired{}) << "the deletion waits for its confirmation";
                        EXPECT_TRUE(mw.get_delete_confirm_open());
                    }

                    const bool select_all_enabled = !(p.runs_block_select_all && (scanning || cleaning));
                    QQuickItem* box = item("select_all_box");
                    ASSERT_NE(box, nullptr);
                    EXPECT_EQ(box->isEnabled(), select_all_enabled);
                    scene->click(box);
                    EXPECT_EQ(take(),
                              select_all_enabled ? Fired{std::string(p.select_all) + "(true)"} : Fired{});

                    QQuickItem* overlay = loaded("scan_overlay_slot");
                    EXPECT_EQ(overlay != nullptr, scanning);
                    if (overlay) {
                        EXPECT_EQ(test::color_of(item("scan_bar"), "fill_color"), p.bar.in(false));
                        scene->click(item("stop_button"));
                        EXPECT_EQ(take(), Fired{"stop_scan"});
                    }
                    QQuickItem* section = loaded("clean_section_slot");
                    EXPECT_EQ(section != nullptr, cleaning);
                    if (section) {
                        EXPECT_EQ(item("clean_percent_label")->isVisible(), p.percent);
                    }
                }
            }
        }
        mw.set_scan_running(false);
        mw.set_clean_running(false);
        scene->settle();

        // A row reports its own position and the box's new state.
        QQuickItem* second = test::find_item(row(1), QString::fromLatin1(p.check));
        ASSERT_NE(second, nullptr);
        scene->click(second);
        EXPECT_EQ(take(), Fired{std::string(p.toggle) + "(1,true)"});
    }
}

TEST_F(CleanupPages, CardsAndTableStackAtTheTopOfThePage) {
    struct Run {
        const char* what;
        bool scanning, cleaning;
        int height;
        QRectF overlay, section, card, list;
    };
    const QRectF none;
    const Run runs[] = {
        {"idle", false, false, 600, none, none, {0, 0, 900, 600}, {1, 97, 898, 502}},
        {"scan", true, false, 600, {0, 0, 900, 88}, none, {0, 100, 900, 500}, {1, 97, 898, 402}},
        {"clean", false, true, 600, none, {0, 0, 900, 76}, {0, 88, 900, 512}, {1, 97, 898, 414}},
        {"both", true, true, 600, {0, 0, 900, 88}, {0, 96, 900, 88}, {0, 100, 900, 500}, {1, 97, 898, 402}},
        {"too low for the list", true, false, 150, {0, 0, 900, 88}, none, {0, 100, 900, 50}, {1, 97, 898, 0}},
        {"too low for the card", true, false, 80, {0, 0, 900, 88}, none, {0, 100, 900, 0}, {1, 97, 898, 0}},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        open(1, 900, r.height);
        mw.set_scan_running(r.scanning);
        mw.set_clean_running(r.cleaning);
        scene->settle();
        QQuickItem* overlay = loaded("scan_overlay_slot");
        QQuickItem* section = loaded("clean_section_slot");
        EXPECT_EQ(overlay ? rect_in(overlay, page()) : none, r.overlay);
        EXPECT_EQ(section ? rect_in(section, page()) : none, r.section);
        QQuickItem* card = item("table_card");
        EXPECT_EQ(rect_in(card, page()), r.card);
        EXPECT_EQ(rect_in(item("result_list"), card), r.list);
        EXPECT_EQ(rect_in(item("toolbar"), card), QRectF(1, 1, 898, 56));
        EXPECT_EQ(rect_in(item("toolbar_divider"), card), QRectF(1, 57, 898, 1));
        EXPECT_EQ(rect_in(item("header_row"), card), QRectF(1, 58, 898, 38));
        EXPECT_EQ(rect_in(item("header_divider"), card), QRectF(1, 96, 898, 1));
        EXPECT_EQ(rect_in(item("table_frame"), card), QRectF(0, 0, 900, r.card.height()));
        mw.set_scan_running(false);
        mw.set_clean_running(false);
    }
}

TEST_F(CleanupPages, ToolbarCellsFromTheLeftAndTheActionAtTheRight) {
    open(1);
    QQuickItem* toolbar = item("toolbar");
    const QRectF select = rect_in(item("select_all"), toolbar);
    EXPECT_EQ(select.topLeft(), QPointF(12, 8));
    EXPECT_EQ(select.height(), 40);
    EXPECT_GT(select.width(), 40) << "the box and its label";
    const QRectF count = rect_in(item("selection_text"), toolbar);
    EXPECT_EQ(count.x(), select.right() + 10);
    EXPECT_EQ(count.y(), 8);
    const QRectF action = rect_in(item("action_button"), toolbar);
    EXPECT_EQ(action.right(), 898 - 12);
    EXPECT_EQ(action.y(), 8);
    EXPECT_EQ(action.height(), 40);
}

TEST_F(CleanupPages, ScanCardRowAndBarGeometry) {
    open(1);
    mw.set_scan_running(true);
    mw.set_scan_progress_text(std::string(200, 'x'));
    scene->settle();
    QQuickItem* overlay = loaded("scan_overlay_slot");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(rect_in(item("overlay_row"), overlay), QRectF(12, 12, 876, 30));
    EXPECT_EQ(rect_in(item("scan_bar"), overlay), QRectF(12, 50, 876, 10));
    const QRectF stop = rect_in(item("stop_button"), overlay);
    EXPECT_EQ(stop.y(), 12) << "at the top of the row";
    EXPECT_EQ(stop.height(), 28);
    EXPECT_EQ(stop.right(), 888);
    const QRectF percent = rect_in(item("scan_percent_label"), overlay);
    EXPECT_EQ(percent.right(), stop.x() - 10);
    const QRectF status = rect_in(item("scan_status_label"), overlay);
    EXPECT_EQ(status.x(), 12);
    EXPECT_EQ(status.right(), percent.x() - 10)
        << "a long status is cut, the percentage and the button keep theirs";
    EXPECT_TRUE(item("scan_status_label")->property("truncated").toBool());
    EXPECT_EQ(item("stop_button")->property("text").toString(), QStringLiteral("停止扫描"));
    EXPECT_EQ(item("stop_button")->property("icon").toString(), QStringLiteral("close"));
    EXPECT_EQ(test::color_of(overlay), c::surface.in(false));
    EXPECT_EQ(test::border_color(overlay), c::border.in(false));
    EXPECT_EQ(overlay->property("radius").toReal(), 18);
    EXPECT_EQ(test::color_of(item("scan_percent_label")), c::warning.in(false));
    test::set_dark_theme(true);
    EXPECT_EQ(test::color_of(overlay), c::surface.in(true));
    EXPECT_EQ(test::color_of(item("scan_bar"), "fill_color"), c::warning.in(true));
}

TEST_F(CleanupPages, CleanCardRowAndBarByDesign) {
    // The junk page: an 18 px row with the percentage at its right end.
    open(1);
    mw.set_clean_running(true);
    mw.set_clean_task_text("正在统计待清理文件...");
    scene->settle();
    QQuickItem* section = loaded("clean_section_slot");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(rect_in(item("section_row"), section), QRectF(12, 12, 876, 18));
    EXPECT_EQ(rect_in(item("clean_bar"), section), QRectF(12, 38, 876, 10));
    EXPECT_EQ(rect_in(item("clean_percent_label"), section).right(), 888);
    EXPECT_EQ(test::color_of(item("clean_bar"), "fill_color"), c::success.in(false));
    EXPECT_EQ(test::color_of(item("clean_percent_label")), c::success.in(false));

    // The others: the status line alone at its own height, the bar 8 below it.
    open(3);
    mw.set_clean_task_text("");
    scene->settle();
    section = loaded("clean_section_slot");
    ASSERT_NE(section, nullptr);
    QQuickItem* status = item("clean_status_label");
    const double line = status->property("implicitHeight").toReal();
    EXPECT_GT(line, 10) << "an empty status keeps its line";
    EXPECT_EQ(rect_in(status, section), QRectF(12, 12, 876, line));
    EXPECT_EQ(rect_in(item("clean_bar"), section), QRectF(12, 12 + line + 8, 876, 10));
    EXPECT_FALSE(item("clean_percent_label")->isVisible());
    mw.set_clean_running(false);
}

TEST_F(CleanupPages, PercentagesRoundHalvesAwayAndOnlyTheBarsClamp) {
    struct Case {
        float progress;
        const char* text;
        double fill;  // of the 876 px bar
    };
    const Case cases[] = {{0, "0%", 0},   {0.125f, "13%", 0.125}, {0.42f, "42%", 0.42},
                          {1, "100%", 1}, {1.5f, "150%", 1},      {-0.125f, "-13%", 0}};
    open(1);
    mw.set_scan_running(true);
    mw.set_clean_running(true);
    scene->settle();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.progress);
        mw.set_scan_progress(k.progress);
        mw.set_clean_task_progress(k.progress);
        EXPECT_EQ(item("scan_percent_label")->property("text").toString(), QString::fromLatin1(k.text));
        EXPECT_EQ(item("clean_percent_label")->property("text").toString(), QString::fromLatin1(k.text));
        EXPECT_NEAR(item("scan_bar")->property("target_width").toReal(), k.fill * 876, 1e-3);
        EXPECT_NEAR(item("clean_bar")->property("target_width").toReal(), k.fill * 876, 1e-3);
    }
}

TEST_F(CleanupPages, LargeFileRowCellsAtRowWidth866) {
    open(4);
    fill(4, 2);
    QQuickItem* first = row(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rect_in(first, item("result_rows")), QRectF(0, 0, 866, 112));
    EXPECT_EQ(rect_in(row(1), item("result_rows")), QRectF(0, 112, 866, 112));
    auto in_row = [&](const char* name) {
        return rect_in(test::find_item(first, QString::fromLatin1(name)), first);
    };
    EXPECT_EQ(in_row("row_content"), QRectF(12, 0.5, 842, 111));
    EXPECT_EQ(in_row("check_cell"), QRectF(12, 0.5, 28, 111));
    EXPECT_EQ(in_row("icon_cell"), QRectF(52, 0.5, 42, 111));
    EXPECT_EQ(in_row("name_cell"), QRectF(106, 0.5, 550, 111));
    EXPECT_EQ(in_row("action_cell"), QRectF(668, 0.5, 186, 111));
    EXPECT_EQ(in_row("row_check"), QRectF(12, 36, 28, 40));
    EXPECT_EQ(in_row("file_icon"), QRectF(52, 35, 42, 42));
    EXPECT_EQ(in_row("row_divider"), QRectF(0, 111, 898, 1)) << "on across the list's gutter";
    const QRectF size = in_row("size_label"), open_button = in_row("open_button"),
                 remove = in_row("remove_button");
    EXPECT_EQ(open_button.size(), QSizeF(186, 32));
    EXPECT_EQ(remove.size(), QSizeF(186, 32));
    EXPECT_EQ(open_button.y(), size.bottom() + 8);
    EXPECT_EQ(remove.y(), open_button.bottom() + 8);
    EXPECT_DOUBLE_EQ(size.y() - 0.5, (111 - size.height() - 80) / 2) << "the column is centred";
    QQuickItem* tile = test::find_item(first, QStringLiteral("file_icon"));
    EXPECT_EQ(tile->property("icon").toString(), QStringLiteral("disk"));
    EXPECT_EQ(tile->property("radius").toReal(), 12);
    EXPECT_EQ(tile->property("tone").toInt(), 0);
    EXPECT_EQ(test::find_item(first, QStringLiteral("name_text"))->property("text").toString(),
              QStringLiteral("film0.mkv"));
    EXPECT_EQ(test::find_item(first, QStringLiteral("size_label"))->property("horizontalAlignment").toInt(),
              Qt::AlignRight);
    EXPECT_TRUE(
        test::find_item(test::find_item(first, QStringLiteral("remove_button")), QStringLiteral("label")));

    // The selected file is tinted and ticked, by the entry alone.
    EXPECT_EQ(test::color_of(first), QColor(Qt::transparent));
    auto rows = large_rows(2);
    rows[0].selected = true;
    mw.set_large_file_rows(rows);
    EXPECT_EQ(test::color_of(first), c::accent_faint.in(false));
    EXPECT_TRUE(test::find_item(first, QStringLiteral("row_check"))->property("checked").toBool());
    test::set_dark_theme(true);
    EXPECT_EQ(test::color_of(first), c::accent_faint.in(true));
}

TEST_F(CleanupPages, SelectAllShowsTheFlagAndFiresItsFixedArgument) {
    open(1);  // no rows: the flag stays false
    QQuickItem* box = item("select_all_box");
    ASSERT_NE(item("select_all_unchecked")->property("item").value<QObject*>(), nullptr);
    EXPECT_EQ(item("select_all_checked")->property("item").value<QObject*>(), nullptr);
    EXPECT_EQ(box->property("text").toString(), QStringLiteral("全选"));
    for (int i = 0; i < 2; ++i) {
        scene->click(box);
        EXPECT_EQ(take(), Fired{"select_all_junk(true)"});
        EXPECT_FALSE(box->property("checked").toBool()) << "the flag did not change";
    }

    mw.set_junk_all_selected(true);
    scene->settle();
    QQuickItem* checked = item("select_all_box");
    EXPECT_NE(item("select_all_checked")->property("item").value<QObject*>(), nullptr);
    EXPECT_TRUE(checked->property("checked").toBool());
    scene->click(checked);
    EXPECT_EQ(take(), Fired{"select_all_junk(false)"});
    EXPECT_TRUE(checked->property("checked").toBool());

    // A backend that follows: the other variant shows the new flag.
    mw.on_select_all_junk([this](bool on) {
        fired.push_back(on ? "on" : "off");
        mw.set_junk_all_selected(on);
    });
    for (bool expect : {false, true, false}) {
        scene->settle();
        scene->click(item("select_all_box"));
        scene->settle();
        EXPECT_EQ(take(), Fired{expect ? "on" : "off"});
        EXPECT_EQ(item("select_all_box")->property("checked").toBool(), expect);
        EXPECT_EQ(item("select_all_box")->property("checked").toBool(), mw.get_junk_all_selected());
    }
}

TEST_F(CleanupPages, TickingARowKeepsTheRowsAndTheScrollPosition) {
    for (const PageCase& p : kPages) {
        SCOPED_TRACE(p.page);
        open(p.tool);
        fill(p.tool, 30);
        // The backend answers a tick by pushing the list with that entry changed.
        auto answer = [this, tool = p.tool](int r, bool on) {
            fired.push_back("tick " + std::to_string(r));
            if (tool == 1 || tool == 3) {
                auto rows = clean_rows(30);
                rows[r].selected = on;
                tool == 1 ? mw.set_junk_rows(rows) : mw.set_cdrive_rows(rows);
            } else if (tool == 2) {
                auto rows = registry_rows(30);
                rows[r].selected = on;
                mw.set_registry_rows(rows);
            } else {
                auto rows = large_rows(30);
                rows[r].selected = on;
                mw.set_large_file_rows(rows);
            }
        };
        mw.on_toggle_junk_item(answer);
        mw.on_toggle_registry_item(answer);
        mw.on_toggle_cdrive_item(answer);
        mw.on_toggle_large_file(answer);

        QQuickItem* flick = flickable();
        ASSERT_NE(flick, nullptr);
        EXPECT_EQ(flick->property("contentHeight").toReal(), 30 * p.row_height);
        const double scrolled = 6 * p.row_height + 10;
        flick->setProperty("contentY", scrolled);
        scene->settle();
        QPointer<QQuickItem> ticked = row(7);
        QQuickItem* box = test::find_item(ticked, QString::fromLatin1(p.check));
        scene->click(box);
        scene->settle();
        EXPECT_EQ(take(), Fired{"tick 7"});
        EXPECT_EQ(flick->property("contentY").toReal(), scrolled);
        EXPECT_EQ(row(7), ticked.data()) << "the row is updated, not made anew";
        EXPECT_TRUE(box->property("checked").toBool());
        EXPECT_EQ(test::color_of(ticked), c::accent_faint.in(false));
    }
}

// A long list makes only the rows around the part in view (making every one
// stalled the window), yet scrolled to its end shows the last entry at its
// own place, as wide as the other rows, flush with the view's bottom.
TEST_F(CleanupPages, LongListsMakeOnlyTheRowsNearTheView) {
    constexpr int kRows = 2000;
    for (const PageCase& p : kPages) {
        SCOPED_TRACE(p.page);
        open(p.tool);
        fill(p.tool, kRows);
        QQuickItem* view = item("result_rows");
        ASSERT_NE(view, nullptr);
        QQuickItem* content = view->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(content, nullptr);
        auto made = [&] { return content->childItems().size(); };
        EXPECT_GT(made(), 0);
        EXPECT_LT(made(), 40);
        EXPECT_EQ(view->property("contentHeight").toReal(), kRows * p.row_height);

        view->setProperty("contentY", kRows * p.row_height - view->height());
        scene->settle();
        QQuickItem* last = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, last),
                                  Q_ARG(int, kRows - 1));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->property(p.tool == 4 ? "row_index" : "index").toInt(), kRows - 1);
        QQuickItem* list = item("result_list");
        EXPECT_EQ(rect_in(last, list),
                  QRectF(0, list->height() - p.row_height, list->width() - 32, p.row_height));
        EXPECT_LT(made(), 40);
    }
}

TEST_F(CleanupPages, LargeFileDeletionsAskForAConfirmation) {
    open(4);
    fill(4, 3);
    // What the confirmation finds when it opens.
    std::vector<std::string> at_open;
    mw.add_property_observer([&](PropertyId id) {
        if (id != PropertyId::delete_confirm_open || !mw.get_delete_confirm_open()) return;
        at_open.push_back(std::string(mw.get_delete_confirm_batch() ? "batch" : "one") + "|" +
                          std::to_string(mw.get_delete_confirm_row()) + "|" + mw.get_delete_confirm_title() +
                          "|" + mw.get_delete_confirm_detail() + "|" + mw.get_delete_confirm_summary());
    });

    mw.set_large_file_selected_count(3);
    scene->click(item("action_button"));
    mw.set_delete_confirm_open(false);
    scene->click(test::find_item(row(2), QStringLiteral("remove_button")));
    mw.set_delete_confirm_open(false);
    scene->click(test::find_item(row(0), QStringLiteral("open_button")));
    EXPECT_EQ(at_open, (std::vector<std::string>{
                           "batch|-1|已选中的大文件|将从扫描结果中删除当前选中的文件|共 3 项",
                           "one|2|film2.mkv|D:\\Videos\\film2.mkv|102.0 MB",
                       }));
    EXPECT_EQ(take(), Fired{"open_large_file_location(0)"}) << "no deletion before the confirmation";
}

}  // namespace
}  // namespace brenvo::ui
