#include "app/windowed_app.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <memory>

#include "backend/app_setup.h"
#include "backend/desktop_handlers.h"
#include "backend/shortcuts.h"
#include "app/key_hook.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_icon_extractor.h"
#include "platform/qt/qt_native_window.h"
#include "platform/qt/qt_tray.h"
#include "theme.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"
#include "window/window_logic.h"

// The QML module is linked statically; its plugin registers the types.
Q_IMPORT_QML_PLUGIN(BrenvoPlugin)

namespace brenvo {
namespace {

int fail(const char* what) {
    std::fprintf(stderr, "Error: %s\n", what);
    return 1;
}

}  // namespace

int run_ui_mode(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brenvo"));
    QApplication::setQuitOnLastWindowClosed(false);
    QIcon logo(QStringLiteral(":/Brenvo/assets/logo.png"));
    QApplication::setWindowIcon(logo);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(14);
    QApplication::setFont(font);

    QtEventLoop loop;
    auto port = std::make_shared<ui::MainWindow>();
    ui::WindowLogic logic(*port, loop);
    logic.set_theme_dark_sink([](bool dark) {
        if (auto* theme = ui::ThemeGlobal::instance()) theme->set_dark(dark);
    });
    ui::MainWindowAdapter adapter(*port);
    ui::MainWindowAdapter::set_instance(&adapter);

    QQmlApplicationEngine engine;
    // The module's files are compiled into the program under qrc:/Brenvo/.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Brenvo/Main.qml")));
    if (engine.rootObjects().isEmpty()) return fail("创建主窗口失败");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return fail("主窗口不是顶层窗口");

    auto native = std::make_shared<QtNativeWindow>(window);
    QtTrayFacility tray(logo);
    QtClipboard clip;
    set_clipboard(&clip);
    QtIconExtractor icons;
    set_icon_extractor(&icons);

    AppSetupInput input;
    input.window = port;
    input.loop = &loop;
    input.native_window = native;
    input.tray = &tray;
    AppRuntime rt = app_setup(input);

    Backend backend = rt.backend;
    std::weak_ptr<WindowShell> weak_shell = rt.shell;
    std::weak_ptr<QtNativeWindow> weak_native = native;
    KeyHook hook(window, KeyHookActions{
                             [backend](ShortcutEvent e) { run_shortcut_action(backend, e); },
                             [weak_shell, weak_native] {
                                 auto s = weak_shell.lock();
                                 auto n = weak_native.lock();
                                 if (s && n) s->apply_window_frame(n->is_maximized(), false);
                             },
                         });

    window->show();
    int rc = app.exec();
    window->hide();

    // Teardown: nothing a worker posts from now on may run, the tray icon
    // goes, and the window's own timers stop before the window is dropped.
    rt.backend.ui->detach();
    loop.stop();
    rt.shell->remove_tray_icon();
    set_window_shell(nullptr);
    set_clipboard(nullptr);
    set_icon_extractor(nullptr);
    return rc == 0 ? 0 : 1;
}

}  // namespace brenvo
