// The Qt glue of the windowed program, as it runs: the event loop's end, the
// window's start-up and teardown order, the window manager's close request,
// the tray's activations and the key hook.
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "app/key_hook.h"
#include "app/windowed_app.h"
#include "backend/wiring/desktop_handlers.h"
#include "backend/wiring/shortcuts.h"
#include "core/settings.h"
#include "platform/clipboard.h"
#include "platform/known_folders.h"
#include "platform/linux/registry_store.h"
#include "platform/process.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_translations.h"
#include "platform/qt/qt_tray.h"
#include "platform/shell.h"
#include "qml_support.h"
#include "support.h"
#include "test_paths.h"
#include "theme/app_look.h"
#include "theme/theme.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

using test::pump_until;

// ---- The event loop

TEST(QtLoopEnd, PostsAndTimersAfterTheStopAreDropped) {
    QtEventLoop loop;
    int ran = 0;
    loop.post([&] { ++ran; });  // queued before the stop, delivered after it
    loop.start_timer(std::chrono::milliseconds(0), [&] { ++ran; });
    loop.stop();
    std::thread worker([&] { loop.post([&] { ++ran; }); });
    worker.join();
    loop.post([&] { ++ran; });
    loop.start_timer(std::chrono::milliseconds(0), [&] { ++ran; });
    pump_until([] { return false; }, 100);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(loop.stopped());
}

TEST(QtLoopEnd, TheApplicationLoopEndingStopsItWithoutBeingTold) {
    QtEventLoop loop;
    int ran = 0;
    // quit() ends the application's loop even with a window that refuses the
    // window manager's close requests.
    QWindow window;
    window.show();
    class Refuse : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::Close) return false;
            e->ignore();
            return true;
        }
    } refuse;
    window.installEventFilter(&refuse);
    QTimer guard;  // a broken quit must fail the test, not hang it
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(10000);
    loop.post([&] {
        loop.quit();
        loop.post([&] { ++ran; });  // posted while the loop ends
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    guard.stop();
    EXPECT_TRUE(loop.stopped());
    loop.post([&] { ++ran; });
    pump_until([] { return false; }, 100);
    EXPECT_EQ(ran, 0);
}

// ---- The tray

// The stock dialogs speak Chinese: Qt's own catalogues (the widgets' and the
// Quick controls'), and nothing when the folder holds none.
TEST(QtTranslations, StockDialogTextsInChinese) {
    ASSERT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    QTranslator* translator = install_qt_translations(QCoreApplication::instance());
    ASSERT_NE(translator, nullptr) << "Qt's translations (qt6-translations-l10n) are missing";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Choose"), QStringLiteral("选择(&C)"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QTemporaryDir empty;
    EXPECT_EQ(install_qt_translations(QCoreApplication::instance(), empty.path()), nullptr);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

TEST(QtTray, LeftClickAndDoubleClickShowOtherActivationsDoNothing) {
    using R = QSystemTrayIcon;
    EXPECT_EQ(tray_activation_command(R::Trigger), TrayCommand::Show);
    EXPECT_EQ(tray_activation_command(R::DoubleClick), TrayCommand::Show);
    EXPECT_EQ(tray_activation_command(R::Context), std::nullopt);
    EXPECT_EQ(tray_activation_command(R::MiddleClick), std::nullopt);
    EXPECT_EQ(tray_activation_command(R::Unknown), std::nullopt);

    auto channel = std::make_shared<TrayChannel>();
    QtTrayIcon tray(TrayMenu{"Brenvo", "打开主界面", "退出软件"},
                    QIcon(QStringLiteral(":/Brenvo/assets/logo.png")), channel);
    EXPECT_EQ(tray.icon().toolTip(), QStringLiteral("Brenvo"));
    for (R::ActivationReason r : {R::Context, R::MiddleClick, R::Unknown, R::Trigger, R::DoubleClick})
        emit tray.icon().activated(r);
    EXPECT_EQ(channel->drain(), (std::vector<TrayCommand>{TrayCommand::Show, TrayCommand::Show}));

    const QList<QAction*> items = tray.menu().actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("打开主界面"));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("退出软件"));
    items[2]->trigger();
    items[0]->trigger();
    EXPECT_EQ(channel->drain(), (std::vector<TrayCommand>{TrayCommand::Quit, TrayCommand::Show}));
}

