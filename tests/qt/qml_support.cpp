#include "qml_support.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <algorithm>

#include "app/offline_network.h"

namespace brenvo::test {

namespace {
QMutex g_mu;
QStringList* g_sink = nullptr;
}  // namespace

WarningCollector::WarningCollector() {
    QMutexLocker lock(&g_mu);
    g_sink = new QStringList();
    previous_ = qInstallMessageHandler(&WarningCollector::handler);
}

WarningCollector::~WarningCollector() {
    qInstallMessageHandler(previous_);
    QMutexLocker lock(&g_mu);
    delete g_sink;
    g_sink = nullptr;
}

QStringList WarningCollector::warnings() const {
    QMutexLocker lock(&g_mu);
    return g_sink ? *g_sink : QStringList();
}

void WarningCollector::handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    QMutexLocker lock(&g_mu);
    if (g_sink) g_sink->append(msg);
    fprintf(stderr, "qt: %s\n", msg.toLocal8Bit().constData());
}

bool pump_until(const std::function<bool()>& done, int max_ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > max_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

std::unique_ptr<QQmlEngine> make_engine() {
    auto engine = std::make_unique<QQmlEngine>();
    // The module's files are compiled into the program under qrc:/Brenvo/.
    engine->addImportPath(QStringLiteral("qrc:/"));
    make_engine_offline(*engine);
    return engine;
}

QQuickWindow* load_main_window(QQmlApplicationEngine& engine) {
    make_engine_offline(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Brenvo/Main.qml")));
    if (engine.rootObjects().isEmpty()) return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return nullptr;
    window->show();
    if (!QTest::qWaitForWindowExposed(window) || !wait_for_first_frame(window)) return nullptr;
    return window;
}

bool wait_for_first_frame(QQuickWindow* window) {
    return pump_until([window] { return window->property("late_parts_made").toBool(); }, 5000);
}

QQuickItem* find_item(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* hit = find_item(child, name)) return hit;
    }
    return nullptr;
}

QQuickItem* child_item(QQuickItem* under, const char* name) {
    return under ? find_item(under, QString::fromLatin1(name)) : nullptr;
}

namespace {
// Adds what of `row` lies in the view of `flickable` to `out`, under `number`.
void add_if_shown(QQuickItem* flickable, QQuickItem* row, int number, ShownRows& out) {
    if (!row || !row->isVisible() || row->height() <= 0) return;
    const QRectF r = row->mapRectToItem(flickable, QRectF(0, 0, row->width(), row->height()));
    const double top = std::max(0.0, r.top());
    const double bottom = std::min(flickable->height(), r.bottom());
    if (bottom <= top) return;
    out.rows.insert(number);
    out.covered += bottom - top;
}
}  // namespace

ShownRows shown_rows(QQuickItem* flickable) {
    ShownRows out;
    QQuickItem* content = flickable ? flickable->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content) return out;
    for (QQuickItem* child : content->childItems()) {
        QVariant number = child->property("row_index");
        if (!number.isValid()) number = child->property("index");
        if (number.isValid()) add_if_shown(flickable, child, number.toInt(), out);
    }
    return out;
}

ShownRows shown_rows(QQuickItem* flickable, const std::vector<QQuickItem*>& rows) {
    ShownRows out;
    if (!flickable) return out;
    for (std::size_t i = 0; i < rows.size(); ++i) add_if_shown(flickable, rows[i], static_cast<int>(i), out);
    return out;
}

void scroll_to(QQuickItem* flickable, double offset) {
    if (!flickable) return;
    const double top = flickable->property("originY").toReal();
    const double room = std::max(0.0, flickable->property("contentHeight").toReal() - flickable->height());
    flickable->setProperty("contentY", top + (offset < 0 ? room : std::min(offset, room)));
}

QQuickItem* list_row(QQuickItem* list, int i) {
    if (!list) return nullptr;
    QQuickItem* out = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, out), Q_ARG(int, i));
    if (out) return out;
    constexpr int kContain = 4;  // ListView.Contain: the least scrolling that shows the row
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, kContain));
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, out), Q_ARG(int, i));
    return out;
}

