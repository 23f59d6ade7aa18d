#include "qml_support.h"

#include <QTest>
#include <QThread>
#include <QUrl>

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
    return engine;
}

QQuickWindow* load_main_window(QQmlApplicationEngine& engine) {
    engine.load(QUrl(QStringLiteral("qrc:/Brenvo/Main.qml")));
    if (engine.rootObjects().isEmpty()) return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return nullptr;
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return nullptr;
    return window;
}

QQuickItem* find_item(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* hit = find_item(child, name)) return hit;
    }
    return nullptr;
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

}  // namespace brenvo::test