// An icon that cannot be loaded leaves no tray, for the loader's reason.
TEST(QtTray, AnIconThatCannotBeLoadedLeavesNoTray) {
    QtTrayFacility facility([](std::string* error) {
        *error = "找不到映像文件中指定的资源类型。 (os error 1813)";
        return QIcon();
    });
    std::string error;
    EXPECT_EQ(facility.create(TrayMenu{"Brenvo", "打开主界面", "退出软件"}, std::make_shared<TrayChannel>(),
                              &error),
              nullptr);
    EXPECT_EQ(error, "找不到映像文件中指定的资源类型。 (os error 1813)");
}

// ---- The key hook

class KeyHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.show();
        hook = std::make_unique<KeyHook>(&window, KeyHookActions{
                                                      [this](ShortcutEvent e) { taps.push_back(e); },
                                                      [this] { ++frame_changes; },
                                                      [this] { return now; },
                                                  });
    }
    void press(int key, bool repeat = false) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&window, &e);
        now += std::chrono::milliseconds(100);
    }
    void release(int key) {
        QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &e);
    }
    void tap(int key) {
        press(key);
        release(key);
    }

    QWindow window;
    std::unique_ptr<KeyHook> hook;
    std::vector<ShortcutEvent> taps;
    int frame_changes = 0;
    std::chrono::nanoseconds now{std::chrono::seconds(100)};
};

TEST_F(KeyHookTest, AltGrCountsAsTheRightAltAndRepeatsAreNoPresses) {
    EXPECT_EQ(hook_key(Qt::Key_Alt), HookKey::Alt);
    EXPECT_EQ(hook_key(Qt::Key_AltGr), HookKey::Alt);
    EXPECT_EQ(hook_key(Qt::Key_Control), HookKey::Ctrl);
    EXPECT_EQ(hook_key(Qt::Key_Shift), HookKey::Other);
    EXPECT_EQ(hook_key(Qt::Key_Meta), HookKey::Other);

    tap(Qt::Key_Alt);
    tap(Qt::Key_AltGr);  // left Alt, then right Alt
    press(Qt::Key_Control);
    press(Qt::Key_Control, /*repeat=*/true);  // held, not pressed again
    release(Qt::Key_Control);
    EXPECT_EQ(taps, (std::vector<ShortcutEvent>{ShortcutEvent::AltDoubleTap}));
    tap(Qt::Key_Control);
    EXPECT_EQ(taps, (std::vector<ShortcutEvent>{ShortcutEvent::AltDoubleTap, ShortcutEvent::CtrlDoubleTap}));
}

TEST_F(KeyHookTest, LosingTheFocusForgetsTheFirstPress) {
    for (QEvent::Type lost : {QEvent::FocusOut, QEvent::WindowDeactivate}) {
        tap(Qt::Key_Alt);
        if (lost == QEvent::FocusOut) {
            QFocusEvent e(QEvent::FocusOut);
            QCoreApplication::sendEvent(&window, &e);
        } else {
            QEvent e(lost);
            QCoreApplication::sendEvent(&window, &e);
        }
        tap(Qt::Key_Alt);  // 100 ms after the first, but the focus went in between
        EXPECT_TRUE(taps.empty()) << lost;
        now += std::chrono::seconds(1);
    }
    tap(Qt::Key_Alt);
    tap(Qt::Key_Alt);
    EXPECT_EQ(taps, (std::vector<ShortcutEvent>{ShortcutEvent::AltDoubleTap}));
    window.resize(640, 480);
    EXPECT_TRUE(pump_until([&] { return frame_changes > 0; }));
}

// ---- The window's session

// A tray whose icon notes, as it goes, what had already ended.
class RecordingTray : public TrayFacility {
public:
    struct Icon : TrayIcon {
        explicit Icon(RecordingTray* owner) : owner(owner) {}
        ~Icon() override {
            if (owner->on_removed) owner->on_removed();
            ++owner->removed;
        }
        RecordingTray* owner;
    };
    std::unique_ptr<TrayIcon> create(const TrayMenu&, std::shared_ptr<TrayChannel> channel,
                                     std::string*) override {
        this->channel = std::move(channel);
        ++created;
        return std::make_unique<Icon>(this);
    }
    std::shared_ptr<TrayChannel> channel;
    int created = 0;
    std::function<void()> on_removed;
    int removed = 0;
};

