#pragma once
// A network view alone in a window over a port of its own: the view reads
// and writes the port through the adapter as in the program, and the port's
// callbacks note what the view fired.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qml_support.h"
#include "theme/theme.h"
#include "widget_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::test {

class NetworkViewTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ui::MainWindowAdapter::set_instance(&adapter);
    }
    void TearDown() override {
        view.reset();
        WidgetTest::TearDown();
        ui::MainWindowAdapter::set_instance(nullptr);
    }

    // `component` filling a window of the given size.
    void show(const char* component, int width, int height) {
        view = scene(QByteArray(component) + " { objectName: 'view'; anchors.fill: parent }", width, height);
        ASSERT_TRUE(view && view->ok());
        settle();
    }
    void settle() const { view->settle(); }
    QQuickItem* item(const char* name) const {
        QQuickItem* it = view->item(QString::fromLatin1(name));
        EXPECT_NE(it, nullptr) << name;
        return it;
    }
    bool exists(const char* name) const { return view->item(QString::fromLatin1(name)) != nullptr; }
    // A named child of `parent`, depth first.
    static QQuickItem* inside(QQuickItem* parent, const char* name) {
        QQuickItem* it = parent ? find_item(parent, QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(it, nullptr) << name;
        return it;
    }
    static QString text_of(QQuickItem* it) {
        return it ? it->property("text").toString() : QStringLiteral("(absent)");
    }
    QString text(const char* name) const { return text_of(item(name)); }
    // A card's `write` (expect_each_card_shows_its_own) through a setter of the port.
    std::function<void(const std::string&)> write(void (ui::MainWindow::*set)(std::string)) {
        return writer(mw, set);
    }
    static QColor colour_of(QQuickItem* it, const char* property = "color") {
        return it ? it->property(property).value<QColor>() : QColor();
    }
    static QColor theme(const char* role) { return ui::ThemeGlobal::instance()->color(role); }
    // The box of `it` in the window's coordinates.
    static QRectF box(const QQuickItem* it) {
        return it ? QRectF(it->mapToScene(QPointF(0, 0)), QSizeF(it->width(), it->height())) : QRectF();
    }

    // Leaves the view's picture in $BRENVO_SHOTS_DIR (when set) for people to
    // look at; nothing is compared.
    void keep_picture(const QString& name) const {
        const QByteArray dir = qgetenv("BRENVO_SHOTS_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(QString::fromLocal8Bit(dir));
        view->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
    }

    ui::MainWindow mw;
    ui::MainWindowAdapter adapter{mw};
    std::unique_ptr<SceneWindow> view;
    std::vector<std::string> calls;
};

}  // namespace brenvo::test
