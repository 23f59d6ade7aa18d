#include "qml_support.h"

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