class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        // As the program sets it before its window exists; other tests pin fonts of their own.
        QApplication::setFont(ui::default_font());
        folders.set(KnownFolder::RoamingAppData, dir / "roaming");
        folders.set(KnownFolder::LocalAppData, dir / "local");
        set_known_folders_for_testing(&folders);
        set_registry_for_testing(&reg);
    }
    ~SessionTest() override {
        wait_for_settings_saves();
        set_registry_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
    }
    WindowedOptions options() {
        WindowedOptions o;
        o.tray = &tray;
        o.start_shortcut_poller = false;
        o.thread_starter = [this](std::function<void()>, std::string&) {  // no worker runs
            ++workers_started;
            return true;
        };
        return o;
    }
    void start() {
        ASSERT_EQ(session.load(), std::nullopt);
        session.setup(options());
    }
    // As the program starts: the setup while the window's files are read.
    void start_set_up_first() {
        session.begin_load();
        session.setup(options());
        ASSERT_EQ(session.load(), std::nullopt);
    }
    // Shown, with what comes after the first frame made.
    void show() {
        session.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(session.window()));
        ASSERT_TRUE(pump_until([&] { return tray.created == 1; }));
    }
    void close_request_from_the_window_manager() {
        // As the platform delivers it (sendEvent would clear the flag).
        QCloseEvent e;
        QSpontaneKeyEvent::setSpontaneous(&e);
        QCoreApplication::instance()->notify(session.window(), &e);
        close_accepted = e.isAccepted();
    }

    test::TempDir dir;
    KnownFolderTable folders;
    RegistryStore reg{dir / "registry.json"};
    RecordingTray tray;
    WindowedSession session;
    bool close_accepted = true;
    int workers_started = 0;
};

TEST_F(SessionTest, WindowIsShownOnlyAfterTheSetupFilledIt) {
    ASSERT_EQ(session.load(), std::nullopt);
    QQuickWindow* window = session.window();
    ASSERT_NE(window, nullptr);
    pump_until([] { return false; }, 50);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isExposed());
    EXPECT_EQ(session.port().get_busy_text(), "");

    session.setup(options());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(session.port().get_busy_text(), "就绪");
    session.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
}

// The dark theme of the settings holds from the first frame, whichever of
// the setup and the window comes first.
TEST_F(SessionTest, DarkThemeOfTheSettingsHoldsFromTheFirstFrameInEitherOrder) {
    for (bool set_up_first : {true, false}) {
        SCOPED_TRACE(set_up_first ? "setup first" : "window first");
        std::filesystem::create_directories(dir / "roaming" / "brenvo");
        std::ofstream(dir / "roaming" / "brenvo" / "settings.json") << R"({
            "auto_release_enabled": false, "auto_release_threshold": 82, "dark_mode": true,
            "minimize_to_tray": false, "launch_on_startup": false, "dns_preset": "Auto",
            "dns_custom_primary": "1.1.1.1", "dns_custom_secondary": "1.0.0.1", "page": "Dashboard"})";
        WindowedSession one;
        if (set_up_first) {
            one.begin_load();
            one.setup(options());
            ASSERT_EQ(one.load(), std::nullopt);
        } else {
            ASSERT_EQ(one.load(), std::nullopt);
            one.setup(options());
        }
        QColor first_frame;
        QObject::connect(
            one.window(), &QQuickWindow::frameSwapped, one.window(),
            [&] { first_frame = one.window()->color(); }, Qt::SingleShotConnection);
        one.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(one.window()));
        ASSERT_TRUE(pump_until([&] { return first_frame.isValid(); }));
        std::string dark_background;
        for (const auto& color : ui::theme_colors())
            if (color.name == "window_background") dark_background = std::string(color.dark);
        EXPECT_EQ(first_frame.name().toStdString(), dark_background);
        one.teardown();
        wait_for_settings_saves();
    }
}

TEST_F(SessionTest, SetUpBeforeTheWindowExistsItIsMadeFilledAndHookedAsAfter) {
    start_set_up_first();
    QQuickWindow* window = session.window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    // Made from the filled port: its first frame needs no second pass.
    EXPECT_EQ(session.port().get_busy_text(), "就绪");
    QQuickItem* nav = test::find_item(window->contentItem(), QStringLiteral("navigation_panel"));
    ASSERT_NE(nav, nullptr);
    int rows = 0;
    std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
        if (QString::fromLatin1(item->metaObject()->className()).startsWith(QStringLiteral("NavRow"))) ++rows;
        for (QQuickItem* child : item->childItems()) count(child);
    };
    count(nav);
    EXPECT_EQ(rows, 7);
    show();

    // The close filter, bound once the window existed.
    session.port().set_tray_on_close(true);
    close_request_from_the_window_manager();
    EXPECT_FALSE(close_accepted);
    EXPECT_TRUE(session.runtime().shell->hidden_to_tray());
}

