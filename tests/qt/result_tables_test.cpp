// Every result table of the window, in the whole window offscreen, light and
// dark, at the smallest window and a large one, scrolled to the top and to
// the end: each column heading stands over its column in the rows, a row's
// band and divider run across the card to its edge, under the strip the
// scroll bar may take, and the stock check boxes and line edits can be found
// on the dark card. Pictures of each table are left in $BRENVO_SHOTS_DIR
// when it is set.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/clean_records.h"
#include "page_window.h"
#include "qml_support.h"
#include "widget_support.h"
#include "window/main_window.h"

namespace brenvo::ui {
namespace {
// The other test files of the program share these files' unnamed namespace
// when they are compiled together.
namespace result_tables {

namespace c = test::colour;

std::vector<rows::CleanResultItem> junk(int n, int selected) {
    std::vector<rows::CleanResultItem> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"broom", "临时文件 " + std::to_string(i),
                       "C:\\Users\\user\\AppData\\Local\\Temp\\" + std::to_string(i),
                       std::to_string(i + 3) + " 个文件", std::to_string(i + 1) + ".5 MB", i % 3,
                       i == selected});
    return out;
}
std::vector<rows::RegistryEntry> registry(int n, int selected) {
    std::vector<rows::RegistryEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back(
            {"shield", "无效卸载项 " + std::to_string(i),
             "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App" + std::to_string(i),
             "安装目录已不存在：C:\\Program Files\\App" + std::to_string(i), 2, i == selected});
    return out;
}
std::vector<rows::LargeFileEntry> large_files(int n, int selected) {
    std::vector<rows::LargeFileEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"录像 " + std::to_string(i) + ".mkv", "D:\\Videos\\录像 " + std::to_string(i) + ".mkv",
                       std::to_string(120 + i) + ".0 MB", i == selected});
    return out;
}
std::vector<rows::DuplicateEntry> duplicates(int n, int selected) {
    std::vector<rows::DuplicateEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back(
            {"copy", "第 " + std::to_string(i / 2 + 1) + " 组", "照片 " + std::to_string(i) + ".jpg",
             "D:\\Pictures\\照片 " + std::to_string(i) + ".jpg", "4.2 MB", i % 3, i % 2 == 0, i == selected});
    return out;
}
std::vector<rows::StartupEntry> startups(int n) {
    std::vector<rows::StartupEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"startup", "启动项 " + std::to_string(i), "当前用户注册表 · Run",
                       "C:\\Tools\\tool" + std::to_string(i) + ".exe --tray", "已启用", i % 3, true, true});
    return out;
}
std::vector<rows::DiagnosisEntry> diagnosis(int abnormal) {
    const char* names[] = {"网络适配器", "IP 地址配置", "默认网关", "DNS 解析", "外网连通性", "系统代理"};
    std::vector<rows::DiagnosisEntry> out;
    for (int i = 0; i < 6; ++i) {
        rows::DiagnosisEntry e;
        e.id = "item" + std::to_string(i);
        e.name = names[i];
        e.description = "检查这一项是否正常";
        e.repair_label = "重置网络栈";
        e.detail = i == abnormal ? "无法连接到默认网关" : "一切正常";
        e.state = i == abnormal ? 3 : 2;
        e.level = i % 4;
        e.can_repair = i == abnormal;
        e.icon = "globe";
        e.status_text = i == abnormal ? "异常" : "正常";
        out.push_back(e);
    }
    return out;
}
std::vector<rows::DnsResolverRow> resolvers(int n, int fastest) {
    std::vector<rows::DnsResolverRow> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"公共 DNS " + std::to_string(i), "127.0.0." + std::to_string(i + 1), "127.0.1.1",
                       "正常", "成功 3/3，平均 " + std::to_string(20 + i) + " ms", "server",
                       std::to_string(20 + i) + " ms", 2, i % 5, true, i == fastest});
    return out;
}

// One table: how to show it with enough rows to scroll, its headings and the
// row cells under them, left to right, the scroll view, a row, and the row
// whose band is coloured.
struct Table {
    const char* name;
    std::function<void(MainWindow&)> show;
    std::vector<const char*> headings;
    std::vector<const char*> cells;
    const char* list;
    std::function<QString(int)> row_name;  // empty: the tool pages' repeater
    int banded_row;                        // -1: the rows have no band
    test::Pair band;
    const char* row_check;              // the rows' check box, if they have one
    std::vector<const char*> controls;  // the page's other stock check boxes and line edits
};

