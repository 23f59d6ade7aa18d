#include "platform/qt/qt_file_manager.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <QUrl>

namespace brenvo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");

// A file URL that keeps every byte of the path, valid UTF-8 or not.
QString file_url(const std::string& path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QString::fromLatin1("file://" + bytes.toPercentEncoding("/"));
}

// Running now, or startable by the bus on the first call.
bool service_answers(const QDBusConnection& bus) {
    QDBusConnectionInterface* bus_interface = bus.interface();
    if (!bus_interface) return false;
    const QDBusReply<bool> running = bus_interface->isServiceRegistered(kService);
    if (running.isValid() && running.value()) return true;
    const QDBusReply<QStringList> startable = bus_interface->activatableServiceNames();
    return startable.isValid() && startable.value().contains(kService);
}

// A session bus the desktop announces: its address in the environment, or
// the per-user socket. Without one the bus library would try to start a bus
// of its own.
bool session_bus_announced() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

}  // namespace

DbusFileManager::DbusFileManager(QDBusConnection bus, int timeout_ms)
    : bus_(std::move(bus)), timeout_ms_(timeout_ms) {}

bool DbusFileManager::show_item(const std::string& absolute_path) {
    if (absolute_path.empty() || absolute_path.front() != '/') return false;
    if (!bus_) {
        if (!session_bus_announced()) return false;
        bus_ = QDBusConnection::sessionBus();
    }
    if (!bus_->isConnected() || !service_answers(*bus_)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/FileManager1"), kService, QStringLiteral("ShowItems"));
    call << QStringList{file_url(absolute_path)} << QString();
    const QDBusMessage reply = bus_->call(call, QDBus::Block, timeout_ms_);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace brenvo