TEST_F(SessionTest, StartUpTasksWaitForTheWindowWhenTheSetupCameFirst) {
    session.begin_load();
    session.setup(options());
    // The first of them (the status read) is due 32 ms after it is armed.
    pump_until([] { return false; }, 150);
    EXPECT_EQ(workers_started, 0) << "a start-up task ran before the window existed";
    ASSERT_EQ(session.load(), std::nullopt);
    EXPECT_TRUE(pump_until([&] { return workers_started > 0; }, 2000));
}

// The start makes the fonts of the first frame while the window's files are
// read: a text of another size or weight there would be made during the
// window's own making, and a listed font nothing uses is made for nothing.
TEST_F(SessionTest, FirstFrameFontsAreExactlyThoseItsTextsUse) {
    start_set_up_first();
    show();
    std::set<std::pair<int, int>> used;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        const QVariant font = item->property("font");
        if (font.canConvert<QFont>() && item->property("text").isValid() &&
            !item->property("text").toString().isEmpty()) {
            const QFont f = font.value<QFont>();
            used.insert({f.pixelSize(), f.weight()});
            EXPECT_EQ(f.families(), ui::default_font_families()) << item->objectName().toStdString();
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(session.window()->contentItem());
    std::set<std::pair<int, int>> listed;
    for (const QFont& f : ui::first_frame_fonts()) listed.insert({f.pixelSize(), f.weight()});
    for (const auto& [size, weight] : used)
        EXPECT_TRUE(listed.count({size, weight})) << size << " px, weight " << weight << " is not listed";
    for (const auto& [size, weight] : listed)
        EXPECT_TRUE(used.count({size, weight}))
            << size << " px, weight " << weight << " is listed but unused";
}

// The threads of this process by name.
int threads_named(const std::string& name) {
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) ++n;
    }
    return n;
}

// The global shortcuts count only once the window can be minimised; their
// poller holds a display connection of its own and reads it every 16 ms, so
// it starts after the first frame, not while the window is being made.
TEST_F(SessionTest, ShortcutPollerStartsAfterTheFirstFrame) {
    // A poller of an earlier session ends within one poll of its teardown.
    ASSERT_TRUE(pump_until([] { return threads_named(kShortcutThreadName) == 0; }));
    WindowedOptions with_poller = options();
    with_poller.start_shortcut_poller = true;
    int at_first_frame = -1;
    session.begin_load();
    session.setup(with_poller);
    ASSERT_EQ(session.load(), std::nullopt);
    QObject::connect(
        session.window(), &QQuickWindow::frameSwapped, session.window(),
        [&] { at_first_frame = threads_named(kShortcutThreadName); }, Qt::SingleShotConnection);
    EXPECT_EQ(threads_named(kShortcutThreadName), 0);
    show();
    EXPECT_EQ(at_first_frame, 0);
    EXPECT_TRUE(pump_until([] { return threads_named(kShortcutThreadName) == 1; }));
}

TEST_F(SessionTest, WindowAndTrayIconsAreMadeOnlyAfterTheFirstFrame) {
    QApplication::setWindowIcon(QIcon());
    start();
    int frames = 0;
    bool icons_before_the_first_frame = true;
    QObject::connect(session.window(), &QQuickWindow::frameSwapped, session.window(), [&] {
        if (frames++ == 0)
            icons_before_the_first_frame = tray.created > 0 || !QApplication::windowIcon().isNull();
    });
    EXPECT_EQ(tray.created, 0);
    show();
    EXPECT_GE(frames, 1);
    EXPECT_FALSE(icons_before_the_first_frame);
    // The sizes a desktop picks from, none larger than 256 px.
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_EQ(
        *std::max_element(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); }),
        QSize(256, 256));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    // Once: another frame makes neither again.
    session.window()->update();
    pump_until([] { return false; }, 50);
    EXPECT_EQ(tray.created, 1);
}

