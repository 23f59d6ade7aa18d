#pragma once
// Qt's own Chinese texts for its stock widgets and dialogs (the folder
// dialog's "Look in", "Choose", "Cancel", the line edit's menu): the program
// speaks Chinese, so Qt's parts must too. The catalogues are Qt's own
// (qt_zh_CN and the modules it names), from Qt's translations folder.
// Header only: the folder picker, a program of its own, uses it as well.
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace brenvo {

// Installs the catalogues into `app` and returns the translator, owned by
// `app`; nullptr (and nothing installed) when Qt's translations are missing.
inline QTranslator* install_qt_translations(
    QCoreApplication* app, const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath)) {
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                          QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace brenvo