QQuickItem* vertical_scroll_bar(QQuickItem* scroll_view) {
    if (!scroll_view) return nullptr;
    for (QQuickItem* child : scroll_view->childItems()) {
        if (QByteArray(child->metaObject()->className()).contains("ScrollBar") &&
            child->property("orientation").toInt() == Qt::Vertical)
            return child;
    }
    return nullptr;
}

bool scroll_bar_drawn(QQuickItem* bar) {
    if (!bar || !bar->isVisible() || bar->property("size").toReal() >= 1.0) return false;
    const auto* handle = bar->property("contentItem").value<QQuickItem*>();
    return handle && handle->isVisible() && handle->opacity() > 0.5;
}

QString text_of(const QQuickItem* item) {
    return item ? item->property("text").toString() : QString();
}

void expect_each_card_shows_its_own(const std::vector<BoundCard>& cards,
                                    const std::function<void()>& settle) {
    for (const BoundCard& card : cards) card.write("值 " + card.name);
    settle();
    for (const BoundCard& card : cards)
        EXPECT_EQ(card.shown(), QString::fromStdString("值 " + card.name)) << card.name;
}

void click_centre(QQuickWindow* window, QQuickItem* item) {
    const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, c.toPoint());
}

std::unique_ptr<QObject> create_qml(QQmlEngine& engine, const QByteArray& qml, QStringList* errors) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Inline.qml")));
    std::unique_ptr<QObject> obj(component.create());
    if (!obj && errors) {
        for (const auto& e : component.errors()) errors->append(e.toString());
    }
    return obj;
}

QString pin_cjk_font() {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    return QFontInfo(QGuiApplication::font()).family();
}

QFont test_font(int pixel_size, int weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixel_size);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

SceneWindow::SceneWindow(QQmlEngine& engine, const QByteArray& body, int width, int height) {
    const QByteArray qml =
        "import QtQuick\nimport QtQuick.Window\nimport Brenvo\n"
        "Window { visible: true; color: \"#ffffff\"; width: " +
        QByteArray::number(width) + "; height: " + QByteArray::number(height) + "\n" + body + "\n}\n";
    root_ = create_qml(engine, qml, &errors_);
    window_ = qobject_cast<QQuickWindow*>(root_.get());
    if (!window_) return;
    if (!QTest::qWaitForWindowExposed(window_)) window_ = nullptr;
}

SceneWindow::~SceneWindow() = default;

QQuickItem* SceneWindow::item(const QString& name) const {
    return window_ ? find_item(window_->contentItem(), name) : nullptr;
}

void SceneWindow::settle() const {
    if (!window_) return;
    QCoreApplication::processEvents();
    window_->grabWindow();  // polishes every item (layouts) before it renders
}

QPoint SceneWindow::scene_point(QQuickItem* item, QPointF local) const {
    return item->mapToScene(local).toPoint();
}

namespace {
QPointF centre_of(const QQuickItem* item) {
    return QPointF(item->width() / 2, item->height() / 2);
}
}  // namespace

void SceneWindow::hover(QQuickItem* item) const {
    settle();
    hover(item, centre_of(item));
}

void SceneWindow::hover(QQuickItem* item, QPointF local) const {
    settle();
    // Two steps, as a pointer arrives: Qt Quick re-evaluates hover on a move.
    QTest::mouseMove(window_, scene_point(item, local) + QPoint(1, 1));
    QTest::mouseMove(window_, scene_point(item, local));
}

void SceneWindow::press(QQuickItem* item) const {
    settle();
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, scene_point(item, centre_of(item)));
}

void SceneWindow::release(QQuickItem* item) const {
    settle();
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, scene_point(item, centre_of(item)));
}

void SceneWindow::click(QQuickItem* item) const {
    settle();
    click(item, centre_of(item));
}

void SceneWindow::click(QQuickItem* item, QPointF local) const {
    settle();
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, scene_point(item, local));
}

void SceneWindow::leave() const {
    // Outside the window: within it, Qt Quick could keep a stale hover.
    QTest::mouseMove(window_, QPoint(-20, -20));
}

void SceneWindow::release_off() const {
    // Released inside the window (so the grab ends), away from the widgets.
    const QPoint corner(window_->width() - 1, window_->height() - 1);
    QTest::mouseMove(window_, corner);
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, corner);
    leave();
}

QImage SceneWindow::grab() const {
    return window_ ? window_->grabWindow() : QImage();
}

}  // namespace brenvo::test