struct Size {
    int width, height;
};
const Size kSizes[] = {{900, 660}, {1600, 1000}};

class ResultTables : public test::PageWindowTest {
protected:
    // Shows every table in each of `themes` at each size and hands it to
    // `look`; the light theme again afterwards.
    void each_view(std::initializer_list<bool> themes,
                   const std::function<void(const Table&, bool, const Size&)>& look);
    QQuickItem* row(const Table& t, int i) const {
        if (t.row_name) return item(t.row_name(i));
        return test::list_row(item("result_rows"), i);
    }
    static QRectF box(const QQuickItem* it) {
        return it ? QRectF(it->mapToScene(QPointF(0, 0)), QSizeF(it->width(), it->height())) : QRectF();
    }
    QQuickItem* flickable(const Table& t) const {
        QQuickItem* list = item(t.list);
        return list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    }
    // Scrolls the page so that `it` lies inside the window.
    void bring_into_view(QQuickItem* it) {
        QQuickItem* scroll = item("page_scroll");
        QQuickItem* flick = scroll ? scroll->property("contentItem").value<QQuickItem*>() : nullptr;
        if (!flick) return;
        const qreal below = box(it).bottom() + 12 - window->height();
        if (below > 0) flick->setProperty("contentY", flick->property("contentY").toReal() + below);
        settle();
    }
    void keep_picture(const std::string& name) const {
        const QByteArray dir = qgetenv("BRENVO_SHOTS_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(QString::fromLocal8Bit(dir));
        window->grabWindow().save(QString::fromLocal8Bit(dir) + "/" + QString::fromStdString(name) + ".png");
    }
};

std::vector<Table> tables() {
    using Fill = std::function<void(MainWindow&)>;
    auto named = [](const char* prefix) {
        return [prefix](int i) { return QString::fromLatin1(prefix) + QString::number(i); };
    };
    // A cleanup tool's page: tool `index` of the clean page, its rows ticked
    // in row 1 and tinted; the toolbar's select-all box.
    auto tool_page = [](const char* name, int index, Fill fill, std::vector<const char*> heads,
                        std::vector<const char*> cells, const char* list,
                        std::function<QString(int)> row_name, const char* check,
                        std::vector<const char*> controls) {
        Fill show = [index, fill](MainWindow& mw) {
            fill(mw);
            mw.set_current_page(2);
            mw.set_cleanup_tool_index(index);
        };
        return Table{name, show, heads, cells, list, row_name, 1, c::accent_faint, check, controls};
    };
    auto network_view = [](int view, Fill fill) {
        return [view, fill](MainWindow& mw) {
            fill(mw);
            mw.set_current_page(5);
            mw.set_network_view_index(view);
        };
    };
    const std::vector<const char*> tool_heads = {"header_select_text", "header_type_text", "header_item_text",
                                                 "header_size_text"};
    const std::vector<const char*> result_cells = {"check_column", "icon_column", "text_column",
                                                   "last_column"};
    const std::vector<const char*> file_cells = {"check_cell", "icon_cell", "name_cell", "action_cell"};
    const std::vector<const char*> select_all = {"select_all_box"};
    return {
        tool_page(
            "junk", 1, [](MainWindow& mw) { mw.set_junk_rows(junk(12, 1)); }, tool_heads, result_cells,
            "result_list", nullptr, "check", select_all),
        tool_page(
            "registry", 2, [](MainWindow& mw) { mw.set_registry_rows(registry(12, 1)); }, tool_heads,
            result_cells, "result_list", nullptr, "check", select_all),
        tool_page(
            "cdrive", 3, [](MainWindow& mw) { mw.set_cdrive_rows(junk(12, 1)); }, tool_heads, result_cells,
            "result_list", nullptr, "check", select_all),
        tool_page(
            "large_files", 4, [](MainWindow& mw) { mw.set_large_file_rows(large_files(10, 1)); }, tool_heads,
            file_cells, "result_list", nullptr, "row_check", select_all),
        tool_page("duplicates", 5,
                  [](MainWindow& mw) {
                      mw.set_duplicate_scope_shown(false);
                      mw.set_duplicate_entries(duplicates(10, 1));
                  },
                  {"header_select_text", "header_type_text", "header_group_text", "header_size_text"},
                  file_cells, "group_list", named("duplicate_group_row_"), "row_check", {}),
        {"startup",
         [](MainWindow& mw) {
             mw.set_startup_rows(startups(10));
             mw.set_current_page(2);
             mw.set_cleanup_tool_index(6);
         },
         {"startup_head_0", "startup_head_1", "startup_head_2"},
         {"startup_tile_cell", "startup_text_column", "startup_action_column"},
         "startup_item_list",
         named("startup_row_"),
         -1,
         c::transparent,
         nullptr,
         {}},
        {"diagnosis",
         network_view(2, [](MainWindow& mw) { mw.set_diagnosis_rows(diagnosis(1)); }),
         {"diagnosis_head_0", "diagnosis_head_1", "diagnosis_head_2", "diagnosis_head_3", "diagnosis_head_4"},
         {"status_cell", "icon_cell", "text_cell", "result_cell", "action_cell"},
         "diagnosis_list",
         named("diagnosis_row_"),
         1,
         c::danger_soft,
         nullptr,
         {}},
        {"dns",
         network_view(3, [](MainWindow& mw) { mw.set_dns_rows(resolvers(10, 1)); }),
         {"dns_head_0", "dns_head_1", "dns_head_2", "dns_head_3"},
         {"icon_cell", "info_cell", "result_cell", "action_cell"},
         "dns_list",
         named("dns_row_"),
         1,
         c::success_soft,
         nullptr,
         {"primary_field", "secondary_field"}},
    };
}

void ResultTables::each_view(std::initializer_list<bool> themes,
                             const std::function<void(const Table&, bool, const Size&)>& look) {
    for (const Table& t : tables()) {
        SCOPED_TRACE(t.name);
        t.show(mw);
        for (bool dark : themes) {
            test::set_dark_theme(dark);
            for (const Size& s : kSizes) {
                SCOPED_TRACE(testing::Message()
                             << (dark ? "dark " : "light ") << s.width << " x " << s.height);
                show_page(mw.get_current_page(), s.width, s.height);
                look(t, dark, s);
            }
        }
    }
    test::set_dark_theme(false);
}

TEST_F(ResultTables, HeadingsStandOverTheirColumns) {
    each_view({false}, [&](const Table& t, bool, const Size&) {
        QQuickItem* first = row(t, 0);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(t.headings.size(), t.cells.size());
        for (std::size_t i = 0; i < t.cells.size(); ++i) {
            const QRectF head = box(item(t.headings[i]));
            const QRectF cell = box(test::find_item(first, QString::fromLatin1(t.cells[i])));
            ASSERT_FALSE(head.isNull()) << t.headings[i];
            ASSERT_FALSE(cell.isNull()) << t.cells[i];
            EXPECT_NEAR(head.left(), cell.left(), 0.5) << t.headings[i] << " over " << t.cells[i];
            EXPECT_NEAR(head.right(), cell.right(), 0.5) << t.headings[i] << " over " << t.cells[i];
        }
    });
}

// Probed in the picture: 16 px left of the list's right edge lies in the
// strip the rows leave to the scroll bar, left of the bar itself.
TEST_F(ResultTables, RowBandsAndDividersReachTheCardsEdge) {
    each_view({false, true}, [&](const Table& t, bool dark, const Size&) {
        const QRectF list = box(item(t.list));
        ASSERT_FALSE(list.isNull());
        const QImage shot = window->grabWindow();
        const qreal dpr = shot.devicePixelRatio();
        auto pixel = [&](qreal x, qreal y) { return QColor(shot.pixel(QPoint(int(x * dpr), int(y * dpr)))); };
        const qreal x = list.right() - 16;
        QQuickItem* first = row(t, 0);
        ASSERT_NE(first, nullptr);
        const QRectF first_box = box(first);
        EXPECT_EQ(pixel(x, first_box.bottom() - 0.5), c::border.in(dark)) << "the divider";
        EXPECT_EQ(pixel(first_box.right() - 2, first_box.bottom() - 0.5), c::border.in(dark))
            << "the divider inside the row";
        if (t.banded_row < 0) return;
        const QRectF band = box(row(t, t.banded_row));
        EXPECT_EQ(pixel(x, band.center().y()), t.band.in(dark)) << "the band";
        EXPECT_EQ(pixel(band.right() - 2, band.center().y()), t.band.in(dark)) << "the band inside the row";
    });
}

// With rows out of view the table's scroll bar stands, the wheel at rest, in
// the strip the rows leave it; with every row in view there is none.
TEST_F(ResultTables, TheScrollBarShowsWhileRowsAreOutOfView) {
    std::map<std::string, bool> scrolled;
    each_view({false}, [&](const Table& t, bool, const Size&) {
        QQuickItem* list = item(t.list);
        QQuickItem* flick = flickable(t);
        ASSERT_NE(flick, nullptr);
        QQuickItem* bar = test::vertical_scroll_bar(list);
        ASSERT_NE(bar, nullptr);
        const bool taller = flick->property("contentHeight").toReal() > flick->height() + 0.5;
        scrolled[t.name] = scrolled[t.name] || taller;
        EXPECT_EQ(test::scroll_bar_drawn(bar), taller);
        if (taller) {
            EXPECT_GE(box(bar).left(), box(row(t, 0)).right() - 0.5) << "the bar covers no row";
            EXPECT_LE(box(bar).right(), box(list).right() + 0.5);
        }
    });
    for (const Table& t : tables()) EXPECT_TRUE(scrolled[t.name]) << t.name << " never had rows out of view";
}

// The stock check boxes of the rows and the toolbars, and the line edits,
// can be found on the dark card: the edge of a box (or a field's left edge)
// stands out from what lies around it by at least 3:1.
TEST_F(ResultTables, StockControlsStandOutOnTheDarkCard) {
    each_view({true}, [&](const Table& t, bool, const Size&) {
        std::vector<QQuickItem*> controls;
        if (t.row_check) controls.push_back(test::find_item(row(t, 0), QString::fromLatin1(t.row_check)));
        for (const char* name : t.controls) controls.push_back(item(name));
        for (QQuickItem* control : controls) {
            ASSERT_NE(control, nullptr);
            bring_into_view(control);
            const QImage shot = window->grabWindow();
            const qreal dpr = shot.devicePixelRatio();
            QQuickItem* box = control->property("indicator").value<QQuickItem*>();
            QRectF edge =
                box ? box->mapRectToScene(QRectF(0, 0, box->width(), box->height()))
                    : control->mapRectToScene(QRectF(0, control->height() / 4, 2, control->height() / 2));
            // What lies around it: two pixels left of the edge.
            const QColor around =
                shot.pixelColor(QPointF((edge.left() - 2) * dpr, edge.center().y() * dpr).toPoint());
            EXPECT_GE(test::strongest_contrast(shot, edge, around), 3.0)
                << control->objectName().toStdString() << " on " << around.name().toStdString();
        }
    });
}

TEST_F(ResultTables, DrawnLightAndDarkScrolledToBothEnds) {
    each_view({false, true}, [&](const Table& t, bool dark, const Size& s) {
        const std::string base = std::string("table-") + t.name + "-" + (dark ? "dark" : "light") + "-" +
                                 std::to_string(s.width) + "x" + std::to_string(s.height);
        keep_picture(base);
        QQuickItem* flick = flickable(t);
        ASSERT_NE(flick, nullptr);
        const qreal end = flick->property("contentHeight").toReal() - flick->height();
        flick->setProperty("contentY", std::max<qreal>(0, end));
        settle();
        // The last row scrolled into view keeps its headings' columns (where
        // the rows are made around the view, the last is the one in view).
        QQuickItem* view = t.row_name ? nullptr : item("result_rows");
        QQuickItem* last = row(t, view ? view->property("count").toInt() - 1 : 0);
        ASSERT_NE(last, nullptr);
        EXPECT_NEAR(box(item(t.headings.back())).right(),
                    box(test::find_item(last, QString::fromLatin1(t.cells.back()))).right(), 0.5);
        keep_picture(base + "-end");
        flick->setProperty("contentY", 0);
    });
}

}  // namespace result_tables
}  // namespace
}  // namespace brenvo::ui
