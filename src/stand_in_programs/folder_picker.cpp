// A folder dialog in a process of its own, so that the program's worker can
// wait for the choice without blocking the UI thread. It speaks like the
// Windows picker script it stands in for: the chosen folder on standard
// output without a line break, nothing when cancelled, exit code 0.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <cstdio>

#include "platform/qt/qt_translations.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    brenvo::install_qt_translations(&app);
    QString title = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    // At the user's home folder: without a folder the dialog opens wherever
    // the program happened to be started from.
    QString dir = QFileDialog::getExistingDirectory(
        nullptr, title, QDir::homePath(), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (!dir.isEmpty()) {
        QByteArray utf8 = dir.toUtf8();
        std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    }
    return 0;
}
