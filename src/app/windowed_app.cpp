#include "app/windowed_app.h"

#include <QtQml/qqmlextensionplugin.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlError>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/close_request.h"
#include "app/key_hook.h"
#include "app/offline_network.h"
#include "backend/update/update_flow.h"
#include "backend/wiring/app_setup.h"
#include "backend/wiring/desktop_handlers.h"
#include "backend/wiring/shortcuts.h"
#include "platform/icon_extract.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_event_loop.h"
#ifndef _WIN32
#include "platform/qt/qt_file_manager.h"
#include "platform/qt/qt_icon_extractor.h"
#endif
#include "pictures/logo.h"
#include "platform/qt/qt_native_window.h"
#include "platform/qt/qt_translations.h"
#include "platform/qt/qt_tray.h"
#include "platform/shell.h"
#include "theme.h"
#include "theme/app_look.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"
#include "window/window_logic.h"

// The QML module is linked statically; its plugin registers the types.
Q_IMPORT_QML_PLUGIN(BrenvoPlugin)

namespace brenvo {
namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "Error: %s\n", what.c_str());
    return 1;
}

// Qt ends the process with abort() on a fatal failure of its own, the
// platform that cannot start without a display first of all. The program's
// rule for a failing UI toolkit is "Error: " and the text, exit code 1.
QtMessageHandler g_previous_handler = nullptr;

