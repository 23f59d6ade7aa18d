// Cards, result rows and panels, the copyable field, and outside text shown
// as the characters it is.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QSignalSpy>
#include <string>

#include "widget_support.h"

namespace brenvo::test {
namespace {

namespace c = colour;

class Results : public WidgetTest {
protected:
    static QObject* loaded(QQuickItem* loader) {
        return loader ? loader->property("item").value<QObject*>() : nullptr;
    }
};

TEST_F(Results, ScanCardWithAndWithoutTheSecondaryAction) {
    auto s = scene(R"(
        ScanCard { objectName: "card"; x: 10; y: 10; width: 420
            icon: "broom"; title: "垃圾扫描"; description: "扫描临时文件。"
            status: "未扫描"; tone: 2; secondary_text: "立即清理" }
    )",
                   460, 180);
    ASSERT_TRUE(s->ok());
    QQuickItem* card = s->item("card");
    QSignalSpy actions(card, SIGNAL(action_clicked()));
    QSignalSpy secondaries(card, SIGNAL(secondary_clicked()));
    const QFontMetricsF m13(test_font(13)), m12(test_font(12));

    EXPECT_EQ(card->height(), 140);
    QQuickItem* action = s->item("action_button");
    ASSERT_TRUE(action);
    const double action_width = m13.horizontalAdvance(QStringLiteral("开始扫描")) + 48;
    EXPECT_EQ(action->property("icon").toString(), QStringLiteral("spark"));
    EXPECT_DOUBLE_EQ(action->width(), action_width);
    // the buttons stand at the card's foot, 18 px above its bottom edge,
    // however many lines the description takes
    EXPECT_EQ(rect_in(action, card), QRectF(18, 140 - 18 - 40, action_width, 40));
    EXPECT_EQ(rect_in(s->item("tile"), card), QRectF(18, 18, 46, 46));
    QQuickItem* tag = s->item("tag");
    const double tag_width = m12.horizontalAdvance(QStringLiteral("未扫描")) + 20;
    EXPECT_EQ(rect_in(tag, card), QRectF(420 - 18 - tag_width, 18, tag_width, 32));
    EXPECT_EQ(rect_in(s->item("title"), card).x(), 18 + 46 + 12);
    EXPECT_EQ(s->item("text_column")->width(), 420 - 36 - 46 - 12 - 12 - tag_width);

    QQuickItem* secondary_loader = s->item("secondary_loader");
    EXPECT_EQ(loaded(secondary_loader), nullptr);
    EXPECT_FALSE(secondary_loader->isVisible());
    s->click(action);
    EXPECT_EQ(actions.count(), 1);

    card->setProperty("show_secondary", true);
    s->settle();
    QQuickItem* secondary = s->item("secondary_button");
    ASSERT_TRUE(secondary);
    EXPECT_EQ(rect_in(action, card).x(), 18) << "the action button does not move";
    EXPECT_DOUBLE_EQ(rect_in(secondary, card).x(), 18 + action_width + 10);
    EXPECT_EQ(secondary->property("icon").toString(), QStringLiteral("broom"));
    s->click(secondary);
    s->click(action);
    EXPECT_EQ(secondaries.count(), 1);
    EXPECT_EQ(actions.count(), 2);

