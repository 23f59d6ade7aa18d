// The window's overlay layers and the network page's view switch offscreen:
// each layer exists exactly while its flag holds, in drawing order, and a
// scrim takes the click and fires its closer once.
#include <gtest/gtest.h>

#include <QColor>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "qml_support.h"
#include "theme/theme.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::ui {
namespace {

using brenvo::test::pump_until;
using brenvo::test::WarningCollector;

class OverlayLayers : public ::testing::Test {
protected:
    void SetUp() override {
        MainWindowAdapter::set_instance(&adapter);
        mw.set_nav_items({{"overview", "总览", "系统状态", 0, true}});
        mw.on_close_software_menu([this] { calls.push_back("close_software_menu"); });
        mw.on_keep_uninstall_residue([this] { calls.push_back("keep_uninstall_residue"); });
        mw.on_cancel_repair_action([this] { calls.push_back("cancel_repair_action"); });
        mw.on_dismiss_update([this] { calls.push_back("dismiss_update"); });
        mw.on_minimize_window([this] { calls.push_back("minimize_window"); });
        mw.on_drag_window([this] { calls.push_back("drag_window"); });

        engine = std::make_unique<QQmlApplicationEngine>();
        window = test::load_main_window(*engine);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        engine.reset();
        MainWindowAdapter::set_instance(nullptr);
    }

    static QQuickItem* find(QQuickItem* root, const QString& name) { return test::find_item(root, name); }
    QQuickItem* item(const char* name) {
        QQuickItem* it = find(window->contentItem(), QString::fromLatin1(name));
        EXPECT_NE(it, nullptr) << name;
        return it;
    }
    bool exists(const char* name) {
        return find(window->contentItem(), QString::fromLatin1(name)) != nullptr;
    }
    bool active(const char* name) {
        QQuickItem* it = item(name);
        return it != nullptr && it->property("active").toBool();
    }
    void click(QQuickItem* it) {
        ASSERT_NE(it, nullptr);
        test::click_centre(window, it);
    }
    std::vector<std::string> active_layers() {
        std::vector<std::string> out;
        for (const char* name : kLayers) {
            if (active(name)) out.push_back(name);
        }
        return out;
    }

    static constexpr const char* kLayers[] = {"help_menu_dismiss_layer",     "help_menu_layer",
                                              "software_menu_dismiss_layer", "software_action_menu_layer",
                                              "software_details_layer",      "residue_scrim_layer",
                                              "residue_dialog_layer",        "delete_confirm_scrim_layer",
                                              "delete_confirm_dialog_layer", "repair_confirm_scrim_layer",
                                              "repair_confirm_dialog_layer", "update_dialog_layer",
                                              "settings_scrim_layer",        "about_scrim_layer",
                                              "about_dialog_layer",          "settings_dialog_layer"};

