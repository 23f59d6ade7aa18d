// Entry point of the Qt tests: one QApplication for the whole run, offscreen.
#include <QtQml/qqmlextensionplugin.h>
#include <gmock/gmock.h>

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "test_file_filter.h"
#include "theme/app_look.h"

// The QML module is linked statically; its plugin registers the types.
Q_IMPORT_QML_PLUGIN(BrenvoPlugin)

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    // The program's own font, as it sets it at its start: the sizes of the
    // window's texts are those a user sees, whichever test ran before.
    QApplication::setFont(brenvo::ui::default_font());
    ::testing::InitGoogleMock(&argc, argv);
    if (!brenvo::test::apply_test_file_flag(argc, argv)) return 1;
    return RUN_ALL_TESTS();
}
