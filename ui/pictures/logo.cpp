#include "logo.h"

#include <QImageReader>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <future>
#include <mutex>

namespace brenvo::ui {

namespace {

constexpr auto kProviderId = "brenvo-logo";

// Read as PNG by name: a reader left to find the format itself loads every
// image-format plugin the toolkit has, to ask each whether it reads the file.
QImage decode_logo() {
    QImageReader reader(QStringLiteral(":/Brenvo/assets/logo.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

struct LogoDecode {
    std::mutex mutex;
    std::shared_future<QImage> image;
};

LogoDecode& logo_decode() {
    // Never destroyed: a provider may still ask while the process ends.
    static auto* decode = new LogoDecode;
    return *decode;
}

class LogoProvider : public QQuickImageProvider {
public:
    LogoProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString&, QSize* size, const QSize&) override {
        QImage image = logo_image();
        if (size) *size = image.size();
        return image;
    }
};

}  // namespace

void start_logo_decode() {
    LogoDecode& d = logo_decode();
    std::lock_guard lock(d.mutex);
    if (d.image.valid()) return;
    d.image = std::async(std::launch::async, decode_logo).share();
}

QImage logo_image() {
    LogoDecode& d = logo_decode();
    std::shared_future<QImage> image;
    {
        std::lock_guard lock(d.mutex);
        if (!d.image.valid()) {
            std::promise<QImage> here;
            here.set_value(decode_logo());
            d.image = here.get_future().share();
        }
        image = d.image;
    }
    return image.get();
}

LogoGlobal* LogoGlobal::create(QQmlEngine* engine, QJSEngine*) {
    if (engine && !engine->imageProvider(QString::fromLatin1(kProviderId)))
        engine->addImageProvider(QString::fromLatin1(kProviderId), new LogoProvider);
    return new LogoGlobal;
}

QUrl LogoGlobal::source() const {
    return QUrl(QStringLiteral("image://%1/logo").arg(QString::fromLatin1(kProviderId)));
}

}  // namespace brenvo::ui
