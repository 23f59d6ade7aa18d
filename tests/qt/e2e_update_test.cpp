// The update dialog and the other dialogs in the real program: the update
// check against a local TLS server standing for the maker's service and its
// download host, and every dialog drawn over the window in both themes.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "backend/update/maker_service.h"
#include "core/version.h"
#include "e2e_support.h"
#include "fakes/local_https_server.h"
#include "platform/http.h"
#include "qml_support.h"
#include "theme/theme.h"

namespace brenvo::test {
namespace {

// The maker's service on 127.0.0.1: the update check answers with an offer
// of 1.2.0 whose installer is on the same server; any other exchange gets a
// reply of no interest. While `hold` is set, the update check waits.
class MakerServer {
public:
    MakerServer() : server_([this](const RecordedRequest& r) { return answer(r); }) {
        if (!server_.ok()) return;
        set_http_trusted_ca_for_testing(server_.ca_file());
        config_.api_address = server_.url("/api");
        config_.download_timeout = std::chrono::milliseconds(5000);
        set_maker_service_config_for_testing(&config_);
    }
    ~MakerServer() {
        release();
        set_maker_service_config_for_testing(nullptr);
        set_http_trusted_ca_for_testing("");
    }
    bool ok() const { return server_.ok(); }
    const std::string& error() const { return server_.error(); }

    void hold() {
        std::lock_guard<std::mutex> lock(mu_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            held_ = false;
        }
        cv_.notify_all();
    }
    int update_checks() const { return checks_.load(); }
    int installer_requests() const { return installers_.load(); }

private:
    ScriptedReply answer(const RecordedRequest& r) {
        ScriptedReply reply;
        if (r.target == "/brenvo_setup.exe") {
            ++installers_;
            reply.body = "MZ" + std::string(60000, 'x');
            reply.body_writes = 6;
            return reply;
        }
        if (r.body.find("h=update") == std::string::npos) {
            reply.body = R"({"code":0,"message":"none"})";
            return reply;
        }
        ++checks_;
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [this] { return !held_; });
        reply.body =
            R"({"code":1,"data":{"version":"1.2.0","url":")" + server_.url("/brenvo_setup.exe") +
            R"(","updatelog":"<p>修复了若干问题</p><ul><li>扫描更快</li><li>&lt;b&gt;标记&lt;/b&gt;按原样显示</li></ul>"}})";
        return reply;
    }

    std::mutex mu_;
    std::condition_variable cv_;
    bool held_ = false;
    std::atomic<int> checks_{0};
    std::atomic<int> installers_{0};
    MakerServiceConfig config_;
    LocalHttpsServer server_;
};

// How a wait inside a running event loop ended.
enum class Waited { Done, ProgramEnded, TimedOut };

// Runs a real event loop until `done` holds: a program that ends its loop
// (the installer started, the program exits) ends this one too.
Waited run_until(const std::function<bool()>& done, int max_ms = 15000) {
    if (done()) return Waited::Done;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.exit(1);
    });
    QTimer::singleShot(max_ms, &loop, [&] { loop.exit(2); });
    poll.start();
    const int rc = loop.exec();
    return rc == 1 ? Waited::Done : rc == 2 ? Waited::TimedOut : Waited::ProgramEnded;
}