    card->setProperty("show_secondary", false);
    s->settle();
    EXPECT_EQ(s->item("secondary_button"), nullptr);
    EXPECT_EQ(s->item("card")->property("tone").toInt(), 2);
    EXPECT_EQ(color_of(tag), c::warning_soft.in(false));
    EXPECT_EQ(color_of(s->item("tile")), c::warning_soft.in(false));
}

struct RowCase {
    const char* type;
    QByteArray item;
    double height, text_width, last_x;
};

TEST_F(Results, ResultRowsIndexToggleAndGeometry) {
    const RowCase cases[] = {
        {"ResultRow",
         R"({ icon: "broom", name: "浏览器缓存", path: "C:\\Users\\a\\Cache", size_text: "12.5 MB",
              count_text: "31 个文件", tone: 1, selected: false })",
         78, 302, 420},
        {"ResultRowWide",
         R"({ icon: "shield", name: "无效卸载项", location: "HKCU\\Software\\X", reason: "卸载程序不存在",
              tone: 3, selected: false })",
         88, 210, 328},
    };
    for (const RowCase& rc : cases) {
        SCOPED_TRACE(rc.type);
        auto s = scene(
            QByteArray(rc.type) + " { objectName: \"row\"; width: 600; index: 5; item: (" + rc.item + ") }",
            620, 120);
        ASSERT_TRUE(s->ok());
        QQuickItem* row = s->item("row");
        QSignalSpy toggles(row, SIGNAL(toggled(int, bool)));
        EXPECT_EQ(row->height(), rc.height);
        EXPECT_EQ(rect_in(s->item("text_column"), row), QRectF(106, 0.5, rc.text_width, rc.height - 1));
        EXPECT_EQ(rect_in(s->item("last_column"), row).x(), rc.last_x);
        EXPECT_EQ(rect_in(s->item("check"), row), QRectF(12, 0.5 + (rc.height - 1 - 40) / 2, 28, 40));
        EXPECT_EQ(rect_in(s->item("tile"), row), QRectF(52, 0.5 + (rc.height - 1 - 42) / 2, 42, 42));
        EXPECT_EQ(rect_in(s->item("divider"), row), QRectF(0, rc.height - 1, 600, 1));
        EXPECT_EQ(s->item("tile")->property("radius").toReal(), 12);
        EXPECT_EQ(s->item("tile")->childItems().at(0)->width(), 20);
        EXPECT_EQ(color_of(row), QColor(Qt::transparent));

        // A click on the box reports the position and the new state, once;
        // the row shows the entry, which the backend has not changed.
        QQuickItem* box = s->item("check");
        s->click(box);
        ASSERT_EQ(toggles.count(), 1);
        EXPECT_EQ(toggles.at(0).at(0).toInt(), 5);
        EXPECT_EQ(toggles.at(0).at(1).toBool(), true);
        EXPECT_EQ(color_of(row), QColor(Qt::transparent));
        EXPECT_FALSE(box->property("checked").toBool()) << "the box shows the entry, not the click";
        // Clicks elsewhere in the row do nothing.
        s->click(row, QPointF(300, 20));
        s->click(row, QPointF(590, rc.height / 2));
        EXPECT_EQ(toggles.count(), 1);

        // The backend's push selects the entry.
        QVariantMap entry = row->property("item").toMap();
        entry["selected"] = true;
        row->setProperty("item", entry);
        EXPECT_TRUE(box->property("checked").toBool());
        EXPECT_EQ(color_of(row), c::accent_faint.in(false));
        s->click(box);
        ASSERT_EQ(toggles.count(), 2);
        EXPECT_EQ(toggles.at(1).at(1).toBool(), false);
        EXPECT_TRUE(box->property("checked").toBool());

        set_dark_theme(true);
        EXPECT_EQ(color_of(row), c::accent_faint.in(true));
        EXPECT_EQ(color_of(s->item("divider")), c::border.in(true));
        EXPECT_EQ(color_of(s->item("first_line")), c::text.in(true));
        EXPECT_EQ(color_of(s->item("second_line")), c::text_faint.in(true));
        set_dark_theme(false);
    }
}

TEST_F(Results, ResultRowTextsElideOrWrapByColumn) {
    auto s = scene(R"(
        Column {
            ResultRow { objectName: "row"; width: 600; index: 0
                item: ({ name: "很长的名字".repeat(20), path: "C:\\".repeat(80), size_text: "1".repeat(40),
                         count_text: "3 个文件", tone: 7, selected: false }) }
            ResultRowWide { objectName: "wide"; width: 600; index: 1
                item: ({ name: "n", location: "l", reason: "原因 ".repeat(40), tone: 2, selected: false }) }
        }
    )",
                   620, 200);
    ASSERT_TRUE(s->ok());
    QQuickItem* row = s->item("row");
    QQuickItem* first = s->item("first_line");
    EXPECT_EQ(first->property("elide").toInt(), int(Qt::ElideRight));
    EXPECT_TRUE(first->property("truncated").toBool());
    EXPECT_EQ(first->width(), 302);
    QQuickItem* size = s->item("size_text");
    EXPECT_FALSE(size->property("truncated").toBool()) << "sizes are never elided";
    EXPECT_EQ(size->width(), 168);
    EXPECT_EQ(color_of(s->item("tile")), c::track.in(false)) << "tone 7 is neutral";
    EXPECT_EQ(rect_in(s->item("row"), row).height(), 78);

    QQuickItem* wide = s->item("wide");
    QQuickItem* reason = s->item("reason");
    EXPECT_EQ(reason->width(), 260);
    EXPECT_GT(reason->property("lineCount").toInt(), 1);
    EXPECT_EQ(color_of(reason), c::text_secondary.in(false));
    EXPECT_EQ(wide->y(), 78) << "stacked rows sit at the row's own height";
}

