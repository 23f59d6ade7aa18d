// The dialogs as the backend writes them over the real window, offscreen:
// the update dialog's states along the update flow, the settings written back
// through the window's trackers, and the theme cards.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/update/maker_service.h"
#include "backend/update/update_flow.h"
#include "backend/wiring/desktop_handlers.h"
#include "core/backend_sync.h"
#include "core/settings.h"
#include "core/settings_records.h"
#include "dialog_scene.h"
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
#include "window/window_logic.h"

namespace brenvo::ui {
namespace {

using test::qml_warnings;
using test::vertical_bar_shown;
using test::WindowScene;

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

}  // namespace
}  // namespace brenvo::ui
