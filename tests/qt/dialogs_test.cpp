// The dialogs, the help menu and their scrims over the real window,
// offscreen: which clicks close what, nothing beneath a modal layer reacting
// to wheel or keys, the help menu, the about and the settings dialogs.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQuickItem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "dialog_scene.h"
#include "qml_support.h"
#include "widget_support.h"
#include "window/main_window.h"

namespace brenvo::ui {
namespace {

using test::Calls;
using test::Dialogs;
using test::WindowScene;

TEST_F(Dialogs, ScrimClicksAndPassiveSpotsCloseOnlyWhatTheyShould) {
    struct Case {
        const char* what;
        std::function<void(bool)> open;
        std::function<bool()> is_open;
        const char* scrim;
        Calls scrim_fires;    // the scrim's closer, when it is a backend callback
        bool scrim_closes;    // the scrim clears the flag itself
        const char* passive;  // a spot of the dialog that takes no input, or nullptr
        bool passive_closes;
    };
    const std::vector<Case> cases = {
        {"residue",
         [&](bool v) { mw.set_residue_dialog_open(v); },
         [&] { return mw.get_residue_dialog_open(); },
         "residue_scrim",
         {"keep_uninstall_residue"},
         false,
         nullptr,
         false},
        {"delete",
         [&](bool v) { mw.set_delete_confirm_open(v); },
         [&] { return mw.get_delete_confirm_open(); },
         "delete_confirm_scrim",
         {},
         true,
         "delete_confirm_subtitle",
         true},
        {"repair",
         [&](bool v) { mw.set_repair_confirm_open(v); },
         [&] { return mw.get_repair_confirm_open(); },
         "repair_confirm_scrim",
         {"cancel_repair_action"},
         false,
         "action_confirm_subtitle",
         false},
        {"settings",
         [&](bool v) { mw.set_settings_open(v); },
         [&] { return mw.get_settings_open(); },
         "settings_scrim",
         {},
         true,
         "settings_subtitle",
         false},
        {"about",
         [&](bool v) { mw.set_about_open(v); },
         [&] { return mw.get_about_open(); },
         "about_scrim",
         {},
         true,
         "about_statement",
         false},
    };
    const QPointF close_control = scene->rect("close_button").center();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Beside the dialog, and on the title bar's close control under the scrim.
        for (QPointF at : {beside_the_dialogs(), close_control}) {
            calls.clear();
            c.open(true);
            scene->click_at(at);
            EXPECT_EQ(calls, c.scrim_fires);
            EXPECT_EQ(c.is_open(), !c.scrim_closes);
            c.open(false);
        }
        if (c.passive) {
            calls.clear();
            c.open(true);
            scene->click(c.passive);
            EXPECT_EQ(c.is_open(), !c.passive_closes) << c.passive;
            EXPECT_EQ(calls, Calls{}) << c.passive;
            c.open(false);
        }
    }
}

TEST_F(Dialogs, ScrimTintSwitchesWithTheThemeWhileShown) {
    mw.set_settings_open(true);
    scene->settle();
    QQuickItem* scrim = scene->find("settings_scrim");
    ASSERT_NE(scrim, nullptr);
    EXPECT_EQ(scrim->property("light_tint").toString(), "#14203340");
    EXPECT_EQ(scrim->property("dark_tint").toString(), "#00000066");
    EXPECT_EQ(test::color_of(scrim), QColor::fromRgb(0x14, 0x20, 0x33, 0x40));
    test::set_dark_theme(true);
    EXPECT_EQ(test::color_of(scrim), QColor::fromRgb(0, 0, 0, 0x66));
    ASSERT_TRUE(scene->resize(1200, 800));
    EXPECT_EQ(scene->rect(scrim), QRectF(0, 0, 1200, 800)) << "the layer follows the window";
}

// Something beneath the overlays that would take typing and the wheel.
class Beneath {
public:
    Beneath(WindowScene& scene) {
        QQmlComponent component(&scene.engine());
        component.setData(
            "import QtQuick\n"
            "Item {\n"
            "  property int wheels: 0\n"
            "  width: 1000; height: 700\n"
            "  MouseArea { objectName: 'beneath_wheel'; x: 0; y: 560; width: 200; height: 140;\n"
            "              onWheel: (w) => parent.wheels++ }\n"
            "  TextInput { objectName: 'beneath_input'; x: 10; y: 600; width: 150; height: 30 }\n"
            "}\n",
            QUrl(QStringLiteral("qrc:/test/Beneath.qml")));
        root_.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!root_) return;
        root_->setParentItem(scene.find("window_frame"));
        input_ = test::find_item(root_.get(), QStringLiteral("beneath_input"));
        input_->forceActiveFocus();
    }
    bool ok() const { return root_ && input_; }
    int wheels() const { return root_->property("wheels").toInt(); }
    QString typed() const { return input_->property("text").toString(); }
    bool input_has_focus() const { return input_->hasActiveFocus(); }
    void clear() {
        input_->setProperty("text", QString());
        root_->setProperty("wheels", 0);
        input_->forceActiveFocus();
    }

private:
    std::unique_ptr<QQuickItem> root_;
    QQuickItem* input_ = nullptr;
};

