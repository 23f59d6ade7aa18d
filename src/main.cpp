#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <string>
#include <vector>

#include "backend/helper_modes.h"

int main(int argc, char** argv) {
    // The elevated helpers decide before anything of the UI exists: they
    // never create a window and end with their own exit code.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (auto code = brenvo::run_helper_mode(args, brenvo::helper_operations())) return *code;

    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Brenvo/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    return app.exec();
}