TEST_F(SessionTest, WindowManagersCloseFollowsTheCloseButtonsRule) {
    start();
    show();

    // Close to the tray: the window is minimised, not destroyed.
    session.port().set_tray_on_close(true);
    close_request_from_the_window_manager();
    EXPECT_FALSE(close_accepted);
    EXPECT_TRUE(session.runtime().shell->hidden_to_tray());
    EXPECT_TRUE(session.window()->windowStates() & Qt::WindowMinimized);
    EXPECT_EQ(tray.removed, 0);

    // Otherwise the program quits the way the close button does: the tray icon first.
    session.window()->showNormal();
    session.port().set_tray_on_close(false);
    close_request_from_the_window_manager();
    EXPECT_FALSE(close_accepted);
    EXPECT_EQ(tray.removed, 1);
    EXPECT_NE(session.window()->handle(), nullptr) << "the window itself stays until the teardown";

    // A close the program makes itself is not a request to route.
    QCloseEvent own;
    QCoreApplication::sendEvent(session.window(), &own);
    EXPECT_TRUE(own.isAccepted());
}

TEST_F(SessionTest, TeardownEndsPostsAndTimersBeforeTheTrayIconAndTheGlobalsGo) {
    start();
    show();
    Backend backend = session.runtime().backend;
    bool poster_attached_at_removal = true;
    bool loop_running_at_removal = true;
    bool window_visible_at_removal = true;
    tray.on_removed = [&] {
        poster_attached_at_removal = backend.ui->attached();
        loop_running_at_removal = !session.loop().stopped();
        window_visible_at_removal = session.window()->isVisible();
    };
    int ran = 0;
    ASSERT_TRUE(backend.post([&] { ++ran; }));  // queued, not yet run
    session.loop().start_timer(std::chrono::milliseconds(0), [&] { ++ran; });
    ASSERT_NE(window_shell(), nullptr);

    session.teardown();
    EXPECT_EQ(tray.removed, 1);
    EXPECT_FALSE(window_visible_at_removal);
    EXPECT_FALSE(poster_attached_at_removal);
    EXPECT_FALSE(loop_running_at_removal);
    EXPECT_FALSE(backend.post([&] { ++ran; }));
    pump_until([] { return false; }, 100);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(window_shell(), nullptr);
    EXPECT_EQ(file_manager(), nullptr);
    EXPECT_TRUE(clipboard().set_text("x").has_value()) << "the session's clipboard is gone";
    session.teardown();  // a second teardown changes nothing
    EXPECT_EQ(tray.removed, 1);
}

// ---- The program without a display

TEST(NoDisplay, ErrorOnStandardErrorAndExitCodeOne) {
    // Displays that cannot exist, so that no server another program runs on
    // this machine can answer: none named at all, and an empty name.
    struct Case {
        const char* what;
        std::optional<std::string> display;  // nullopt: no DISPLAY in the environment
    };
    for (const Case& c : {Case{"no DISPLAY", std::nullopt}, Case{"empty DISPLAY", std::string()}}) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // A malformed environment table on the way is reported and left out.
        test::write_file(dir / "data/brenvo-platform/environment.json", R"({"TEMP": 1})");
        test::ScopedEnvironmentVariable display("DISPLAY");
        ::unsetenv("DISPLAY");
        ProcessStart start;
        start.program = test_paths::executable;
        start.extra_env = {{"QT_QPA_PLATFORM", "xcb"},
                           {"WAYLAND_DISPLAY", ""},
                           {"XDG_DATA_HOME", (dir / "data").string()},
                           {"XDG_CONFIG_HOME", (dir / "config").string()}};
        if (c.display) start.extra_env.emplace_back("DISPLAY", *c.display);
        ProcessOutcome outcome = run_process(start);
        ASSERT_TRUE(std::holds_alternative<ProcessResult>(outcome));
        const ProcessResult& r = std::get<ProcessResult>(outcome);
        EXPECT_EQ(r.exit_code, 1u) << r.stderr_bytes;
        const std::string err = "\n" + r.stderr_bytes;
        const std::size_t line = err.find("\nError: ");
        ASSERT_NE(line, std::string::npos) << r.stderr_bytes;
        EXPECT_GT(err.find('\n', line + 1), line + 8) << "the failure's text follows";
        EXPECT_NE(r.stderr_bytes.find("environment.json：变量 TEMP 的值应为文本"), std::string::npos)
            << r.stderr_bytes;
    }
}

}  // namespace
}  // namespace brenvo