TEST_F(Dialogs, AModalLayerTakesTheWheelAndTheKeyboard) {
    Beneath beneath(*scene);
    ASSERT_TRUE(beneath.ok());
    const QPointF spot(100, 620);
    // Nothing open: the items beneath get both, so the checks below can fail.
    scene->type("ab");
    scene->wheel_at(spot);
    ASSERT_EQ(beneath.typed(), "ab");
    ASSERT_EQ(beneath.wheels(), 1);

    struct Case {
        const char* what;
        std::function<void(bool)> open;
    };
    const std::vector<Case> cases = {
        {"delete", [&](bool v) { mw.set_delete_confirm_open(v); }},
        {"repair", [&](bool v) { mw.set_repair_confirm_open(v); }},
        {"update", [&](bool v) { mw.set_update_dialog_open(v); }},
        {"settings", [&](bool v) { mw.set_settings_open(v); }},
        {"about", [&](bool v) { mw.set_about_open(v); }},
        {"help menu", [&](bool v) { mw.set_help_menu_open(v); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        beneath.clear();
        c.open(true);
        scene->settle();
        EXPECT_FALSE(beneath.input_has_focus());
        scene->type("xyz");
        QTest::keyClick(scene->window(), Qt::Key_Return);
        scene->wheel_at(spot);
        EXPECT_EQ(beneath.typed(), "");
        EXPECT_EQ(beneath.wheels(), 0);
        c.open(false);
    }
    EXPECT_TRUE(calls.empty()) << "keys act on no dialog";
}

TEST_F(Dialogs, HelpMenuEntriesAndFallThrough) {
    mw.set_help_menu_open(true);
    scene->settle();
    EXPECT_EQ(scene->rect("help_menu"), QRectF(1000 - 150 - 188, 34, 188, 172));
    struct Entry {
        const char* name;
        double y;
        Calls fired;
        bool opens_about;
    };
    const std::vector<Entry> entries = {{"help_entry_help", 8, {"help_menu_action 1"}, false},
                                        {"help_entry_about", 44, {}, true},
                                        {"help_entry_update", 80, {"help_menu_action 3"}, false},
                                        {"help_entry_more", 127, {"help_menu_action 4"}, false}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        calls.clear();
        mw.set_about_open(false);
        mw.set_help_menu_open(true);
        scene->settle();
        EXPECT_EQ(scene->rect(e.name), QRectF(662 + 8, 34 + e.y, 172, 34));
        scene->click(e.name);
        EXPECT_EQ(calls, e.fired);
        EXPECT_FALSE(mw.get_help_menu_open());
        EXPECT_EQ(mw.get_about_open(), e.opens_about);
    }
    mw.set_about_open(false);

    // The frame, its padding, a gap between rows and the separator take nothing:
    // the press lands on the dismiss layer and only closes the menu.
    for (QPointF local :
         {QPointF(4, 100), QPointF(94, 4), QPointF(94, 43), QPointF(94, 120), QPointF(94, 168)}) {
        calls.clear();
        mw.set_help_menu_open(true);
        scene->settle();
        scene->click_at(scene->rect("help_menu").topLeft() + local);
        EXPECT_FALSE(mw.get_help_menu_open()) << local.x() << "," << local.y();
        EXPECT_FALSE(mw.get_about_open());
        EXPECT_EQ(calls, Calls{});
    }

    // A narrow window keeps the menu 12 from the left.
    ASSERT_TRUE(scene->resize(340, 400));
    mw.set_help_menu_open(true);
    scene->settle();
    EXPECT_EQ(scene->rect("help_menu").x(), 12);
}

TEST_F(Dialogs, AboutDialogOpensTheMakersPagesAndStaysOpen) {
    mw.set_app_version("1.0.0");
    mw.set_about_open(true);
    scene->settle();
    EXPECT_EQ(scene->rect("about_dialog"), QRectF(190, 80, 620, 540));
    EXPECT_EQ(scene->rect("about_panel"), QRectF(202, 90, 596, 522));
    EXPECT_EQ(text_of("about_version"), "版本 1.0.0");
    // The rows fit the card: the footer ends above the body's bottom padding.
    EXPECT_LE(scene->rect("about_footer").bottom(), scene->rect("about_panel").bottom() - 1 - 18);
    EXPECT_EQ(scene->rect("about_notice").bottom() + 14, scene->rect("about_rights").bottom());

    const std::vector<std::pair<const char*, std::string>> links = {
        {"about_link_site", endpoints::site_root()},
        {"about_link_help", endpoints::help_documents()},
        {"about_link_more", endpoints::download_page()}};
    for (const auto& [button, url] : links) {
        calls.clear();
        scene->click(button);
        EXPECT_EQ(calls, Calls{"open_link " + url}) << button;
        EXPECT_TRUE(mw.get_about_open());
    }
    mw.set_app_version("");
    EXPECT_EQ(text_of("about_version"), "");
    scene->click("about_close_button");
    EXPECT_FALSE(mw.get_about_open());
}

TEST_F(Dialogs, SettingsDialogLayoutAndQuit) {
    mw.set_settings_open(true);
    scene->settle();
    // 760 x 520 centred in 1000 x 700; content column 573, sections 529, cards 246.5.
    EXPECT_EQ(scene->rect("settings_dialog"), QRectF(120, 90, 760, 520));
    EXPECT_EQ(scene->rect("settings_appearance").width(), 529);
    EXPECT_EQ(scene->rect("theme_card_light").size(), QSizeF(246.5, 76));
    EXPECT_EQ(scene->rect("theme_card_dark").x() - scene->rect("theme_card_light").right(), 12);
    EXPECT_EQ(scene->rect("settings_options").height(), 137);
    EXPECT_EQ(scene->rect("setting_startup"),
              QRectF(120 + 1 + 185 + 22 + 12, scene->rect("settings_options").y() + 6, 505, 62));
    EXPECT_EQ(scene->rect("settings_category"), QRectF(120 + 1 + 20, 90 + 68 + 24, 150, 58));
    EXPECT_EQ(scene->rect("settings_quit_button").right(), 120 + 1 + 185 + 573 - 22);
    EXPECT_EQ(scene->rect("settings_quit_button").bottom(), 90 + 68 + 451 - 24);

    scene->click("settings_category");
    EXPECT_TRUE(mw.get_settings_open());
    scene->click("settings_quit_button");
    EXPECT_FALSE(mw.get_settings_open());
    EXPECT_EQ(calls, Calls{"quit_app"});
    mw.set_settings_open(true);
    scene->click("settings_close_button");
    EXPECT_FALSE(mw.get_settings_open());
}

// The heading's two lines are as high as the font's own lines, so their
// glyphs stay inside them: the subtitle's glyphs end the column's full 14 px
// above the appearance section, and no pixel of the heading is drawn in that
// gap or in the 2 px between the lines.
TEST_F(Dialogs, SettingsHeadingGlyphsStayInsideTheirLines) {
    const QFontMetricsF title_font(test::test_font(20)), subtitle_font(test::test_font(12));
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        for (QSize size : {QSize(1000, 700), QSize(900, 660), QSize(1600, 1000)}) {
            SCOPED_TRACE(std::to_string(size.width()) + (dark ? " dark" : " light"));
            ASSERT_TRUE(scene->resize(size.width(), size.height()));
            mw.set_settings_open(true);
            scene->settle();
            const QRectF title = scene->rect("settings_heading_title");
            const QRectF subtitle = scene->rect("settings_heading_subtitle");
            const QRectF section = scene->rect("settings_appearance");
            EXPECT_NEAR(title.height(), title_font.height(), 1);
            EXPECT_NEAR(subtitle.height(), subtitle_font.height(), 1);
            EXPECT_NEAR(subtitle.top() - title.bottom(), 2, 0.01);
            EXPECT_NEAR(section.top() - subtitle.bottom(), 14, 0.01);

            // The rows in which the heading draws anything but the card.
            const QImage shot = scene->window()->grabWindow();
            const QColor card = test::colour::surface.in(dark);
            auto drawn = [&](int y) {
                for (int x = qFloor(title.left()); x < qCeil(title.right()); ++x)
                    if (shot.pixelColor(x, y) != card) return true;
                return false;
            };
            int first = -1, last = -1;
            for (int y = qFloor(title.top()); y < qCeil(section.top()); ++y) {
                if (!drawn(y)) continue;
                if (first < 0) first = y;
                last = y;
            }
            ASSERT_GE(first, 0) << "the heading is drawn";
            EXPECT_GE(first, title.top());
            EXPECT_GE(last, subtitle.top()) << "the subtitle is drawn";
            EXPECT_LT(last, subtitle.bottom()) << "the subtitle's glyphs end inside its line";
            EXPECT_GE(section.top() - (last + 1), 14) << "the gap above the section is kept clear";
            for (int y = qCeil(title.bottom()); y < qFloor(subtitle.top()); ++y)
                EXPECT_FALSE(drawn(y)) << "the title's glyphs end inside its line, row " << y;
            mw.set_settings_open(false);
            scene->settle();
        }
    }
}

}  // namespace
}  // namespace brenvo::ui