QString text_of(EndToEndApp& app, const char* name) {
    QQuickItem* item = app.item(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

QString text_in(EndToEndApp& app, const char* parent, const char* name) {
    QQuickItem* root = app.item(QString::fromLatin1(parent));
    QQuickItem* item = root ? find_item(root, QString::fromLatin1(name)) : nullptr;
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

bool offer_shown(EndToEndApp& app) {
    ui::MainWindow& w = app.port();
    return w.get_update_dialog_open() && w.get_update_available() && !w.get_update_checking() &&
           !w.get_update_downloading() && app.item(QStringLiteral("update_now_button")) != nullptr;
}

TEST(EndToEndUpdate, TheServicesOfferShowsAndARejectedInstallerReturnsToIt) {
    MakerServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    EndToEndApp app;
    ASSERT_TRUE(app.start());

    // The silent check at start-up finds the offer and opens the dialog.
    ASSERT_EQ(run_until([&] { return offer_shown(app); }), Waited::Done);
    app.settle();
    EXPECT_EQ(text_of(app, "update_title"), "发现新版本");
    EXPECT_EQ(text_in(app, "update_current_column", "version_value"), QString("v") + kCurrentVersion);
    EXPECT_EQ(text_in(app, "update_latest_column", "version_value"), "v1.2.0");
    // The notes as plain text: the markup the service escaped shows as characters.
    EXPECT_EQ(text_of(app, "update_changelog_body").toStdString(), app.port().get_update_log());
    EXPECT_TRUE(text_of(app, "update_changelog_body").contains("<b>标记</b>按原样显示"));
    EXPECT_TRUE(app.item(QStringLiteral("update_later_button"))->isVisible());

    // Put off, then asked for from the help menu: the dialog shows the check
    // running, then the offer again.
    ASSERT_TRUE(app.click(QStringLiteral("update_later_button")));
    ASSERT_EQ(run_until([&] { return !app.port().get_update_dialog_open(); }), Waited::Done);
    server.hold();
    ASSERT_TRUE(app.click(QStringLiteral("help_button")));
    ASSERT_TRUE(app.click(QStringLiteral("help_entry_update")));
    app.settle();
    EXPECT_EQ(text_of(app, "update_title"), "正在检查更新");
    EXPECT_EQ(text_of(app, "update_connecting_status"), "正在检查更新...");
    server.release();
    ASSERT_EQ(run_until([&] { return offer_shown(app); }), Waited::Done);
    EXPECT_EQ(server.update_checks(), 2);

    // "立即更新": the installer comes down, its signature is refused, the
    // dialog goes back to the offer and the program goes on. The download
    // from this machine may be over before the click returns, so what the
    // dialog went through is recorded as it is written, not looked at after.
    std::vector<bool> downloading_written;
    const ui::MainWindow::ObserverId watch = app.port().add_property_observer([&](ui::PropertyId id) {
        if (id == ui::PropertyId::update_downloading)
            downloading_written.push_back(app.port().get_update_downloading());
    });
    struct Unwatch {
        EndToEndApp& app;
        ui::MainWindow::ObserverId id;
        ~Unwatch() {
            if (app.started()) app.port().remove_observer(id);
        }
    } unwatch{app, watch};
    ASSERT_TRUE(app.click(QStringLiteral("update_now_button")));
    EXPECT_EQ(run_until([&] { return !app.port().get_update_downloading(); }), Waited::Done)
        << "the program ended instead of refusing the installer";
    EXPECT_EQ(downloading_written, (std::vector<bool>{true, false}))
        << "one download, then back to the offer";
    app.settle();
    EXPECT_EQ(server.installer_requests(), 1);
    EXPECT_TRUE(offer_shown(app));
    EXPECT_EQ(text_of(app, "update_title"), "发现新版本");
    EXPECT_EQ(app.port().get_update_status_text(),
              "下载失败：安装包签名校验失败：此系统无法验证安装包的数字签名");
    EXPECT_EQ(app.port().get_busy_text(), "下载更新失败");
    for (const FakeCall& call : app.programs().calls_of("powershell.exe"))
        EXPECT_EQ(call.last_arg().find("brenvo_install"), std::string::npos) << "no install script runs";
    EXPECT_TRUE(app.window()->isVisible());

    // Still answering: the offer can be put off.
    ASSERT_TRUE(app.click(QStringLiteral("update_later_button")));
    EXPECT_EQ(run_until([&] { return !app.port().get_update_dialog_open(); }), Waited::Done);
}

// ---- Every dialog over the window, light and dark

// A colour over `below` with `tint` ("#rrggbbaa") laid on it.
QColor tinted(const QColor& below, const char* tint) {
    const QColor t = ui::ThemeGlobal::instance()->rgba(QString::fromLatin1(tint));
    const double a = t.alphaF();
    auto mix = [a](int under, int over) { return static_cast<int>(std::lround(under * (1 - a) + over * a)); };
    return QColor(mix(below.red(), t.red()), mix(below.green(), t.green()), mix(below.blue(), t.blue()));
}

bool close_to(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

TEST(EndToEndDialogs, EachDialogOverTheWindowInBothThemes) {
    MakerServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    // The start-up check waits, so the dialog opens only when asked for.
    server.hold();
    EndToEndApp app;
    ASSERT_TRUE(app.start());
    ui::MainWindow& w = app.port();

    QTemporaryDir scratch;
    const QByteArray wanted = qgetenv("BRENVO_SHOTS_DIR");
    const QString out = wanted.isEmpty() ? scratch.path() : QString::fromLocal8Bit(wanted);
    ASSERT_TRUE(QDir().mkpath(out));

    // The large-file page's writes for one file.
    w.set_delete_confirm_batch(false);
    w.set_delete_confirm_row(0);
    w.set_delete_confirm_title("project_backup_2024.zip");
    w.set_delete_confirm_summary("4.21 GB");
    w.set_delete_confirm_detail("C:\\Users\\tester\\Downloads\\project_backup_2024.zip");

    struct Shot {
        const char* name;
        std::function<void()> open;
        std::function<bool()> shown;
        std::function<void()> close;
        const char* card;        // the dialog's card
        QPointF inside;          // a point of the card with nothing drawn on it
        const char* light_tint;  // what lies over the title bar in each theme, or nullptr
        const char* dark_tint;
    };
    const std::vector<Shot> shots = {
        {"delete",
         [&] { w.set_delete_confirm_open(true); },
         [&] { return w.get_delete_confirm_open(); },
         [&] { w.set_delete_confirm_open(false); },
         "delete_confirm_card",
         {300, 80},
         "#14203346",
         "#00000072"},
        {"repair",
         [&] { w.fire_request_repair_action(0); },
         [&] { return w.get_repair_confirm_open(); },
         [&] { w.fire_cancel_repair_action(); },
         "action_confirm_card",
         {400, 7},
         "#14203346",
         "#00000072"},
        {"help-menu",
         [&] { app.click(QStringLiteral("help_button")); },
         [&] { return w.get_help_menu_open(); },
         [&] { w.set_help_menu_open(false); },
         "help_menu_panel",
         {94, 4},
         nullptr,
         nullptr},
        {"about",
         [&] { w.set_about_open(true); },
         [&] { return w.get_about_open(); },
         [&] { w.set_about_open(false); },
         "about_panel",
         {300, 7},
         "#14203336",
         "#00000070"},
        {"settings",
         [&] { app.click(QStringLiteral("settings_button")); },
         [&] { return w.get_settings_open(); },
         [&] { w.set_settings_open(false); },
         "settings_panel",
         {400, 6},
         "#14203340",
         "#00000066"},
        {"update-checking",
         [&] {
             app.click(QStringLiteral("help_button"));
             app.click(QStringLiteral("help_entry_update"));
         },
         [&] { return w.get_update_dialog_open() && w.get_update_checking(); },
         // The answer ends the check and brings the offer.
         [&] { server.release(); },
         "update_panel",
         {260, 10},
         "#14203348",
         "#00000088"},
        {"update-offer",
         [] {},
         [&] { return offer_shown(app); },
         [&] { app.click(QStringLiteral("update_later_button")); },
         "update_panel",
         {260, 10},
         "#14203348",
         "#00000088"},
    };
    const QPointF title_bar_spot(400, 18);
    for (bool dark : {false, true}) {
        if (dark) {
            // Taken back to the checking state for the second round.
            server.hold();
            w.set_dark_mode(true);
            ASSERT_TRUE(app.wait_until([] { return ui::ThemeGlobal::instance()->dark(); }));
        }
        ui::ThemeGlobal* theme = ui::ThemeGlobal::instance();
        const QColor title_bar = app.grab().pixelColor(title_bar_spot.toPoint());
        EXPECT_EQ(title_bar, theme->panel()) << "the bare title bar";
        for (const Shot& s : shots) {
            SCOPED_TRACE(std::string(s.name) + (dark ? " dark" : " light"));
            s.open();
            ASSERT_TRUE(app.wait_until(s.shown));
            const QImage image = app.grab();
            ASSERT_TRUE(image.save(QStringLiteral("%1/%2-%3.png").arg(out, s.name, dark ? "dark" : "light")));
            QQuickItem* card = app.item(QString::fromLatin1(s.card));
            ASSERT_NE(card, nullptr);
            const QPoint inside = card->mapToScene(s.inside).toPoint();
            EXPECT_EQ(image.pixelColor(inside), theme->surface()) << "the card is drawn above everything";
            // The scrim lies over the title bar too (the help menu has none).
            const QColor over_title = image.pixelColor(title_bar_spot.toPoint());
            const char* tint = dark ? s.dark_tint : s.light_tint;
            const QColor expected = tint ? tinted(theme->panel(), tint) : theme->panel();
            EXPECT_TRUE(close_to(over_title, expected))
                << over_title.name().toStdString() << " vs " << expected.name().toStdString();
            s.close();
            ASSERT_TRUE(app.wait_until([&] { return !s.shown(); }));
        }
    }
    server.release();
}

}  // namespace
}  // namespace brenvo::test
