// The looks of the title-bar controls under the pointer: hover, press,
// the red close control, a press that slides off, and the active button.
#include <gtest/gtest.h>

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "qml_support.h"
#include "theme/theme.h"

namespace brenvo::ui {
namespace {

class TitleBarLooks : public ::testing::Test {
protected:
    void SetUp() override {
        engine = test::make_engine();
        QStringList errors;
        root = test::create_qml(
            *engine,
            "import QtQuick\nimport Brenvo\n"
            "Window { width: 300; height: 80; visible: true\n"
            "  TitleBarButton { objectName: 'button'; icon: 'settings'; x: 0; y: 0 }\n"
            "  WindowControlIcon { objectName: 'minimize'; name: 'minimize'; x: 100; y: 0 }\n"
            "  WindowControlIcon { objectName: 'close'; name: 'close'; danger: true; x: 200; y: 0 }\n"
            "}",
            &errors);
        ASSERT_TRUE(root) << errors.join("\n").toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        theme = ThemeGlobal::instance();
        ASSERT_NE(theme, nullptr);
        theme->set_dark(false);
        // The pointer starts outside every control.
        QTest::mouseMove(window, QPoint(150, 70));
    }
    void TearDown() override {
        if (theme) theme->set_dark(false);
    }

    QQuickItem* item(const char* name) {
        return test::find_item(window->contentItem(), QString::fromLatin1(name));
    }
    static QColor background(QQuickItem* control) { return control->property("color").value<QColor>(); }
    // The colour the control's glyph is stroked with.
    static QColor glyph(QQuickItem* control) {
        if (QQuickItem* icon = test::find_item(control, QStringLiteral("icon")))
            return icon->property("color").value<QColor>();
        QQuickItem* outline = test::find_item(control, QStringLiteral("glyph"));
        return outline ? outline->property("stroke_color").value<QColor>() : QColor();
    }
    QPoint centre(QQuickItem* control) {
        return control->mapToScene(QPointF(control->width() / 2, control->height() / 2)).toPoint();
    }
    QColor theme_color(const char* name) { return theme->color(name); }

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    ThemeGlobal* theme = nullptr;
};

TEST_F(TitleBarLooks, WindowControlsByPointerState) {
    const QColor transparent(Qt::transparent);
    const QColor white(0xff, 0xff, 0xff);
    const QColor hover_red(0xf0, 0x6e, 0x7c);
    const QColor press_red(0xe1, 0x6a, 0x78);
    for (bool dark : {false, true}) {
        theme->set_dark(dark);
        const QColor icon = theme_color("text_secondary");
        struct Case {
            const char* control;
            QColor idle_bg, hover_bg, press_bg, hover_glyph, press_glyph;
        };
        const Case cases[] = {
            {"minimize", transparent, theme_color("hover"), theme_color("border"), icon, icon},
            {"close", transparent, hover_red, press_red, white, white},
        };
        for (const Case& c : cases) {
            const std::string what = std::string(c.control) + (dark ? " dark" : " light");
            QQuickItem* control = item(c.control);
            ASSERT_NE(control, nullptr) << what;
            EXPECT_EQ(control->width(), 46) << what;
            EXPECT_EQ(control->height(), 36) << what;
            EXPECT_EQ(background(control).alpha(), 0) << what << ": idle is transparent";
            EXPECT_EQ(glyph(control), icon) << what;

            QTest::mouseMove(window, centre(control));
            EXPECT_EQ(background(control), c.hover_bg) << what << " hovered";
            EXPECT_EQ(glyph(control), c.hover_glyph) << what << " hovered";

            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre(control));
            EXPECT_EQ(background(control), c.press_bg) << what << " pressed";
            EXPECT_EQ(glyph(control), c.press_glyph) << what << " pressed";

            // Sliding off while pressed keeps the pressed background; the
            // glyph is no longer hovered.
            QTest::mouseMove(window, QPoint(150, 70));
            EXPECT_EQ(background(control), c.press_bg) << what << " pressed, pointer off";
            EXPECT_EQ(glyph(control), icon) << what << " pressed, pointer off";

            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(150, 70));
            EXPECT_EQ(background(control).alpha(), 0) << what << " released off the control";
            EXPECT_EQ(glyph(control), icon) << what;
        }
    }
}

TEST_F(TitleBarLooks, TitleBarButtonByPointerStateAndActive) {
    QQuickItem* button = item("button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->width(), 38);
    EXPECT_EQ(button->height(), 36);
    QQuickItem* icon = test::find_item(button, QStringLiteral("icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(QRectF(icon->x(), icon->y(), icon->width(), icon->height()), QRectF(10, 9, 18, 18));
    for (bool dark : {false, true}) {
        theme->set_dark(dark);
        const std::string what = dark ? "dark" : "light";
        const QColor hover = theme_color("hover");
        const QColor strong = theme_color("text");
        const QColor quiet = theme_color("text_secondary");
        for (bool active : {false, true}) {
            button->setProperty("active", active);
            const std::string state = what + (active ? " active" : "");
            QTest::mouseMove(window, QPoint(160, 70));
            if (active) {
                EXPECT_EQ(background(button), hover) << state;
            } else {
                EXPECT_EQ(background(button).alpha(), 0) << state;
            }
            EXPECT_EQ(glyph(button), active ? strong : quiet) << state;

            QTest::mouseMove(window, centre(button));
            EXPECT_EQ(background(button), hover) << state << " hovered";
            EXPECT_EQ(glyph(button), strong) << state << " hovered";

            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre(button));
            // An active button never shows the pressed colour.
            EXPECT_EQ(background(button), active ? hover : theme_color("border")) << state << " pressed";
            QTest::mouseMove(window, QPoint(150, 70));
            EXPECT_EQ(background(button), active ? hover : theme_color("border")) << state << " pressed, off";
            EXPECT_EQ(glyph(button), active ? strong : quiet) << state << " pressed, off";
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(150, 70));
        }
    }
}

TEST_F(TitleBarLooks, AClickFiresOnceAndAPressSlidOffFiresNothing) {
    for (const char* name : {"button", "minimize", "close"}) {
        QQuickItem* control = item(name);
        ASSERT_NE(control, nullptr);
        QSignalSpy clicks(control, SIGNAL(clicked()));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre(control));
        EXPECT_EQ(clicks.count(), 1) << name;
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre(control));
        QTest::mouseMove(window, QPoint(150, 70));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(150, 70));
        EXPECT_EQ(clicks.count(), 1) << name;
    }
}

}  // namespace
}  // namespace brenvo::ui
