// The floor of the window's start: a window of the program's own stack (the
// widgets application, the software renderer, the stock controls, the CJK
// font families) with one label, check box and button and nothing else.
// bench/window_start.sh times it beside the program.
//
//   bench_empty_window
#include <QApplication>
#include <QFont>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(14);
    QApplication::setFont(font);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
Window {
    width: 1000
    height: 700
    visible: true
    title: "Brenvo"
    color: "#f3f5f8"
    ColumnLayout {
        anchors.centerIn: parent
        Label { text: "欢迎使用系统优化工具" }
        CheckBox { text: "开机时启动" }
        Button { text: "一键优化" }
    }
}
)");
    if (engine.rootObjects().isEmpty()) return 1;
    return app.exec();
}
