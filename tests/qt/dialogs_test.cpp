// The dialogs, the help menu and their scrims over the real window,
// offscreen: geometry, which clicks close what, the update dialog's states as
// the backend writes them, the settings written back through the window's
// trackers, and nothing beneath a modal layer reacting to wheel or keys.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/offline_network.h"
#include "backend/frame/handlers.h"
#include "backend/update/maker_service.h"
#include "backend/update/update_flow.h"
#include "core/backend_sync.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/settings_records.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_http.h"
#include "platform/http.h"
#include "platform/linux/registry_store.h"
#include "platform/registry.h"
#include "platform/win_env.h"
#include "qml_support.h"
#include "support.h"
#include "theme/theme.h"
#include "widget_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"
#include "window/window_logic.h"

namespace brenvo::ui {
namespace {

using test::pump_until;
using test::rect_in;

// The warnings seen, less the offscreen platform's note that it keeps no
// size hints (the tests shrink the window below its usual minimum).
QStringList qml_warnings(const test::WarningCollector& collector) {
    QStringList out = collector.warnings();
    out.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    return out;
}

// The program's window over a port, loaded offscreen with the pinned font.
class WindowScene {
public:
    explicit WindowScene(MainWindow& mw) : adapter_(mw) {
        MainWindowAdapter::set_instance(&adapter_);
        font_ = test::pin_cjk_font();
        engine_ = std::make_unique<QQmlApplicationEngine>();
        window_ = test::load_main_window(*engine_);
    }
    ~WindowScene() {
        test::set_dark_theme(false);
        engine_.reset();
        MainWindowAdapter::set_instance(nullptr);
    }

    bool ok() const { return window_ != nullptr && font_ == QStringLiteral("Noto Sans CJK SC"); }
    QQuickWindow* window() const { return window_; }
    QQmlEngine& engine() const { return *engine_; }

    QQuickItem* find(const QString& name) const { return test::find_item(window_->contentItem(), name); }
    QQuickItem* find(const char* name) const { return find(QString::fromLatin1(name)); }
    // A child of `root` by name; the dialogs reuse names such as "section_body".
    static QQuickItem* in(QQuickItem* root, const char* name) {
        return root ? test::find_item(root, QString::fromLatin1(name)) : nullptr;
    }
    QRectF rect(QQuickItem* item) const { return item ? rect_in(item, window_->contentItem()) : QRectF(); }
    QRectF rect(const char* name) const { return rect(find(name)); }