    MainWindow mw;
    MainWindowAdapter adapter{mw};
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
    std::vector<std::string> calls;
};

TEST_F(OverlayLayers, LayersAreDrawnInOrderAboveTheFrame) {
    QQuickItem* overlays = item("overlay_layers");
    ASSERT_NE(overlays, nullptr);
    std::vector<std::string> order;
    for (QQuickItem* child : overlays->childItems()) order.push_back(child->objectName().toStdString());
    EXPECT_EQ(order, std::vector<std::string>(std::begin(kLayers), std::end(kLayers)));

    const QList<QQuickItem*> root = window->contentItem()->childItems();
    EXPECT_LT(root.indexOf(item("window_frame")), root.indexOf(overlays));
    EXPECT_EQ(overlays->width(), window->width());
    EXPECT_EQ(overlays->height(), window->height());
    EXPECT_TRUE(active_layers().empty()) << "every flag is false at start";
}

TEST_F(OverlayLayers, EachLayerExistsExactlyWhileItsFlagHolds) {
    mw.set_selected_software_row(0);
    mw.set_software_rows(std::vector<rows::SoftwareEntry>(2));
    struct Case {
        const char* flag;
        std::function<void(bool)> set;
        std::vector<std::string> layers;
        const char* scrim;  // created inside the layer, or nullptr
    };
    const std::vector<Case> cases = {
        {"help_menu_open",
         [&](bool v) { mw.set_help_menu_open(v); },
         {"help_menu_dismiss_layer", "help_menu_layer"},
         "help_menu_dismiss_area"},
        {"software_menu_open",
         [&](bool v) { mw.set_software_menu_open(v); },
         {"software_menu_dismiss_layer", "software_action_menu_layer"},
         "software_menu_outside_area"},
        {"software_details_open",
         [&](bool v) { mw.set_software_details_open(v); },
         {"software_details_layer"},
         nullptr},
        {"residue_dialog_open",
         [&](bool v) { mw.set_residue_dialog_open(v); },
         {"residue_scrim_layer", "residue_dialog_layer"},
         "residue_scrim"},
        {"delete_confirm_open",
         [&](bool v) { mw.set_delete_confirm_open(v); },
         {"delete_confirm_scrim_layer", "delete_confirm_dialog_layer"},
         "delete_confirm_scrim"},
        {"repair_confirm_open",
         [&](bool v) { mw.set_repair_confirm_open(v); },
         {"repair_confirm_scrim_layer", "repair_confirm_dialog_layer"},
         "repair_confirm_scrim"},
        {"settings_open",
         [&](bool v) { mw.set_settings_open(v); },
         {"settings_scrim_layer", "settings_dialog_layer"},
         "settings_scrim"},
        {"about_open",
         [&](bool v) { mw.set_about_open(v); },
         {"about_scrim_layer", "about_dialog_layer"},
         "about_scrim"},
    };
    for (const Case& c : cases) {
        c.set(true);
        EXPECT_EQ(active_layers(), c.layers) << c.flag;
        if (c.scrim) {
            EXPECT_TRUE(exists(c.scrim)) << c.flag;
        }
        c.set(false);
        EXPECT_TRUE(active_layers().empty()) << c.flag;
        if (c.scrim) {
            EXPECT_FALSE(exists(c.scrim)) << c.flag << ": a closed layer keeps no instance";
        }
    }

    mw.set_update_dialog_open(true);
    EXPECT_EQ(active_layers(), std::vector<std::string>{"update_dialog_layer"});
    EXPECT_TRUE(exists("update_backdrop"));
    EXPECT_TRUE(active("update_dialog_card_layer"));
    mw.set_update_dialog_open(false);
    EXPECT_FALSE(exists("update_backdrop"));
    EXPECT_FALSE(active("update_dialog_card_layer"));
    EXPECT_TRUE(calls.empty());
}

TEST_F(OverlayLayers, SoftwareMenuAndDetailsNeedAValidSelectedRow) {
    mw.set_software_rows(std::vector<rows::SoftwareEntry>(3));
    mw.set_software_menu_open(true);
    mw.set_software_details_open(true);
    struct Case {
        int row;
        bool menu;
        bool details;
    };
    for (const Case& c : {Case{-1, false, false}, Case{-5, false, false}, Case{0, true, true},
                          Case{2, true, true}, Case{3, true, false}, Case{9, true, false}}) {
        mw.set_selected_software_row(c.row);
        EXPECT_EQ(active("software_action_menu_layer"), c.menu) << c.row;
        EXPECT_EQ(active("software_details_layer"), c.details) << c.row;
    }
    mw.set_selected_software_row(2);
    mw.set_software_rows(std::vector<rows::SoftwareEntry>(2));
    EXPECT_FALSE(active("software_details_layer")) << "the bound follows the row count";
}

TEST_F(OverlayLayers, ScrimClickFiresItsCloserOnceAndReachesNothingBelow) {
    struct Case {
        const char* scrim;
        std::function<void()> open;
        std::function<bool()> still_open;
        std::vector<std::string> fired;
    };
    const std::vector<Case> cases = {
        {"residue_scrim",
         [&] { mw.set_residue_dialog_open(true); },
         [&] { return mw.get_residue_dialog_open(); },
         {"keep_uninstall_residue"}},
        {"delete_confirm_scrim",
         [&] { mw.set_delete_confirm_open(true); },
         [&] { return mw.get_delete_confirm_open(); },
         {}},
        {"repair_confirm_scrim",
         [&] { mw.set_repair_confirm_open(true); },
         [&] { return mw.get_repair_confirm_open(); },
         {"cancel_repair_action"}},
        {"settings_scrim", [&] { mw.set_settings_open(true); }, [&] { return mw.get_settings_open(); }, {}},
        {"about_scrim", [&] { mw.set_about_open(true); }, [&] { return mw.get_about_open(); }, {}},
        {"help_menu_dismiss_area",
         [&] { mw.set_help_menu_open(true); },
         [&] { return mw.get_help_menu_open(); },
         {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        c.open();
        // The title bar's minimise control lies under every scrim.
        QQuickItem* minimize = item("minimize_button");
        click(minimize);
        const bool closes_itself = c.fired.empty();
        EXPECT_EQ(calls, c.fired) << c.scrim << ": the click reached the scrim, not the control";
        EXPECT_EQ(c.still_open(), !closes_itself) << c.scrim;
        if (!closes_itself) {
            // The backend clears these; until then the scrim stays and fires again per click
            // (beside the dialog, which covers the scrim's centre).
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(20, window->height() - 20));
            EXPECT_EQ(calls.size(), 2u) << c.scrim;
        }
        mw.set_residue_dialog_open(false);
        mw.set_repair_confirm_open(false);
    }
}

TEST_F(OverlayLayers, ScrimColoursFollowTheTheme) {
    mw.set_settings_open(true);
    mw.set_about_open(true);
    mw.set_delete_confirm_open(true);
    mw.set_update_dialog_open(true);
    struct Case {
        const char* scrim;
        QColor light;
        QColor dark;
    };
    const std::vector<Case> cases = {
        {"delete_confirm_scrim", QColor::fromRgb(0x14, 0x20, 0x33, 0x46), QColor::fromRgb(0, 0, 0, 0x72)},
        {"settings_scrim", QColor::fromRgb(0x14, 0x20, 0x33, 0x40), QColor::fromRgb(0, 0, 0, 0x66)},
        {"about_scrim", QColor::fromRgb(0x14, 0x20, 0x33, 0x36), QColor::fromRgb(0, 0, 0, 0x70)},
        {"update_backdrop", QColor::fromRgb(0x14, 0x20, 0x33, 0x48), QColor::fromRgb(0, 0, 0, 0x88)},
    };
    QObject* theme = engine->singletonInstance<ThemeGlobal*>(qmlTypeId("Brenvo", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    for (bool dark : {false, true}) {
        theme->setProperty("dark", dark);
        for (const Case& c : cases) {
            QQuickItem* s = item(c.scrim);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->property("color").value<QColor>(), dark ? c.dark : c.light)
                << c.scrim << " dark=" << dark;
            EXPECT_EQ(s->width(), window->width()) << c.scrim;
            EXPECT_EQ(s->height(), window->height()) << c.scrim;
        }
    }
    theme->setProperty("dark", false);
}

TEST_F(OverlayLayers, UpdateBackdropDismissesOnlyWhenNothingHoldsTheDialog) {
    mw.set_update_dialog_open(true);
    struct Case {
        bool checking, downloading, mandatory, dismisses;
    };
    for (const Case& c : {Case{true, false, false, false}, Case{false, true, false, false},
                          Case{false, false, true, false}, Case{false, false, false, true}}) {
        calls.clear();
        mw.set_update_checking(c.checking);
        mw.set_update_downloading(c.downloading);
        mw.set_update_mandatory(c.mandatory);
        click(item("update_backdrop"));
        EXPECT_EQ(calls,
                  c.dismisses ? std::vector<std::string>{"dismiss_update"} : std::vector<std::string>{})
            << c.checking << c.downloading << c.mandatory;
    }
    EXPECT_TRUE(mw.get_update_dialog_open()) << "the backend closes the dialog";
}

TEST_F(OverlayLayers, HelpMenuOutsideClickOnlyClosesTheMenu) {
    mw.set_help_menu_open(true);
    click(item("settings_button"));
    EXPECT_FALSE(mw.get_help_menu_open());
    EXPECT_FALSE(mw.get_settings_open()) << "the settings button under the layer is not activated";
    EXPECT_TRUE(calls.empty());
}

TEST_F(OverlayLayers, NetworkPageShowsTheViewOfTheIndexOnly) {
    mw.set_current_page(5);
    ASSERT_TRUE(pump_until([&] { return exists("network_tools_page"); }));
    auto active_views = [&] {
        std::vector<int> out;
        for (int i = 0; i < 5; ++i) {
            const std::string name = "network_view_slot_" + std::to_string(i);
            QQuickItem* slot = item(name.c_str());
            if (slot && slot->property("active").toBool()) out.push_back(i);
        }
        return out;
    };
    EXPECT_EQ(active_views(), std::vector<int>{0});
    for (int index : {1, 2, 3, 4}) {
        mw.set_network_view_index(index);
        EXPECT_EQ(active_views(), std::vector<int>{index});
    }
    for (int index : {7, -1, 5}) {
        mw.set_network_view_index(index);
        EXPECT_TRUE(active_views().empty()) << index;
    }
    mw.set_network_view_index(2);
    mw.set_current_page(0);
    EXPECT_FALSE(exists("network_tools_page"));
    mw.set_current_page(5);
    ASSERT_TRUE(pump_until([&] { return exists("network_tools_page"); }));
    EXPECT_EQ(active_views(), std::vector<int>{2});
}

TEST_F(OverlayLayers, HeaderPartsAndHostsFollowThePageAndTheTasks) {
    static constexpr const char* kSlots[] = {
        "back_bar_slot",          "tool_header_status_slot",     "network_view_strip_slot",
        "page_header_slot",       "network_task_indicator_slot", "header_busy_indicator_slot",
        "tool_page_toolbar_slot", "refresh_button_slot",         "page_host_slot",
        "cleanup_tools_host_slot"};
    auto shown = [&] {
        std::vector<std::string> out;
        for (const char* name : kSlots) {
            if (active(name)) out.push_back(name);
        }
        return out;
    };
    struct Case {
        const char* what;
        int page, tool, view;
        bool busy, dns_testing, scope_shown;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"start", 0, 0, 0, false, false, true, {"page_header_slot", "refresh_button_slot", "page_host_slot"}},
        {"busy",
         0,
         0,
         0,
         true,
         false,
         true,
         {"page_header_slot", "header_busy_indicator_slot", "refresh_button_slot", "page_host_slot"}},
        {"clean page without a tool",
         2,
         0,
         0,
         false,
         false,
         true,
         {"page_header_slot", "refresh_button_slot", "page_host_slot"}},
        {"tool index off the clean page",
         3,
         4,
         0,
         false,
         false,
         true,
         {"page_header_slot", "refresh_button_slot", "page_host_slot"}},
        {"tool page",
         2,
         1,
         0,
         false,
         false,
         true,
         {"back_bar_slot", "tool_header_status_slot", "tool_page_toolbar_slot", "cleanup_tools_host_slot"}},
        {"duplicate tool on its scope view",
         2,
         5,
         0,
         false,
         false,
         true,
         {"back_bar_slot", "tool_header_status_slot", "cleanup_tools_host_slot"}},
        {"duplicate tool past its scope view",
         2,
         5,
         0,
         false,
         false,
         false,
         {"back_bar_slot", "tool_header_status_slot", "tool_page_toolbar_slot", "cleanup_tools_host_slot"}},
        {"network home with a task flag",
         5,
         0,
         0,
         true,
         true,
         true,
         {"page_header_slot", "header_busy_indicator_slot", "refresh_button_slot", "page_host_slot"}},
        {"network view",
         5,
         0,
         3,
         false,
         false,
         true,
         {"back_bar_slot", "network_view_strip_slot", "page_header_slot", "page_host_slot"}},
        {"network view with a task while busy",
         5,
         0,
         3,
         true,
         true,
         true,
         {"back_bar_slot", "network_view_strip_slot", "page_header_slot", "network_task_indicator_slot",
          "page_host_slot"}},
        {"network view index off the network page",
         0,
         0,
         3,
         true,
         true,
         true,
         {"page_header_slot", "header_busy_indicator_slot", "refresh_button_slot", "page_host_slot"}},
    };
    for (const Case& c : cases) {
        mw.set_current_page(c.page);
        mw.set_cleanup_tool_index(c.tool);
        mw.set_network_view_index(c.view);
        mw.set_busy(c.busy);
        mw.set_dns_testing(c.dns_testing);
        mw.set_duplicate_scope_shown(c.scope_shown);
        EXPECT_EQ(shown(), c.expected) << c.what;
    }

    std::vector<std::string> order;
    for (QQuickItem* child : item("header_row")->childItems())
        order.push_back(child->objectName().toStdString());
    EXPECT_EQ(order, (std::vector<std::string>{"back_bar_slot", "header_title_column", "header_filler",
                                               "network_task_indicator_slot", "header_busy_indicator_slot",
                                               "tool_page_toolbar_slot", "refresh_button_slot"}));
}

TEST_F(OverlayLayers, EveryNetworkTaskFlagCountsInsideANetworkView) {
    mw.set_current_page(5);
    mw.set_network_view_index(1);
    mw.set_busy(true);
    const std::vector<std::function<void(bool)>> flags = {
        [&](bool v) { mw.set_network_info_loading(v); }, [&](bool v) { mw.set_network_diagnosing(v); },
        [&](bool v) { mw.set_network_repairing(v); },    [&](bool v) { mw.set_dns_testing(v); },
        [&](bool v) { mw.set_dns_applying(v); },         [&](bool v) { mw.set_speed_test_running(v); }};
    for (std::size_t i = 0; i < flags.size(); ++i) {
        flags[i](true);
        EXPECT_TRUE(active("network_task_indicator_slot")) << i;
        EXPECT_FALSE(active("header_busy_indicator_slot")) << i;
        flags[i](false);
        EXPECT_FALSE(active("network_task_indicator_slot")) << i;
        EXPECT_TRUE(active("header_busy_indicator_slot")) << i;
    }
}

TEST(OverlayLayersLoad, EveryLayerAndViewLoadsWithoutWarnings) {
    MainWindow mw;
    MainWindowAdapter adapter(mw);
    MainWindowAdapter::set_instance(&adapter);
    WarningCollector warnings;
    {
        QQmlApplicationEngine engine;
        engine.load(QUrl(QStringLiteral("qrc:/Brenvo/Main.qml")));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(test::wait_for_first_frame(window));
        mw.set_software_rows(std::vector<rows::SoftwareEntry>(1));
        mw.set_selected_software_row(0);
        mw.set_help_menu_open(true);
        mw.set_software_menu_open(true);
        mw.set_software_details_open(true);
        mw.set_residue_dialog_open(true);
        mw.set_delete_confirm_open(true);
        mw.set_repair_confirm_open(true);
        mw.set_update_dialog_open(true);
        mw.set_settings_open(true);
        mw.set_about_open(true);
        mw.set_current_page(5);
        for (int i = 0; i < 5; ++i) mw.set_network_view_index(i);
        pump_until([] { return false; }, 50);
        mw.set_software_rows({});
        mw.set_help_menu_open(false);
        mw.set_settings_open(false);
        mw.set_current_page(0);
        pump_until([] { return false; }, 50);
    }
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
    MainWindowAdapter::set_instance(nullptr);
}

}  // namespace
}  // namespace brenvo::ui
