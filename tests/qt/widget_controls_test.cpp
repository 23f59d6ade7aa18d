// The clickable controls and the tone-tinted holders: every look by pointer
// state and theme, clicks and cursors, and the sizes that follow the text.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <string>

#include "qml_support.h"
#include "widget_support.h"
#include "widgets/line_fill.h"

namespace brenvo::test {
namespace {

namespace c = colour;

enum class Pointer { idle, hovered, pressed };
const char* pointer_name(Pointer p) {
    return p == Pointer::idle ? "idle" : p == Pointer::hovered ? "hovered" : "pressed";
}

// Puts the pointer in the given state over `target`; a press is released
// off the widget afterwards, so it never completes a click.
class PointerState {
public:
    PointerState(const SceneWindow& s, QQuickItem* target, Pointer p)
        : s_(s), pressed_(p == Pointer::pressed) {
        if (p == Pointer::idle) {
            s_.leave();
            return;
        }
        s_.hover(target);
        if (pressed_) s_.press(target);
    }
    ~PointerState() {
        if (pressed_)
            s_.release_off();
        else
            s_.leave();
    }

private:
    const SceneWindow& s_;
    bool pressed_;
};

class Controls : public WidgetTest {};

TEST_F(Controls, AppButtonLooksByKindStateAndTheme) {
    auto s = scene(R"(
        AppButton { objectName: "button"; x: 20; y: 20; text: "开始扫描"; icon: "spark" }
    )");
    ASSERT_TRUE(s->ok());
    QQuickItem* button = s->item("button");
    QQuickItem* label = s->item("label");
    QQuickItem* glyph = s->item("glyph");
    ASSERT_TRUE(button && label && glyph);

    const Pair press_blue{"#1d4ed8", "#1d4ed8"}, hover_blue{"#3b72e8", "#3b72e8"}, pink{"#f2cdd3", "#f2cdd3"};
    struct Row {
        bool primary, danger;
        Pointer pointer;
        Pair background, border, label, glyph;
    } rows[] = {
        {false, false, Pointer::idle, c::surface, c::border, c::text, c::text_secondary},
        {false, false, Pointer::hovered, c::hover, c::border, c::text, c::text_secondary},
        {false, false, Pointer::pressed, c::border, c::border, c::text, c::text_secondary},
        {true, false, Pointer::idle, c::accent, c::accent, c::white, c::white},
        {true, false, Pointer::hovered, hover_blue, c::accent, c::white, c::white},
        {true, false, Pointer::pressed, press_blue, c::accent, c::white, c::white},
        {false, true, Pointer::idle, c::surface, pink, c::danger, c::danger},
        {false, true, Pointer::hovered, c::danger_soft, pink, c::danger, c::danger},
        {false, true, Pointer::pressed, c::danger_soft, pink, c::danger, c::danger},
        // primary wins over danger
        {true, true, Pointer::idle, c::accent, c::accent, c::white, c::white},
        {true, true, Pointer::hovered, hover_blue, c::accent, c::white, c::white},
        {true, true, Pointer::pressed, press_blue, c::accent, c::white, c::white},
    };
    for (bool dark : {false, true}) {
        set_dark_theme(dark);
        for (const Row& r : rows) {
            button->setProperty("primary", r.primary);
            button->setProperty("danger", r.danger);
            for (bool enabled : {true, false}) {
                button->setProperty("enabled", enabled);
                PointerState state(*s, button, r.pointer);
                const std::string what = std::string(dark ? "dark " : "light ") +
                                         (r.primary ? "primary " : "") + (r.danger ? "danger " : "") +
                                         (enabled ? "" : "disabled ") + pointer_name(r.pointer);
                // Disabled is one look whatever the kind and the pointer.
                EXPECT_EQ(color_of(button), (enabled ? r.background : c::surface_alt).in(dark)) << what;
                EXPECT_EQ(border_color(button), (enabled ? r.border : c::border).in(dark)) << what;
                EXPECT_EQ(color_of(label), (enabled ? r.label : c::text_faint).in(dark)) << what;
                EXPECT_EQ(color_of(glyph), (enabled ? r.glyph : c::text_faint).in(dark)) << what;
            }
        }
    }
}

TEST_F(Controls, IconButtonLooksByStateAndTheme) {
    auto s = scene(R"(IconButton { objectName: "button"; x: 20; y: 20; icon: "close"; size: 34 })");
    ASSERT_TRUE(s->ok());
    QQuickItem* button = s->item("button");
    QQuickItem* glyph = s->item("glyph");
    ASSERT_TRUE(button && glyph);
    EXPECT_EQ(button->width(), 34);
    EXPECT_EQ(glyph->x(), 6);  // (34 - 22) / 2
    struct Row {
        bool enabled;
        Pointer pointer;
        Pair background, glyph;
    } rows[] = {
        {true, Pointer::idle, c::surface, c::text_secondary},
        {true, Pointer::hovered, c::hover, c::text_secondary},
        {true, Pointer::pressed, c::border, c::text_secondary},
        {false, Pointer::idle, c::surface_alt, c::text_faint},
        {false, Pointer::hovered, c::surface_alt, c::text_faint},
        {false, Pointer::pressed, c::surface_alt, c::text_faint},
    };
    for (bool dark : {false, true}) {
        set_dark_theme(dark);
        for (const Row& r : rows) {
            button->setProperty("enabled", r.enabled);
            PointerState state(*s, button, r.pointer);
            const std::string what = std::string(dark ? "dark " : "light ") + (r.enabled ? "" : "disabled ") +
                                     pointer_name(r.pointer);
            EXPECT_EQ(color_of(button), r.background.in(dark)) << what;
            EXPECT_EQ(border_color(button), c::border.in(dark)) << what;
            EXPECT_EQ(color_of(glyph), r.glyph.in(dark)) << what;
        }
    }
}

// Both buttons: a click fires once while enabled and never while disabled,
// and only an enabled button shows the pointing hand.
TEST_F(Controls, ButtonsFireAndShowTheHandOnlyWhileEnabled) {
    auto s = scene(R"(
        AppButton { objectName: "app"; x: 20; y: 20; text: "删除"; icon: "trash" }
        IconButton { objectName: "icon"; x: 20; y: 100; icon: "copy" }
    )");
    ASSERT_TRUE(s->ok());
    for (const char* name : {"app", "icon"}) {
        QQuickItem* button = s->item(name);
        ASSERT_TRUE(button);
        QObject* touch = nullptr;
        for (QQuickItem* child : button->childItems())
            if (child->objectName() == "touch") touch = child;
        ASSERT_TRUE(touch) << name;
        QSignalSpy clicks(button, SIGNAL(clicked()));

        s->click(button);
        EXPECT_EQ(clicks.count(), 1) << name;
        EXPECT_EQ(touch->property("cursorShape").toInt(), int(Qt::PointingHandCursor)) << name;

        button->setProperty("enabled", false);
        s->click(button);
        EXPECT_EQ(clicks.count(), 1) << name << ": a disabled button fired";
        EXPECT_EQ(touch->property("cursorShape").toInt(), int(Qt::ArrowCursor)) << name;

        button->setProperty("enabled", true);
        s->click(button);
        EXPECT_EQ(clicks.count(), 2) << name;
        EXPECT_EQ(touch->property("cursorShape").toInt(), int(Qt::PointingHandCursor)) << name;
    }
}

TEST_F(Controls, AppButtonSizeFollowsItsLabelAndKeepsTheContentLeft) {
    auto s = scene(R"(
        Column {
            AppButton { objectName: "natural"; text: "开始扫描"; icon: "spark" }
            AppButton { objectName: "empty"; icon: "spark" }
            AppButton { objectName: "short"; height: 28; text: "停止扫描"; icon: "close" }
            AppButton { objectName: "wide"; width: 186; text: "删除"; icon: "trash" }
            AppButton { objectName: "narrow"; width: 30; text: "重新扫描"; icon: "refresh" }
        }
    )");
    ASSERT_TRUE(s->ok());
    const QFontMetricsF m(test_font(13));
    auto label_of = [&](const char* name) {
        return s->item(name)->childItems().at(1);  // glyph, label, touch area
    };
    EXPECT_DOUBLE_EQ(s->item("natural")->width(), m.horizontalAdvance(QStringLiteral("开始扫描")) + 48);
    EXPECT_DOUBLE_EQ(s->item("natural")->height(), 40);
    EXPECT_DOUBLE_EQ(s->item("empty")->width(), 48);

    QQuickItem* short_button = s->item("short");
    EXPECT_DOUBLE_EQ(short_button->childItems().at(0)->y(), 3);  // glyph centred in 28
    QQuickItem* short_label = label_of("short");
    EXPECT_DOUBLE_EQ(short_label->y(), (28 - short_label->height()) / 2);

    for (const char* name : {"wide", "narrow"}) {
        QQuickItem* button = s->item(name);
        EXPECT_DOUBLE_EQ(button->childItems().at(0)->x(), 10) << name;
        QQuickItem* label = label_of(name);
        EXPECT_DOUBLE_EQ(label->x(), 38) << name;
        // the label keeps its natural width: not shrunk, not elided
        EXPECT_DOUBLE_EQ(label->width(), m.horizontalAdvance(label->property("text").toString())) << name;
        EXPECT_EQ(label->property("elide").toInt(), int(Qt::ElideNone)) << name;
    }
}

TEST_F(Controls, SizedIconTones) {
    auto s = scene(R"(
        SizedIcon { objectName: "tile"; icon: "disk" }
        SizedIcon { objectName: "big_glyph"; size: 20; icon_size: 30 }
        SizedIcon { objectName: "default_tile" }
    )");
    ASSERT_TRUE(s->ok());
    QQuickItem* tile = s->item("tile");
    QQuickItem* glyph = tile->childItems().at(0);
    EXPECT_EQ(tile->width(), 46);
    EXPECT_EQ(tile->property("radius").toReal(), 14);
    EXPECT_EQ(glyph->x(), 12);
    EXPECT_EQ(glyph->width(), 22);
    EXPECT_EQ(s->item("big_glyph")->childItems().at(0)->x(), -5);  // centred, above the tile's edge

    struct Row {
        int tone;
        bool filled;
        Pair background, glyph;
    } rows[] = {
        {0, false, c::accent_soft, c::accent},   {1, false, c::success_soft, c::success},
        {2, false, c::warning_soft, c::warning}, {3, false, c::danger_soft, c::danger},
        {4, false, c::track, c::text_muted},     {5, false, c::track, c::text_muted},
        {-1, false, c::track, c::text_muted},    {3, true, c::accent, c::white},
        {4, true, c::accent, c::white},
    };
    QQuickItem* default_tile = s->item("default_tile");
    for (bool dark : {false, true}) {
        set_dark_theme(dark);
        // left at its default tone 4: neutral (unlike a TagLabel)
        EXPECT_EQ(color_of(default_tile), c::track.in(dark));
        EXPECT_EQ(color_of(default_tile->childItems().at(0)), c::text_muted.in(dark));
        for (const Row& r : rows) {
            tile->setProperty("tone", r.tone);
            tile->setProperty("filled", r.filled);
            EXPECT_EQ(color_of(tile), r.background.in(dark)) << r.tone << (r.filled ? " filled" : "") << dark;
            EXPECT_EQ(color_of(glyph), r.glyph.in(dark)) << r.tone << (r.filled ? " filled" : "") << dark;
        }
    }
}

TEST_F(Controls, TagLabelTonesWidthAndCut) {
    auto s = scene(R"(
        Row {
            TagLabel { objectName: "tag"; text: "未扫描" }
            TagLabel { objectName: "empty" }
            TagLabel { objectName: "fixed"; width: 72; text: "这是一个很长的状态文字" }
            TagLabel { objectName: "default_tag"; text: "x" }
        }
    )");
    ASSERT_TRUE(s->ok());
    QQuickItem* tag = s->item("tag");
    QQuickItem* label = tag->childItems().at(0);
    const QFontMetricsF m(test_font(12));
    EXPECT_DOUBLE_EQ(tag->width(), m.horizontalAdvance(QStringLiteral("未扫描")) + 20);
    EXPECT_EQ(tag->height(), 32);
    EXPECT_EQ(tag->property("radius").toReal(), 16);
    EXPECT_EQ(s->item("empty")->width(), 20);
    QQuickItem* fixed_label = s->item("fixed")->childItems().at(0);
    EXPECT_EQ(fixed_label->x(), 10);
    EXPECT_EQ(fixed_label->width(), 52);  // cut 10 px from the right end
    EXPECT_TRUE(fixed_label->clip());
    EXPECT_EQ(fixed_label->property("elide").toInt(), int(Qt::ElideNone));

    struct Row {
        int tone;
        Pair background, text;
    } rows[] = {
        {0, c::accent_soft, c::accent}, {1, c::success_soft, c::success}, {2, c::warning_soft, c::warning},
        {3, c::danger_soft, c::danger}, {7, c::track, c::text_muted},     {-1, c::track, c::text_muted},
    };
    QQuickItem* default_tag = s->item("default_tag");
    for (bool dark : {false, true}) {
        set_dark_theme(dark);
        // left at its default tone 0: accent (unlike a SizedIcon)
        EXPECT_EQ(color_of(default_tag), c::accent_soft.in(dark));
        EXPECT_EQ(color_of(default_tag->childItems().at(0)), c::accent.in(dark));
        for (const Row& r : rows) {
            tag->setProperty("tone", r.tone);
            EXPECT_EQ(color_of(tag), r.background.in(dark)) << r.tone << dark;
            EXPECT_EQ(color_of(label), r.text.in(dark)) << r.tone << dark;
        }
    }
}

// The whole of a cut text stands over that text, at the width the tip is
// given, even when the text is far longer than the tip's widest line; at the
// window's edge it stays inside the window.
TEST_F(Controls, FullTextTipStandsOverItsText) {
    const QByteArray whole = QString(QStringLiteral("某某某科技有限公司Publisher")).repeated(8).toUtf8();
    auto s = scene(R"(
        Item {
            AppText { objectName: "middle"; x: 220; y: 300; width: 200; elide: Text.ElideRight; text: ")" +
                   whole + R"("; FullTextTip {} }
            AppText { objectName: "edge"; x: 4; y: 300; width: 200; elide: Text.ElideRight; text: ")" +
                   whole +
                   R"("; FullTextTip {} }
        }
    )");
    ASSERT_TRUE(s->ok());
    for (const char* name : {"middle", "edge"}) {
        SCOPED_TRACE(name);
        QQuickItem* text = s->item(name);
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(text->property("truncated").toBool());
        QQuickItem* host = find_item(text, QStringLiteral("full_text_tip_host"));
        ASSERT_NE(host, nullptr);
        QObject* popup = host->findChild<QObject*>(QStringLiteral("full_text_tip"));
        ASSERT_NE(popup, nullptr);
        // Opened as the pointer's rest on the text opens it.
        QMetaObject::invokeMethod(popup, "open");
        ASSERT_TRUE(pump_until([&] { return popup->property("opened").toBool(); }));
        s->settle();
        QQuickItem* frame = popup->property("background").value<QQuickItem*>();
        ASSERT_NE(frame, nullptr);
        const QRectF tip = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        const QRectF cut = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        const auto at = [](const QRectF& r) { return ::testing::PrintToString(r); };
        EXPECT_LE(tip.width(), 420);
        EXPECT_GE(tip.left(), 0) << at(tip);
        EXPECT_LE(tip.right(), s->window()->width()) << at(tip);
        if (std::string(name) == "middle") {
            EXPECT_NEAR(tip.center().x(), cut.center().x(), 1) << at(tip) << " over " << at(cut);
        }
        EXPECT_TRUE(tip.left() <= cut.right() && tip.right() >= cut.left()) << at(tip) << " off " << at(cut);
        EXPECT_LE(tip.bottom(), cut.top()) << at(tip) << " covers " << at(cut);
        QMetaObject::invokeMethod(popup, "close");
        ASSERT_TRUE(pump_until([&] { return !popup->property("visible").toBool(); }));
    }
}

// A text that fits carries no popup: a page of a hundred such texts made a
// hundred popups it never showed. Cut later (a longer text), it gets one
// with its whole text; whole again, it is gone.
TEST_F(Controls, FullTextTipMakesItsPopupOnlyForACutText) {
    auto s = scene(R"(
        Item {
            AppText { objectName: "line"; x: 20; y: 300; width: 200; elide: Text.ElideRight; text: "短文本";
                      FullTextTip {} }
        }
    )");
    ASSERT_TRUE(s->ok());
    QQuickItem* line = s->item("line");
    ASSERT_NE(line, nullptr);
    QQuickItem* host = find_item(line, QStringLiteral("full_text_tip_host"));
    ASSERT_NE(host, nullptr);
    auto popup = [&] { return host->findChild<QObject*>(QStringLiteral("full_text_tip")); };
    ASSERT_FALSE(line->property("truncated").toBool());
    EXPECT_EQ(popup(), nullptr);

    const QString whole = QStringLiteral("某某某科技有限公司Publisher").repeated(4);
    line->setProperty("text", whole);
    s->settle();
    ASSERT_TRUE(line->property("truncated").toBool());
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(popup()->property("text").toString(), whole);

    line->setProperty("text", QStringLiteral("短文本"));
    s->settle();
    // The unloaded popup goes with the loop's deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(popup(), nullptr);
}

TEST_F(Controls, StatusMarkTonesAndMarks) {
    auto s = scene(R"(StatusMark { objectName: "mark" })");
    ASSERT_TRUE(s->ok());
    QQuickItem* mark = s->item("mark");
    EXPECT_EQ(mark->width(), 30);
    EXPECT_EQ(mark->property("radius").toReal(), 15);
    auto loaded = [&](const char* loader) {
        QQuickItem* l = nullptr;
        for (QQuickItem* child : mark->childItems())
            if (child->objectName() == loader) l = child;
        return l && l->property("item").value<QQuickItem*>() != nullptr;
    };
    struct Row {
        int state;
        Pair background, foreground;
        const char* mark;  // the one loaded child, or nullptr
        bool busy;
    } rows[] = {
        {0, c::track, c::text_muted, "pending_dot", false},
        {1, c::warning_soft, c::warning, "busy_mark", true},
        {2, c::success_soft, c::success, "check_mark", false},
        {3, c::danger_soft, c::danger, "cross_mark", false},
        {4, c::warning_soft, c::warning, "busy_mark", true},
        {5, c::success_soft, c::success, "check_mark", false},
        {6, c::success_soft, c::success, "check_mark", false},
        {7, c::track, c::text_muted, nullptr, false},
        {-1, c::track, c::text_muted, nullptr, false},
    };
    const char* marks[] = {"pending_dot", "busy_mark", "check_mark", "cross_mark"};
    for (bool dark : {false, true}) {
        set_dark_theme(dark);
        for (const Row& r : rows) {
            mark->setProperty("state", r.state);
            EXPECT_EQ(color_of(mark), r.background.in(dark)) << r.state << dark;
            EXPECT_EQ(border_color(mark), r.foreground.in(dark)) << r.state << dark;
            EXPECT_EQ(mark->property("busy").toBool(), r.busy) << r.state;
            for (const char* m : marks)
                EXPECT_EQ(loaded(m), r.mark && std::string(r.mark) == m) << r.state << " " << m;
        }
    }
    // The pending dot: 8 x 8 in the middle, in the neutral foreground.
    set_dark_theme(false);
    mark->setProperty("state", 0);
    QQuickItem* dot = s->item("pending_dot")->childItems().at(0);
    EXPECT_EQ(rect_in(dot, mark), QRectF(11, 11, 8, 8));
    EXPECT_EQ(color_of(dot), c::text_muted.in(false));
    // A state change within one look keeps the child; the busy dots step.
    mark->setProperty("state", 1);
    QQuickItem* dots = s->item("busy_mark")->childItems().at(0);
    mark->setProperty("state", 4);
    EXPECT_EQ(s->item("busy_mark")->childItems().at(0), dots);
    EXPECT_EQ(rect_in(dots, mark), QRectF(6, 6, 18, 18));
    mark->setProperty("step", 3);
    EXPECT_EQ(dots->property("lit").toInt(), 3);
    EXPECT_EQ(color_of(s->item("dot3")), c::warning.in(false));
}

TEST_F(Controls, StatusMetricCardValueTonesAndClick) {
    auto s = scene(R"(
        StatusMetricCard { objectName: "card"; width: 200; height: 112
                           title: "内存"; value: "42%"; caption: "实时采样" }
    )");
    ASSERT_TRUE(s->ok());
    QQuickItem* card = s->item("card");
    QQuickItem* value = s->item("value");
    struct Row {
        int tone;
        Pair value;
    } rows[] = {
        {0, c::accent}, {1, c::success}, {2, c::warning}, {3, c::danger},
        {4, c::text},   {5, c::text},    {-1, c::text},
    };
    for (bool dark : {false, true}) {
        set_dark_theme(dark);
        for (const Row& r : rows) {
            card->setProperty("tone", r.tone);
            EXPECT_EQ(color_of(value), r.value.in(dark)) << r.tone << dark;
        }
        EXPECT_EQ(color_of(s->item("title")), c::text_secondary.in(dark));
        EXPECT_EQ(color_of(s->item("caption")), c::text_faint.in(dark));
        s->leave();
        EXPECT_EQ(color_of(card), c::surface.in(dark));
        s->hover(card);
        EXPECT_EQ(color_of(card), c::hover.in(dark));
        s->leave();
    }
    // The three lines, 4 px apart, centred as a group in the 112 px card.
    QQuickItem* title = s->item("title");
    QQuickItem* caption = s->item("caption");
    const qreal group = title->height() + 4 + value->height() + 4 + caption->height();
    EXPECT_DOUBLE_EQ(rect_in(title, card).y(), (112 - group) / 2);
    EXPECT_DOUBLE_EQ(rect_in(value, card).y(), rect_in(title, card).bottom() + 4);
    EXPECT_DOUBLE_EQ(rect_in(title, card).x(), 14);
    EXPECT_DOUBLE_EQ(title->width(), 200 - 28);

    QSignalSpy clicks(card, SIGNAL(clicked()));
    s->click(card, QPointF(5, 5));
    s->click(card);
    EXPECT_EQ(clicks.count(), 2);
}

// Break chances go inside a word only when the word is wider than a line
// (the blanks after it aside), between whole characters, and add nothing one
// could see: taken out again, they leave the text as it was.
TEST(LineFill, BreaksOnlyTheWordsWiderThanALine) {
    const QFont font = test_font(14);
    const QFontMetricsF metrics(font);
    const QString zw(QChar(0x200B));
    const QString wide = QString(40, QLatin1Char('w'));
    const qreal line = metrics.horizontalAdvance(QString(10, QLatin1Char('w')));
    // A combining accent and a flag stay on their letters.
    const QString marked =
        QString(30, QLatin1Char('e')) + QStringLiteral("e\u0301") + QStringLiteral("\U0001F1E8\U0001F1F3");
    struct Case {
        const char* what;
        QString text;
        bool broken;
    };
    const Case cases[] = {
        {"short words", QStringLiteral("Ab cd ef gh ij kl mn op qr st uv wx yz"), false},
        {"a word just fitting, blanks after it", QString(10, QLatin1Char('w')) + QStringLiteral("   x"),
         false},
        {"Chinese text", QStringLiteral("晴空软件科技有限公司晴空软件科技有限公司晴空软件科技有限公司"),
         false},
        {"a short word and a long one", QStringLiteral("Ab ") + wide, true},
        {"a long word, blanks after it", wide + QStringLiteral(" \t x"), true},
        {"a path with a long last folder", QStringLiteral("D:/Program Files/") + wide, true},
        {"marks and flags", marked, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = ui::LineFill::breakable(c.text, font, line);
        QString plain = out;
        plain.remove(zw);
        EXPECT_EQ(plain, c.text);
        EXPECT_EQ(out.contains(zw), c.broken) << out.toStdString();
        for (qsizetype at = out.indexOf(zw); at >= 0; at = out.indexOf(zw, at + 1)) {
            ASSERT_GT(at, 0);
            ASSERT_LT(at + 1, out.size());
            EXPECT_FALSE(out.at(at - 1).isSpace() || out.at(at + 1).isSpace()) << "inside a word only";
            EXPECT_FALSE(out.at(at + 1).isLowSurrogate() ||
                         out.at(at + 1).category() == QChar::Mark_NonSpacing)
                << "between whole characters";
        }
    }
    const QString path = QStringLiteral("D:/Program Files/") + wide;
    EXPECT_TRUE(
        ui::LineFill::breakable(path, font, line).startsWith(QStringLiteral("D:/Program Files/w") + zw))
        << "the words that fit stay whole";
    EXPECT_EQ(ui::LineFill::breakable(path, font, 0), path) << "not laid out yet";
    EXPECT_TRUE(ui::LineFill::breakable(marked, font, line).endsWith(QStringLiteral("\U0001F1E8\U0001F1F3")))
        << "a flag's two halves stay together";
}

}  // namespace
}  // namespace brenvo::test