    // Layouts and loaders catch up as the next frame would.
    void settle() const {
        QCoreApplication::processEvents();
        window_->grabWindow();
    }
    void click_at(QPointF p) const {
        settle();
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, p.toPoint());
        settle();
    }
    void click(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        click_at(rect(item).center());
    }
    void click(const char* name) const {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name;
        click(item);
    }
    void wheel_at(QPointF p) const {
        QWheelEvent event(p, window_->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window_, &event);
    }
    void type(const char* keys) const {
        for (const char* k = keys; *k; ++k) QTest::keyClick(window_, *k);
    }
    // The window's content at another size (below its usual minimum too).
    bool resize(int width, int height) const {
        window_->setMinimumSize(QSize(100, 100));
        window_->resize(width, height);
        const bool done =
            pump_until([&] { return window_->width() == width && window_->height() == height; });
        settle();
        return done;
    }

private:
    MainWindowAdapter adapter_;
    QString font_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
};

// ---- Dialogs over a bare port: every callback is recorded, none handled.

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        auto record = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        mw.on_keep_uninstall_residue(record("keep_uninstall_residue"));
        mw.on_cancel_repair_action(record("cancel_repair_action"));
        mw.on_run_repair_action(record("run_repair_action"));
        mw.on_delete_selected_large_files(record("delete_selected_large_files"));
        mw.on_delete_large_file(
            [this](int row) { calls.push_back("delete_large_file " + std::to_string(row)); });
        mw.on_help_menu_action(
            [this](int code) { calls.push_back("help_menu_action " + std::to_string(code)); });
        mw.on_open_link([this](const std::string& url) { calls.push_back("open_link " + url); });
        mw.on_dismiss_update(record("dismiss_update"));
        mw.on_update_now(record("update_now"));
        mw.on_close_window(record("close_window"));
        mw.on_minimize_window(record("minimize_window"));
        mw.on_close_software_menu(record("close_software_menu"));
        mw.on_quit_app(record("quit_app"));
        scene = std::make_unique<WindowScene>(mw);
        ASSERT_TRUE(scene->ok());
        warnings = std::make_unique<test::WarningCollector>();
    }
    void TearDown() override {
        const QStringList seen = qml_warnings(*warnings);
        warnings.reset();
        scene.reset();
        EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
    }

    void open_batch_delete(int selected) {
        mw.set_delete_confirm_batch(true);
        mw.set_delete_confirm_row(-1);
        mw.set_delete_confirm_title("已选中的大文件");
        mw.set_delete_confirm_detail("将从扫描结果中删除当前选中的文件");
        mw.set_delete_confirm_summary("共 " + std::to_string(selected) + " 项");
        mw.set_delete_confirm_open(true);
    }
    void open_row_delete(int row, const std::string& name, const std::string& size, const std::string& path) {
        mw.set_delete_confirm_batch(false);
        mw.set_delete_confirm_row(row);
        mw.set_delete_confirm_title(name);
        mw.set_delete_confirm_detail(path);
        mw.set_delete_confirm_summary(size);
        mw.set_delete_confirm_open(true);
    }
    QString text_of(const char* name) const {
        QQuickItem* item = scene->find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    // A point of the window that no dialog covers.
    static QPointF beside_the_dialogs() { return QPointF(30, 650); }

    MainWindow mw;
    std::unique_ptr<WindowScene> scene;
    std::unique_ptr<test::WarningCollector> warnings;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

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

// Whether the scroll view's vertical bar is there to see and use.
bool vertical_bar_shown(QQuickItem* scroll_view) {
    return test::scroll_bar_drawn(test::vertical_scroll_bar(scroll_view));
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

TEST_F(Dialogs, DeleteConfirmationFollowsTheWindowSize) {
    struct Case {
        int w, h;
        QRectF dialog;
        double hint_width;
    };
    open_batch_delete(3);
    for (const Case& c :
         {Case{1000, 700, {220, 190, 560, 320}, 312}, Case{900, 660, {170, 170, 560, 320}, 312},
          Case{500, 350, {24, 46, 452, 294}, 204}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ASSERT_TRUE(scene->resize(c.w, c.h));
        const QRectF d = c.dialog;
        EXPECT_EQ(scene->rect("delete_confirm_dialog"), d);
        EXPECT_EQ(scene->rect("delete_confirm_shadow"),
                  QRectF(d.x() + 4, d.y() + 6, d.width() - 8, d.height() - 2));
        EXPECT_EQ(scene->rect("delete_confirm_notice"), QRectF(d.x() + 22, d.y() + 96, d.width() - 44, 112));
        EXPECT_EQ(scene->rect("delete_confirm_hint").width(), c.hint_width);
        // From the right: 18 margin, "确认删除", 10, "取消", 18, the hint.
        const QRectF confirm = scene->rect("delete_confirm_button");
        const QRectF cancel = scene->rect("delete_cancel_button");
        EXPECT_EQ(confirm, QRectF(d.right() - 125, d.bottom() - 72 + 14.5, 106, 42));
        EXPECT_EQ(cancel, QRectF(confirm.x() - 10 - 72, confirm.y(), 72, 42));
        EXPECT_EQ(scene->rect("delete_confirm_hint").right() + 18, cancel.x());
    }
}

TEST_F(Dialogs, DeleteConfirmationNamesTheRequestAndHandsItOn) {
    open_batch_delete(3);
    scene->settle();
    EXPECT_EQ(text_of("delete_confirm_title"), "确认批量删除大文件");
    EXPECT_EQ(text_of("delete_confirm_name"), "已选中的大文件");
    EXPECT_EQ(text_of("delete_confirm_size"), "共 3 项");
    EXPECT_EQ(text_of("delete_confirm_path"), "将从扫描结果中删除当前选中的文件");
    scene->click("delete_confirm_button");
    EXPECT_EQ(calls, Calls{"delete_selected_large_files"});
    EXPECT_FALSE(mw.get_delete_confirm_open());

    struct Case {
        bool batch;
        int row;
        Calls fired;
    };
    // The batch flag decides first; a row below 0 only closes.
    for (const Case& c : {Case{false, 5, {"delete_large_file 5"}}, Case{false, 0, {"delete_large_file 0"}},
                          Case{true, 4, {"delete_selected_large_files"}}, Case{false, -1, {}}}) {
        calls.clear();
        open_row_delete(c.row, "video.mkv", "4.2 GB", "D:\\media\\video.mkv");
        mw.set_delete_confirm_batch(c.batch);
        scene->settle();
        EXPECT_EQ(text_of("delete_confirm_title"), c.batch ? "确认批量删除大文件" : "确认删除大文件");
        scene->click("delete_confirm_button");
        EXPECT_EQ(calls, c.fired) << c.batch << " " << c.row;
        EXPECT_FALSE(mw.get_delete_confirm_open());
    }

    calls.clear();
    const std::string long_name(200, 'n');
    open_row_delete(2, long_name, std::string(120, '9') + " GB", "C:\\" + std::string(300, 'p'));
    scene->settle();
    EXPECT_EQ(text_of("delete_confirm_name").toStdString(), long_name);
    EXPECT_EQ(scene->find("delete_confirm_name")->property("elide").toInt(), Qt::ElideRight);
    EXPECT_EQ(scene->find("delete_confirm_path")->property("elide").toInt(), Qt::ElideRight);
    EXPECT_EQ(scene->find("delete_confirm_size")->property("elide").toInt(), Qt::ElideNone);
    scene->click("delete_cancel_button");
    EXPECT_FALSE(mw.get_delete_confirm_open());
    EXPECT_EQ(calls, Calls{});
    EXPECT_EQ(mw.get_delete_confirm_row(), 2) << "the texts stay until the next opening";
}

TEST_F(Dialogs, ActionConfirmationGeometryAndScrolling) {
    mw.set_repair_confirm_open(true);
    struct Case {
        int w, h;
        QRectF dialog;
        bool scrolls;
    };
    for (const Case& c :
         {Case{1280, 800, {290, 132, 700, 536}, false}, Case{700, 560, {24, 46, 652, 504}, true}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ASSERT_TRUE(scene->resize(c.w, c.h));
        const QRectF d = c.dialog;
        const double vw = d.width() - 32;
        EXPECT_EQ(scene->rect("action_confirm_dialog"), d);
        QQuickItem* body = scene->find("action_confirm_body");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(scene->rect(body), QRectF(d.x(), d.y() + 76, d.width(), d.height() - 152));
        EXPECT_EQ(body->property("contentWidth").toDouble(), vw);
        EXPECT_EQ(body->property("contentHeight").toDouble(), std::max(d.height() - 152, 372.0));
        const QRectF run = scene->rect("action_section_run");
        EXPECT_EQ(run.size(), QSizeF(vw - 36, 92));
        EXPECT_EQ(scene->rect("action_section_effect").size(), QSizeF((vw - 48) / 2, 132));
        EXPECT_EQ(scene->rect("action_section_feedback").x() - scene->rect("action_section_effect").right(),
                  12);
        EXPECT_EQ(scene->rect("action_section_caution").y() - run.y(), 248);
        EXPECT_EQ(scene->rect("repair_confirm_button"),
                  QRectF(d.right() - 119, d.bottom() - 76 + 16.5, 100, 42));
        EXPECT_EQ(scene->rect("repair_cancel_button").right() + 10, scene->rect("repair_confirm_button").x());
        EXPECT_EQ(scene->rect("repair_close_button"), QRectF(d.right() - 53, d.y() + 22, 34, 34));
        // The vertical bar shows exactly when the 372 of content do not fit.
        EXPECT_EQ(vertical_bar_shown(body), c.scrolls);
    }
}

TEST_F(Dialogs, ActionConfirmationShowsTheActionAndAnswersThroughTheBackend) {
    mw.set_repair_confirm_title("清理 DNS 缓存");
    mw.set_repair_confirm_action("将立即清空本机 DNS 解析缓存，不会修改网卡 DNS 服务器设置。");
    mw.set_repair_confirm_effect("效果");
    mw.set_repair_confirm_feedback("反馈");
    mw.set_repair_confirm_caution("注意");
    mw.set_repair_confirm_open(true);
    scene->settle();
    QQuickItem* dialog = scene->find("action_confirm_dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text_of("action_confirm_title"), "清理 DNS 缓存");
    const std::vector<std::pair<const char*, const char*>> sections = {
        {"action_section_run", "将立即清空本机 DNS 解析缓存，不会修改网卡 DNS 服务器设置。"},
        {"action_section_effect", "效果"},
        {"action_section_feedback", "反馈"},
        {"action_section_caution", "注意"}};
    for (const auto& [section, body] : sections) {
        QQuickItem* card = scene->find(section);
        EXPECT_EQ(WindowScene::in(card, "section_body")->property("text").toString(), QString::fromUtf8(body))
            << section;
    }
    EXPECT_EQ(
        WindowScene::in(scene->find("action_section_caution"), "section_label")->property("text").toString(),
        "执行前请注意");
    mw.set_repair_confirm_title("");
    EXPECT_EQ(text_of("action_confirm_title"), "确认执行修复");

    // Between the controls the card swallows the press.
    scene->click_at(scene->rect("action_section_effect").center());
    scene->click("action_confirm_note");
    EXPECT_EQ(calls, Calls{});
    struct Case {
        const char* button;
        Calls fired;
    };
    for (const Case& c : {Case{"repair_confirm_button", {"run_repair_action"}},
                          Case{"repair_cancel_button", {"cancel_repair_action"}},
                          Case{"repair_close_button", {"cancel_repair_action"}}}) {
        calls.clear();
        scene->click(c.button);
        EXPECT_EQ(calls, c.fired) << c.button;
        EXPECT_TRUE(mw.get_repair_confirm_open()) << "the backend's handler closes it";
    }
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

// ---- The update dialog as the backend's update flow writes it.

constexpr const char* kApi = "https://update.test.localhost/api";
constexpr const char* kInstaller = "https://dl.test.localhost/setup.exe";

class BackendDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        set_http_service_for_testing(&http);
        MakerServiceConfig config;
        config.api_address = kApi;
        set_maker_service_config_for_testing(&config);
        env.set("TMP", temp.path().string());
        set_windows_environment_for_testing(&env);
        set_registry_for_testing(&registry);
        h.state()->settings_path = temp / "cfg" / "brenvo" / "settings.json";
        logic = std::make_unique<WindowLogic>(*h.window, h.loop);
        logic->set_theme_dark_sink([](bool dark) { test::set_dark_theme(dark); });
        h.install_handlers();
        h.window->on_dismiss_update([this] {
            ++dismissals;
            on_dismiss_update(h.backend);
        });
        h.window->on_quit_app([] {});
        scene = std::make_unique<WindowScene>(*h.window);
        ASSERT_TRUE(scene->ok());
        warnings = std::make_unique<test::WarningCollector>();
    }
    void TearDown() override {
        const QStringList seen = qml_warnings(*warnings);
        warnings.reset();
        scene.reset();
        logic.reset();
        wait_for_settings_saves();
        set_registry_for_testing(nullptr);
        set_http_service_for_testing(nullptr);
        set_maker_service_config_for_testing(nullptr);
        set_windows_environment_for_testing(nullptr);
        EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
    }

    void offer(const std::string& data_json) {
        http.reply(kApi, test::FakeHttp::Canned{200, R"({"code":1,"data":)" + data_json + "}"});
    }
    // The window's timers and trackers and the backend's workers, then a frame.
    void settle() {
        h.settle();
        scene->settle();
    }
    QString text_of(const char* name) const {
        QQuickItem* item = scene->find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    bool shown(const char* name) const {
        QQuickItem* item = scene->find(name);
        return item && item->isVisible();
    }
    // The rows between the title and the buttons, top to bottom.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const char* slot : {"update_connecting_slot", "update_version_slot", "update_download_slot",
                                 "update_changelog_slot", "update_status_slot", "update_mandatory_slot"}) {
            if (shown(slot)) out.push_back(slot);
        }
        return out;
    }
    std::vector<std::string> buttons() const {
        std::vector<std::string> out;
        for (const char* b : {"update_close_button", "update_later_button", "update_now_button"}) {
            if (shown(b)) out.push_back(b);
        }
        return out;
    }

    test::TempDir temp;
    test::FakeHttp http;
    WindowsEnvironment env;
    RegistryStore registry{temp / "registry.json"};
    test::BackendHarness h;
    std::unique_ptr<WindowLogic> logic;
    std::unique_ptr<WindowScene> scene;
    std::unique_ptr<test::WarningCollector> warnings;
    int dismissals = 0;
};

using Names = std::vector<std::string>;

TEST_F(BackendDialogs, UpdateDialogFollowsTheCheckTheOfferAndTheDownload) {
    offer(R"({"version":"1.0.5","downurl":")" + std::string(kInstaller) +
          R"(","updatelog":"<p>修复若干问题</p><p>提升速度</p>"})");
    http.reply(kInstaller, test::FakeHttp::Canned{200, "MZ not signed"});
    scene->click("help_button");
    scene->click("help_entry_update");
    scene->settle();

    // Checking: nothing closes it, the backdrop ignores clicks.
    ASSERT_TRUE(h.window->get_update_dialog_open());
    EXPECT_EQ(scene->rect("update_panel"), QRectF(240, 120, 520, 460));
    EXPECT_EQ(text_of("update_title"), "正在检查更新");
    EXPECT_EQ(rows(), Names{"update_connecting_slot"});
    EXPECT_EQ(buttons(), Names{});
    EXPECT_EQ(text_of("update_connecting_status"), "正在检查更新...");
    EXPECT_EQ(scene->rect("update_connecting").height(), 460 - 44 - 34 - 42 - 2 * 14)
        << "takes all spare height";
    scene->click_at(QPointF(30, 650));
    EXPECT_EQ(dismissals, 0);

    // Offer: version line and notes; the close slot keeps the title still.
    settle();
    EXPECT_EQ(text_of("update_title"), "发现新版本");
    EXPECT_EQ(rows(), (Names{"update_version_slot", "update_changelog_slot"}));
    EXPECT_EQ(buttons(), (Names{"update_close_button", "update_later_button", "update_now_button"}));
    EXPECT_EQ(
        WindowScene::in(scene->find("update_latest_column"), "version_value")->property("text").toString(),
        "v1.0.5");
    EXPECT_EQ(
        WindowScene::in(scene->find("update_current_column"), "version_value")->property("text").toString(),
        "v1.0.0");
    EXPECT_EQ(text_of("update_changelog_body").toStdString(), h.window->get_update_log());
    EXPECT_TRUE(text_of("update_changelog_body").startsWith("修复若干问题"));
    EXPECT_FALSE(vertical_bar_shown(scene->find("update_changelog_scroll"))) << "short notes fit";
    EXPECT_EQ(scene->rect("update_changelog").height(), 200);
    EXPECT_EQ(scene->rect("update_version_line").height(), 98);

    // Downloading: the ring and the status line, no way to close.
    scene->click("update_now_button");
    EXPECT_EQ(text_of("update_title"), "正在下载更新");
    EXPECT_EQ(rows(), Names{"update_download_slot"});
    EXPECT_EQ(buttons(), Names{});
    EXPECT_EQ(text_of("update_download_status"), "正在连接...");
    EXPECT_EQ(scene->find("update_download_ring")->property("progress").toDouble(), 0.0);
    scene->click("update_title");
    EXPECT_EQ(dismissals, 0);

    // The signature does not verify: back to the offer, the program goes on.
    settle();
    EXPECT_EQ(text_of("update_title"), "发现新版本");
    EXPECT_EQ(rows(), (Names{"update_version_slot", "update_changelog_slot"}));
    EXPECT_EQ(h.window->get_update_status_text(),
              "下载失败：安装包签名校验失败：此系统无法验证安装包的数字签名");
    EXPECT_EQ(h.window->get_busy_text(), "下载更新失败");
    EXPECT_FALSE(h.loop.stopped());

    // A click on the panel's passive surface dismisses like one beside it;
    // one in the notes' scroll area does not.
    scene->click("update_changelog_body");
    EXPECT_EQ(dismissals, 0);
    EXPECT_TRUE(h.window->get_update_dialog_open());
    scene->click("update_title");
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(h.window->get_update_dialog_open());
}

