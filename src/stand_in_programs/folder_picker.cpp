// A folder dialog in a process of its own, so that the program's worker can
// wait for the choice without blocking the UI thread. It speaks like the
// Windows picker script it stands in for: the chosen folder on standard
// output without a line break, nothing when cancelled, exit code 0.
//   brenvo-folder-picker TITLE [START-FOLDER]
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <cstdio>

#include "platform/qt/qt_translations.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    brenvo::install_qt_translations(&app);
    QString title = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    // At the folder the program names (the profile's user folder), else at
    // the home folder: without a folder the dialog opens wherever the
    // program happened to be started from.
    QString start = argc > 2 ? QString::fromUtf8(argv[2]) : QString();
    if (start.isEmpty() || !QDir(start).exists()) start = QDir::homePath();
    QString dir = QFileDialog::getExistingDirectory(
        nullptr, title, start, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (!dir.isEmpty()) {
        QByteArray utf8 = dir.toUtf8();
        std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    }
    return 0;
}