TEST_F(Results, CopyableFieldEnabledAndCopy) {
    auto s =
        scene(R"(CopyableField { objectName: "field"; width: 400; label: "内网 IP"; value: "192.168.1.8" })");
    ASSERT_TRUE(s->ok());
    QQuickItem* field = s->item("field");
    QSignalSpy copies(field, SIGNAL(copy()));
    EXPECT_EQ(field->height(), 38);
    QQuickItem* value = s->item("value");
    EXPECT_EQ(value->x(), 78);
    EXPECT_EQ(value->width(), 282);
    QQuickItem* button = s->item("copy_button");
    ASSERT_TRUE(button);
    EXPECT_EQ(rect_in(button, field), QRectF(368, 3, 32, 32));
    EXPECT_EQ(button->property("icon").toString(), QStringLiteral("copy"));
    s->click(button);
    EXPECT_EQ(copies.count(), 1);

    field->setProperty("copy_enabled", false);
    s->click(button);
    EXPECT_EQ(copies.count(), 1) << "a disabled copy button fires nothing";
    EXPECT_EQ(color_of(button), c::surface_alt.in(false));

    field->setProperty("copyable", false);
    EXPECT_EQ(s->item("copy_button"), nullptr);
    EXPECT_EQ(value->width(), 322);
    EXPECT_EQ(color_of(s->item("caption")), c::text_faint.in(false));
    EXPECT_EQ(color_of(value), c::text.in(false));
}

// Names, paths, keys and statuses come from outside the program: markup in
// them shows as written, in every widget that shows such a text.
TEST_F(Results, MarkupInOutsideTextShowsLiterally) {
    const QString markup = QStringLiteral("<b>粗体</b><img src=\"file:///etc/passwd\">&amp;");
    const QByteArray quoted = "\"<b>粗体</b><img src=\\\"file:///etc/passwd\\\">&amp;\"";
    struct Case {
        QByteArray qml;
        const char* text_item;
        int pixel_size;
    } cases[] = {
        {"AppButton { text: " + quoted + " }", "label", 13},
        {"TagLabel { text: " + quoted + " }", "label", 12},
        {"MenuEntry { width: 600; text: " + quoted + " }", "label", 13},
        {"ToolCard { width: 600; title: " + quoted + " }", "title", 16},
        {"ScanCard { width: 800; status: " + quoted + " }", "label", 12},
        {"ResultRow { width: 900; index: 0; item: ({ name: " + quoted + " }) }", "first_line", 14},
        {"ResultRowWide { width: 900; index: 0; item: ({ location: " + quoted + " }) }", "second_line", 12},
        {"CopyableField { width: 900; value: " + quoted + " }", "value", 13},
        {"StatTile { width: 900; value: " + quoted + " }", "figure", 13},
        {"StatusMetricCard { width: 900; caption: " + quoted + " }", "caption", 11},
        {"TaskStatePanel { width: 900; height: 140; title: " + quoted + " }", "title", 16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.qml.toStdString());
        auto s = scene(k.qml, 920, 200);
        ASSERT_TRUE(s->ok());
        QQuickItem* text = s->item(QString::fromLatin1(k.text_item));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->property("text").toString(), markup);
        EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText));
        // Laid out as the characters, not as bold text with an image.
        QFont font = test_font(k.pixel_size, text->property("font").value<QFont>().weight());
        EXPECT_NEAR(text->property("implicitWidth").toDouble(), QFontMetricsF(font).horizontalAdvance(markup),
                    0.01);
    }
}

}  // namespace
}  // namespace brenvo::test
