// Renders the widget gallery (every shared widget in its states) in the light
// and the dark theme. Samples marked with a pointer state are shown with the
// pointer really hovering or pressing them. The images go to
// $BRENVO_GALLERY_DIR when set (scripts/gallery), else to a temporary folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "test_paths.h"
#include "widget_support.h"

namespace brenvo::test {
namespace {

QList<QQuickItem*> samples_of(QQuickItem* root) {
    QList<QQuickItem*> out;
    if (root->objectName() == QLatin1String("gallery_sample")) out << root;
    for (QQuickItem* child : root->childItems()) out << samples_of(child);
    return out;
}

class Gallery : public WidgetTest {};

TEST_F(Gallery, RendersEveryWidgetInBothThemes) {
    QTemporaryDir scratch;
    const QByteArray wanted = qgetenv("BRENVO_GALLERY_DIR");
    const QString out_dir = wanted.isEmpty() ? scratch.path() : QString::fromLocal8Bit(wanted);
    ASSERT_TRUE(QDir().mkpath(out_dir));

    QQmlComponent component(engine.get(), QUrl::fromLocalFile(QString::fromUtf8(test_paths::fixtures_dir) +
                                                              QStringLiteral("/gallery/WidgetGallery.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    const QList<QQuickItem*> samples = samples_of(window->contentItem());
    QSet<QString> shown;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        shown.insert(
            QString::fromLatin1(item->metaObject()->className()).section(QLatin1String("_QML"), 0, 0));
        for (QQuickItem* child : item->childItems()) collect(child);
    };
    collect(window->contentItem());
    for (const char* type :
         {"AppButton", "SizedIcon", "IconButton", "TagLabel", "MenuEntry", "ProgressIndicator",
          "ScanProgressBar", "BusyIndicator", "TaskStatePanel", "ToolCard", "ScanCard", "ResultTableFrame",
          "ResultRow", "ResultRowWide", "StatusMark", "CopyableField", "StatusMetricCard", "StatTile"})
        EXPECT_TRUE(shown.contains(QLatin1String(type))) << type << " missing from the gallery";
    auto leave = [&] { QTest::mouseMove(window, QPoint(-20, -20)); };

    std::vector<QImage> themes;
    for (bool dark : {false, true}) {
        set_dark_theme(dark);
        leave();
        QCoreApplication::processEvents();
        QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        QPainter painter(&image);
        for (QQuickItem* sample : samples) {
            const QString pointer = sample->property("pointer").toString();
            auto* target = sample->property("target").value<QQuickItem*>();
            if (pointer.isEmpty() || !target) continue;
            const QPoint centre =
                target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
            QTest::mouseMove(window, centre + QPoint(1, 1));
            QTest::mouseMove(window, centre);
            if (pointer == QLatin1String("press"))
                QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre);
            const QImage shot = window->grabWindow();
            const QRectF area = sample->mapRectToScene(QRectF(0, 0, sample->width(), sample->height()));
            const qreal ratio = shot.devicePixelRatio();
            const QRect pixels(int(area.x() * ratio), int(area.y() * ratio), int(area.width() * ratio),
                               int(area.height() * ratio));
            EXPECT_EQ(shot.copy(pixels) == image.copy(pixels), sample->property("looks_idle").toBool())
                << pointer.toStdString() << " look of "
                << sample->property("caption").toString().toStdString();
            painter.drawImage(area, shot, QRectF(pixels));
            if (pointer == QLatin1String("press")) {
                const QPoint corner(window->width() - 1, window->height() - 1);
                QTest::mouseMove(window, corner);
                QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, corner);
            }
            leave();
        }
        painter.end();
        const QString path = out_dir + (dark ? "/gallery-dark.png" : "/gallery-light.png");
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        themes.push_back(image);
    }
    EXPECT_NE(themes[0], themes[1]) << "the gallery did not follow the theme";
}

}  // namespace
}  // namespace brenvo::test
