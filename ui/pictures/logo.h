#pragma once
// The product logo, decoded once for the whole process: the title bar, the
// navigation panel and the about dialog show it (`Logo.source` in QML), and
// the window and tray icons are made from it.
//
// Decoding the 512 px image takes the window's thread several milliseconds,
// and reading it as a file through the image item asks the toolkit for every
// image format it has, which loads each format's plugin. So the program
// starts the decoding on a thread of its own as soon as the application
// object exists, and the QML reads the decoded image through an image
// provider while it builds the first frame.
#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QObject>
#include <QUrl>

class QQmlEngine;
class QJSEngine;

namespace brenvo::ui {

// Starts decoding the logo on a thread, once; later calls do nothing.
void start_logo_decode();

// The decoded logo. It waits for the thread start_logo_decode began, or
// decodes the image on the calling thread when none was started.
QImage logo_image();

// `Logo` in QML. Made once per engine, it gives that engine the image
// provider `source` names.
class LogoGlobal : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Logo)
    QML_SINGLETON
    Q_PROPERTY(QUrl source READ source CONSTANT)

public:
    static LogoGlobal* create(QQmlEngine* engine, QJSEngine* js);

    QUrl source() const;

private:
    // Not default-constructible, so that QML makes it through create().
    LogoGlobal() = default;
};

}  // namespace brenvo::ui
