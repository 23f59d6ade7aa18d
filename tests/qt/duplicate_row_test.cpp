// One row of the duplicate finder's results on its own: the kept copy and
// the duplicate copies, and what its actions report.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>
#include <memory>
#include <string>
#include <vector>

#include "duplicate_pages.h"
#include "qml_support.h"
#include "widget_support.h"

namespace brenvo::ui {
namespace {

namespace colour = test::colour;
using test::rect_in;
using test::shown;
using test::text_of;

// One row on its own, 860 wide.
class DuplicateRow : public test::WidgetTest {
protected:
    std::unique_ptr<test::SceneWindow> row_scene(const char* entry, int row_index = 3) {
        return scene(QByteArray("DuplicateGroupRow { objectName: 'row'; width: 860; row_index: ") +
                         QByteArray::number(row_index) + "; entry: (" + entry + ") }",
                     900, 200);
    }
};

TEST_F(DuplicateRow, KeptCopyAndDuplicateCopyVariants) {
    struct Case {
        const char* entry;
        bool keep, selected;
    };
    const Case cases[] = {
        {"{ icon: 'copy', group: '重复组 2', name: 'a.txt', path: '/d/a.txt', size_text: '1.00 KB', tone: 1, "
         "keep: true, selected: false }",
         true, false},
        {"{ icon: 'copy', group: '重复组 2', name: 'b.txt', path: '/d/b.txt', size_text: '1.00 KB', tone: 3, "
         "keep: false, selected: false }",
         false, false},
        {"{ icon: 'copy', group: '重复组 2', name: 'b.txt', path: '/d/b.txt', size_text: '1.00 KB', tone: 3, "
         "keep: false, selected: true }",
         false, true},
        // The backend's selection never holds a kept copy; if it did, the
        // background would say so and no box would appear.
        {"{ icon: 'copy', group: '重复组 2', name: 'a.txt', path: '/d/a.txt', size_text: '1.00 KB', tone: 1, "
         "keep: true, selected: true }",
         true, true},
    };
    for (const Case& c : cases) {
        auto s = row_scene(c.entry);
        const std::string what = std::string(c.keep ? "kept" : "copy") + (c.selected ? ", selected" : "");
        QQuickItem* row = s->item("row");
        EXPECT_EQ(row->height(), 126) << what;
        EXPECT_EQ(test::color_of(row), (c.selected ? colour::accent_faint : colour::transparent).in(false))
            << what;
        EXPECT_EQ(shown(s->item("keep_mark")), c.keep) << what;
        EXPECT_EQ(shown(s->item("row_check")), !c.keep) << what;
        EXPECT_EQ(shown(s->item("keep_badge")), c.keep) << what;
        EXPECT_EQ(shown(s->item("remove_button")), !c.keep) << what;
        EXPECT_TRUE(shown(s->item("open_button"))) << what;
        EXPECT_EQ(text_of(s->item("copy_tag")), QString::fromUtf8(c.keep ? "保留" : "重复副本")) << what;
        EXPECT_EQ(s->item("copy_tag")->property("tone").toInt(), c.keep ? 1 : 3) << what;
        EXPECT_EQ(s->item("file_icon")->property("tone").toInt(), c.keep ? 1 : 3) << what;
        EXPECT_EQ(s->item("group_tag")->property("tone").toInt(), 4) << what;
        EXPECT_EQ(text_of(s->item("group_tag")), QString::fromUtf8("重复组 2")) << what;
        EXPECT_EQ(text_of(s->item("keep_badge")), QString::fromUtf8("保留 1 份")) << what;
        if (!c.keep) {
            EXPECT_EQ(s->item("row_check")->property("checked").toBool(), c.selected) << what;
        }

        // Cells at 12, 52, 106 and R - 198; each stack centred in 125.
        EXPECT_EQ(rect_in(s->item("check_cell"), row), QRectF(12, 0.5, 28, 125)) << what;
        EXPECT_EQ(rect_in(s->item("icon_cell"), row), QRectF(52, 0.5, 42, 125)) << what;
        EXPECT_EQ(rect_in(s->item("name_cell"), row), QRectF(106, 0.5, 544, 125)) << what;
        EXPECT_EQ(rect_in(s->item("action_cell"), row), QRectF(662, 0.5, 186, 125)) << what;
        EXPECT_EQ(rect_in(s->item(c.keep ? "keep_mark" : "row_check"), s->item("check_cell")).y(),
                  c.keep ? 51.5 : 42.5)
            << what;
        EXPECT_EQ(rect_in(s->item("file_icon"), s->item("icon_cell")), QRectF(0, 41.5, 42, 42)) << what;
        const QRectF size = rect_in(s->item("size_label"), s->item("action_cell"));
        const QRectF last =
            rect_in(s->item(c.keep ? "open_button" : "remove_button"), s->item("action_cell"));
        EXPECT_NEAR(size.y() + (last.bottom() - size.y()) / 2, 62.5, 0.5) << what;
        // "打开位置" 40 high, "删除" 32, 8 apart under the size and the badge.
        EXPECT_EQ(last.bottom() - size.bottom(), 88) << what;
        EXPECT_EQ(rect_in(s->item("open_button"), s->item("action_cell")).size(), QSizeF(186, 40)) << what;
        if (!c.keep) {
            EXPECT_EQ(rect_in(s->item("remove_button"), s->item("action_cell")).size(), QSizeF(186, 32))
                << what;
        }
        EXPECT_EQ(rect_in(s->item("row_divider"), row), QRectF(0, 125, 860, 1)) << what;

        // The two tags share the tag row: each its text + 20 plus half of
        // what is left.
        QQuickItem* group = s->item("group_tag");
        QQuickItem* copy = s->item("copy_tag");
        const double spare = (544 - 8 - group->implicitWidth() - copy->implicitWidth()) / 2;
        EXPECT_EQ(group->width(), group->implicitWidth() + spare) << what;
        EXPECT_EQ(copy->x(), group->width() + 8) << what;
        EXPECT_EQ(copy->x() + copy->width(), 544) << what;
    }
}

TEST_F(DuplicateRow, ActionsReportTheRowIndexOnce) {
    auto s = row_scene(
        "{ icon: 'copy', group: '重复组 1', name: 'b.txt', path: '/d/b.txt', size_text: '1 B', tone: 3, "
        "keep: false, selected: false }",
        7);
    QObject* row = s->item("row");
    QSignalSpy toggled(row, SIGNAL(toggled(int, bool)));
    QSignalSpy opened(row, SIGNAL(open_location(int)));
    QSignalSpy deleted(row, SIGNAL(delete_requested(int)));
    s->click(s->item("row_check"));
    s->click(s->item("row_check"));
    s->click(s->item("open_button"));
    s->click(s->item("remove_button"));
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_EQ(toggled.at(0), (QVariantList{7, true}));
    EXPECT_EQ(toggled.at(1), (QVariantList{7, true})) << "the mark went back to the entry between the clicks";
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toInt(), 7);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toInt(), 7);
    EXPECT_FALSE(s->item("row_check")->property("checked").toBool());
}

}  // namespace
}  // namespace brenvo::ui