void message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (g_previous_handler) {
            g_previous_handler(type, context, message);
        } else {
            std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
        }
        return;
    }
    std::fprintf(stderr, "Error: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

// Made once for the window and the tray alike, and only after the first
// frame, from the logo the window shows. The window takes the sizes a
// desktop asks for, up to 256 px, so the icon property the window carries to
// X is a third of the 512 px image's megabyte. Never destroyed, so it cannot
// outlive the application's pixmaps.
QIcon program_logo() {
    static const QIcon* logo = [] {
        const QImage image = ui::logo_image();
        auto* icon = new QIcon;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            icon->addPixmap(
                QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        return icon;
    }();
    return *logo;
}

// The module plugins the first frame's imports bring (the layouts, the
// worker script of QtQml), which the QML loader's thread would open one after
// another while the window's thread waits for it. Opened on another thread
// before the loader needs them, they are found open. Read from each module's
// qmldir, so a module whose plugin is not a file of its own opens nothing.
// The controls and their style are no part of the first frame: the loader
// opens them just after it, while the window's thread goes on.
void open_first_frame_plugins() {
    static const char* const kModules[] = {"QtQml/WorkerScript", "QtQuick/Layouts"};
    const QString root = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    for (const char* module : kModules) {
        const QString dir = root + QLatin1Char('/') + QLatin1String(module);
        QFile qmldir(dir + QStringLiteral("/qmldir"));
        if (!qmldir.open(QIODevice::ReadOnly)) continue;
        while (!qmldir.atEnd()) {
            const QList<QByteArray> words = qmldir.readLine().simplified().split(' ');
            const qsizetype at = words.value(0) == "optional" ? 1 : 0;
            if (words.size() < at + 2 || words.at(at) != "plugin") continue;
            // Never unloaded: the loader opens the same library and keeps it.
            QLibrary(dir + QLatin1Char('/') + QString::fromUtf8(words.at(at + 1))).load();
        }
    }
}

}  // namespace

struct WindowedSession::Parts {
    QtEventLoop loop;
    // QML's `Theme`, made before the window so that the settings' theme,
    // which the setup may read before the window exists, is there for its
    // first frame. It goes after the engine.
    ui::ThemeGlobal theme{nullptr};
    std::shared_ptr<ui::MainWindow> port = std::make_shared<ui::MainWindow>();
    ui::WindowLogic logic{*port, loop};
    ui::MainWindowAdapter adapter{*port};
    QQmlApplicationEngine engine;
    std::unique_ptr<QQmlComponent> component;
    // The window, made from `component`; it goes before the engine.
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    std::shared_ptr<QtNativeWindow> native;
    std::unique_ptr<QtTrayFacility> qt_tray;
    TrayFacility* tray = nullptr;  // made once the first frame is drawn
    QtClipboard clipboard;
#ifdef _WIN32
    // Explorer and the shell's own icon extraction.
    FileManager* file_manager = system_file_manager();
    IconExtractor* icons = &system_icon_extractor();
#else
    DbusFileManager dbus_file_manager;
    QtIconExtractor qt_icons;
    FileManager* file_manager = &dbus_file_manager;
    IconExtractor* icons = &qt_icons;
#endif
    AppRuntime runtime;
    std::unique_ptr<KeyHook> key_hook;
    std::unique_ptr<CloseRequestFilter> close_filter;
    bool set_up = false;
    bool start_shortcut_poller = false;
    bool torn_down = false;
};

WindowedSession::WindowedSession() : p_(std::make_unique<Parts>()) {
    p_->logic.set_theme_dark_sink([theme = &p_->theme](bool dark) { theme->set_dark(dark); });
    ui::MainWindowAdapter::set_instance(&p_->adapter);
}

// The members go in reverse: the hooks, then the QML tree before the adapter
// it binds to, the adapter before the port, the loop last.
WindowedSession::~WindowedSession() {
    teardown();
}

void WindowedSession::begin_load() {
    if (p_->component) return;
    // The module's files are compiled into the program under qrc:/Brenvo/.
    p_->engine.addImportPath(QStringLiteral("qrc:/"));
    make_engine_offline(p_->engine);
    // Read on the engine's loader thread, while this thread does what needs
    // no window (the setup, the fonts).
    p_->component = std::make_unique<QQmlComponent>(&p_->engine, QUrl(QStringLiteral("qrc:/Brenvo/Main.qml")),
                                                    QQmlComponent::Asynchronous);
}

std::optional<std::string> WindowedSession::load() {
    begin_load();
    // Every text of the first frame needs its font made on this thread; made
    // while the loader reads, one a turn, they cost the window nothing. The
    // loader calls back into this thread as it goes (its module plugins), so
    // no turn may keep it long.
    for (const QFont& font : ui::first_frame_fonts()) {
        ui::prepare_font(font);
        QCoreApplication::processEvents();
    }
    while (p_->component->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The window is shown once the setup has filled it, not while it loads.
    p_->root.reset(p_->component->createWithInitialProperties({{QStringLiteral("visible"), false}}));
    if (!p_->root) {
        for (const QQmlError& error : p_->component->errors()) qWarning().noquote() << error.toString();
        return std::string("创建主窗口失败");
    }
    p_->window = qobject_cast<QQuickWindow*>(p_->root.get());
    if (!p_->window) return std::string("主窗口不是顶层窗口");
    if (p_->native)
        p_->native->attach(p_->window);
    else
        p_->native = std::make_shared<QtNativeWindow>(p_->window);
    bind_window();
    return std::nullopt;
}

void WindowedSession::setup(const WindowedOptions& options) {
    if (p_->set_up) return;
    p_->set_up = true;
    // Before the window exists: the native window is bound to it once it does.
    if (!p_->native) p_->native = std::make_shared<QtNativeWindow>(nullptr);
    set_clipboard(&p_->clipboard);
    set_file_manager(p_->file_manager);
    set_icon_extractor(p_->icons);
    TrayFacility* tray = options.tray;
    if (!tray) {
#ifdef _WIN32
        p_->qt_tray = std::make_unique<QtTrayFacility>(program_icon_resource);
#else
        // No resources in a program here: the logo they are made from.
        p_->qt_tray = std::make_unique<QtTrayFacility>([](std::string*) { return program_logo(); });
#endif
        tray = p_->qt_tray.get();
    }
    p_->tray = tray;
    AppSetupInput input;
    input.window = p_->port;
    input.loop = &p_->loop;
    input.native_window = p_->native;
    input.start_shortcut_poller = false;  // after the first frame (show)
    p_->start_shortcut_poller = options.start_shortcut_poller;
    input.thread_starter = options.thread_starter;
    // The start tasks are armed once there is a window to bind (bind_window).
    p_->runtime = app_setup_without_start_tasks(input);
    bind_window();
}

void WindowedSession::bind_window() {
    if (!p_->set_up || !p_->window || p_->key_hook) return;
    Backend backend = p_->runtime.backend;
    std::weak_ptr<WindowShell> weak_shell = p_->runtime.shell;
    std::weak_ptr<QtNativeWindow> weak_native = p_->native;
    p_->key_hook = std::make_unique<KeyHook>(
        p_->window, KeyHookActions{
                        [backend](ShortcutEvent e) { run_shortcut_action(backend, e); },
                        [weak_shell, weak_native] {
                            auto s = weak_shell.lock();
                            auto n = weak_native.lock();
                            if (s && n) s->apply_window_frame(n->is_maximized(), false);
                        },
                        {},
                    });
    std::weak_ptr<ui::MainWindow> weak_port = p_->port;
    p_->close_filter = std::make_unique<CloseRequestFilter>(p_->window, [weak_port] {
        if (auto w = weak_port.lock()) w->fire_close_window();
    });
    // The frame the setup could not give a window that did not exist yet.
    p_->runtime.shell->apply_window_frame(p_->native->is_maximized(), false);
    arm_start_tasks(backend);
}

void WindowedSession::show() {
    if (!p_->window) return;
    // The window icon and the tray icon are nothing the first frame shows:
    // both are made once that frame is handed over, in a later turn of the
    // loop, so that it goes out first. Until then the taskbar shows the
    // program file's own icon. The global shortcuts count only while the
    // window is minimised or in the tray, so their poller (a display
    // connection of its own, read every 16 ms) starts then too.
    QObject::connect(
        p_->window, &QQuickWindow::frameSwapped, p_->window,
        [this] {
            QTimer::singleShot(0, p_->window, [this] {
                if (p_->torn_down) return;
                QApplication::setWindowIcon(program_logo());
                if (p_->tray && p_->runtime.shell) p_->runtime.shell->create_tray(*p_->tray);
                if (p_->start_shortcut_poller && p_->runtime.shortcuts)
                    start_global_shortcut_poller(p_->runtime.shortcuts);
            });
        },
        Qt::SingleShotConnection);
    p_->window->show();
}

void WindowedSession::teardown() {
    if (p_->torn_down) return;
    p_->torn_down = true;
    if (p_->window) p_->window->hide();
    // Nothing a worker posts from now on may run, the window's own timers
    // stop, and the tray icon goes, before the window and its globals go.
    if (p_->runtime.backend.ui) p_->runtime.backend.ui->detach();
    p_->loop.stop();
    if (p_->runtime.shell) p_->runtime.shell->remove_tray_icon();
    set_window_shell(nullptr);
    set_update_frame(nullptr);
    set_clipboard(nullptr);
    set_file_manager(nullptr);
    set_icon_extractor(nullptr);
}

QQuickWindow* WindowedSession::window() const {
    return p_->window;
}

QtEventLoop& WindowedSession::loop() {
    return p_->loop;
}

ui::MainWindow& WindowedSession::port() {
    return *p_->port;
}

const AppRuntime& WindowedSession::runtime() const {
    return p_->runtime;
}

int run_ui_mode(int argc, char** argv) {
    g_previous_handler = qInstallMessageHandler(message_handler);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#ifdef _WIN32
    // The controls look as on this machine's desktop (Fusion) rather than
    // Windows' own style, which needs modules the program does not link.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brenvo"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(ui::default_font());
    std::thread plugins_opened(open_first_frame_plugins);
    // The title bar and the navigation panel show the logo in the first
    // frame: decoded meanwhile, it is ready when the window's load needs it.
    ui::start_logo_decode();
    install_qt_translations(&app);

    int rc = 0;
    {
        WindowedSession session;
        session.begin_load();
        session.setup();
        const std::optional<std::string> error = session.load();
        plugins_opened.join();
        if (error) return fail(*error);
        session.show();
        rc = app.exec();
        session.teardown();
    }
    return rc == 0 ? 0 : 1;
}

}  // namespace brenvo