TEST_F(BackendDialogs, MandatoryOfferCannotBeDismissed) {
    offer(R"({"version":"2.0","url":")" + std::string(kInstaller) + R"(","must":1})");
    start_update_check(h.backend, false);
    settle();
    ASSERT_TRUE(h.window->get_update_dialog_open());
    EXPECT_EQ(rows(), (Names{"update_version_slot", "update_changelog_slot", "update_mandatory_slot"}));
    EXPECT_EQ(buttons(), Names{"update_now_button"});
    EXPECT_EQ(text_of("update_changelog_body"), "暂无更新日志");
    const QRectF notice = scene->rect("update_mandatory_notice");
    EXPECT_EQ(scene->rect("update_changelog").height(), 200 - 14 - notice.height());
    EXPECT_GT(notice.height(), 0);
    for (QPointF at :
         {QPointF(30, 650), scene->rect("close_button").center(), scene->rect("update_title").center()})
        scene->click_at(at);
    EXPECT_EQ(dismissals, 0) << "the backdrop ignores every click";
    EXPECT_TRUE(h.window->get_update_dialog_open());
}

TEST_F(BackendDialogs, AutomaticOfferTurnsIntoTheDownloadByItself) {
    offer(R"({"version":"1.0.5","url":")" + std::string(kInstaller) + R"(","auto":1})");
    start_update_check(h.backend, false);
    settle();
    EXPECT_EQ(rows(), (Names{"update_version_slot", "update_changelog_slot"}));
    h.loop.advance(500);
    scene->settle();
    EXPECT_EQ(text_of("update_title"), "正在下载更新");
    EXPECT_EQ(rows(), Names{"update_download_slot"});
    EXPECT_EQ(buttons(), Names{});
    h.window->set_update_download_percent(45);
    scene->settle();
    EXPECT_EQ(scene->find("update_download_ring")->property("progress").toDouble(), 0.45);
}

TEST_F(BackendDialogs, NoOfferShowsTheResultAndAnyClickDismisses) {
    http.reply(kApi, test::FakeHttp::Canned{503, ""});
    start_update_check(h.backend, true);
    settle();
    EXPECT_EQ(text_of("update_title"), "检查更新");
    EXPECT_EQ(rows(), Names{"update_status_slot"});
    EXPECT_EQ(buttons(), Names{"update_close_button"});
    EXPECT_EQ(text_of("update_status_line"), "检查更新失败：网络请求失败（503 服务不可用）");
    scene->click_at(QPointF(30, 650));
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(h.window->get_update_dialog_open());
}

TEST_F(BackendDialogs, ChangelogIsPlainTextInAScrollingBox) {
    // Markup the service escaped comes out of the plain-text reduction as
    // characters; the box shows them as they are and loads nothing.
    const std::string img = "&lt;img src=&quot;http://127.0.0.1:9/x.png&quot;&gt;";
    std::string notes;
    for (int i = 0; i < 40; ++i)
        notes += "<p>&lt;b&gt;第 " + std::to_string(i) + " 项&lt;/b&gt; " + img + "</p>";
    offer(R"({"version":"1.0.5","url":")" + std::string(kInstaller) + R"(","updatelog":")" + notes + R"("})");
    start_update_check(h.backend, true);
    settle();
    QQuickItem* body = scene->find("update_changelog_body");
    ASSERT_NE(body, nullptr);
    const QString shown = body->property("text").toString();
    EXPECT_TRUE(shown.startsWith("<b>第 0 项</b> <img src=\"http://127.0.0.1:9/x.png\">\n\n<b>第 1 项</b>"))
        << shown.left(80).toStdString();
    EXPECT_EQ(body->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(shown, QString::fromStdString(h.window->get_update_log()));

    QQuickItem* scroll = scene->find("update_changelog_scroll");
    const QRectF section = scene->rect("update_changelog");
    const double title = scene->rect("update_changelog_title").height();
    EXPECT_EQ(section.height(), 200);
    EXPECT_EQ(scene->rect(scroll),
              QRectF(section.x() + 14, section.y() + 14 + title + 8, 520 - 44 - 28, 200 - title - 36));
    EXPECT_EQ(scroll->property("contentWidth").toDouble(), 520 - 44 - 28 - 32);
    EXPECT_EQ(body->width(), 520 - 44 - 28 - 32);
    EXPECT_GT(scroll->property("contentHeight").toDouble(), scene->rect(scroll).height())
        << "the long notes scroll";
    EXPECT_EQ(scroll->property("contentHeight").toDouble(), body->height());
    EXPECT_TRUE(vertical_bar_shown(scroll));
}

TEST_F(BackendDialogs, SettingsAreWrittenBackAndAFailedAutostartShowsIt) {
    scene->click("settings_button");
    ASSERT_TRUE(h.window->get_settings_open());
    QQuickItem* startup = WindowScene::in(scene->find("setting_startup"), "setting_switch");
    QQuickItem* tray = WindowScene::in(scene->find("setting_tray"), "setting_switch");
    ASSERT_TRUE(startup && tray);
    auto knob_x = [](QQuickItem* sw) { return WindowScene::in(sw, "toggle_knob")->x(); };
    EXPECT_EQ(knob_x(startup), 2);

    // On: the Run value is written and the switch stays on.
    scene->click(startup);
    EXPECT_TRUE(h.window->get_launch_on_startup());
    settle();
    EXPECT_EQ(h.window->get_busy_text(), "已开启开机启动");
    EXPECT_TRUE(h.state()->settings->launch_on_startup);
    EXPECT_TRUE(startup->property("checked").toBool());
    EXPECT_EQ(knob_x(startup), 24);

    // Off, refused by the registry: the backend writes the stored value back
    // and the switch follows it.
    registry.fail_next_operations(RegistryRoot::Hkcu, kRunKeyPath, 5, 10);
    scene->click(startup);
    EXPECT_FALSE(h.window->get_launch_on_startup());
    settle();
    EXPECT_EQ(h.window->get_busy_text(), "开机启动设置失败");
    EXPECT_TRUE(h.state()->settings->launch_on_startup);
    EXPECT_TRUE(h.window->get_launch_on_startup());
    EXPECT_TRUE(startup->property("checked").toBool());
    EXPECT_EQ(knob_x(startup), 24);
    EXPECT_EQ(test::color_of(startup), test::colour::accent.in(false));

    // The tray switch goes to the settings.
    scene->click(tray);
    settle();
    EXPECT_TRUE(h.state()->settings->minimize_to_tray);
    EXPECT_EQ(h.window->get_busy_text(), "设置已更新");

    // Reopening shows what the window holds now, changes made meanwhile included.
    h.window->set_settings_open(false);
    {
        brenvo::BackendSyncGuard sync(*h.window);
        h.window->set_tray_on_close(false);
    }
    h.window->set_settings_open(true);
    scene->settle();
    tray = WindowScene::in(scene->find("setting_tray"), "setting_switch");
    EXPECT_FALSE(tray->property("checked").toBool());
    EXPECT_TRUE(
        WindowScene::in(scene->find("setting_startup"), "setting_switch")->property("checked").toBool());
}

TEST_F(BackendDialogs, ThemeCardsSwitchTheWholeWindow) {
    scene->click("settings_button");
    QQuickItem* light = scene->find("theme_card_light");
    QQuickItem* dark = scene->find("theme_card_dark");
    ASSERT_TRUE(light && dark);
    EXPECT_TRUE(light->property("selected").toBool());
    EXPECT_FALSE(dark->property("selected").toBool());

    scene->click(dark);
    settle();
    EXPECT_TRUE(h.window->get_dark_mode());
    EXPECT_TRUE(ThemeGlobal::instance()->dark());
    EXPECT_TRUE(h.state()->settings->dark_mode);
    EXPECT_TRUE(h.window->get_settings_open()) << "the dialog stays open";
    EXPECT_TRUE(dark->property("selected").toBool());
    EXPECT_FALSE(light->property("selected").toBool());
    EXPECT_EQ(test::color_of(dark), test::colour::accent_faint.in(true));
    EXPECT_EQ(test::color_of(scene->find("settings_frame")), test::colour::surface.in(true));
    EXPECT_EQ(test::color_of(scene->find("settings_scrim")), QColor::fromRgb(0, 0, 0, 0x66));

    // The selected card again writes nothing new.
    const std::size_t writes = h.changes_of(PropertyId::dark_mode);
    scene->click(dark);
    settle();
    EXPECT_EQ(h.changes_of(PropertyId::dark_mode), writes);

    scene->click(light);
    settle();
    EXPECT_FALSE(h.window->get_dark_mode());
    EXPECT_FALSE(ThemeGlobal::instance()->dark());
    EXPECT_FALSE(h.state()->settings->dark_mode);
    EXPECT_EQ(test::color_of(light), test::colour::accent_faint.in(false));
    EXPECT_EQ(test::color_of(dark), test::colour::surface.in(false));
}

// ---- The QML engine fetches nothing from the network.

TEST(OfflineEngine, NothingNamedByARemoteAddressIsFetched) {
    // Whether a connection arrived before the picture's load ended. Each
    // attempt has its own listener, so no address repeats (images are cached).
    auto attempt = [&](QQmlEngine& engine) {
        QTcpServer listener;
        EXPECT_TRUE(listener.listen(QHostAddress::LocalHost));
        const QByteArray url = "http://127.0.0.1:" + QByteArray::number(listener.serverPort());
        const QByteArray qml =
            "import QtQuick\n"
            "Item {\n"
            "  Image { objectName: 'picture'; source: '" +
            url +
            "/a.png' }\n"
            "  Text { textFormat: Text.RichText; text: '<img src=\"" +
            url +
            "/b.png\">' }\n"
            "}\n";
        std::unique_ptr<QObject> root = test::create_qml(engine, qml);
        EXPECT_TRUE(root);
        if (!root) return false;
        QObject* picture = root->findChild<QObject*>(QStringLiteral("picture"));
        const int kError = 3;  // Image.Error
        pump_until([&] {
            return listener.hasPendingConnections() || picture->property("status").toInt() == kError;
        });
        QCoreApplication::processEvents();
        return listener.hasPendingConnections();
    };
    test::WarningCollector quiet;
    {
        QQmlEngine plain;
        ASSERT_TRUE(attempt(plain)) << "without the factory the image is requested, so the check can fail";
    }
    std::unique_ptr<QQmlEngine> engine = test::make_engine();
    EXPECT_FALSE(attempt(*engine));
    QQmlEngine offline;
    make_engine_offline(offline);
    EXPECT_FALSE(attempt(offline));
}

}  // namespace
}  // namespace brenvo::ui
