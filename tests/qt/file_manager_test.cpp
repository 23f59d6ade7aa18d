// The desktop's file manager over D-Bus, against a private bus of the test's
// own with a stand-in file manager on it.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <mutex>

#include "platform/qt/qt_file_manager.h"
#include "support.h"

namespace brenvo {
namespace {

// org.freedesktop.FileManager1 as a file manager offers it; records each call.
class StandInFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    std::atomic<bool> refuse{false};
    std::vector<std::pair<QStringList, QString>> calls() const {
        std::lock_guard lock(mu_);
        return calls_;
    }

public slots:
    void ShowItems(const QStringList& uris, const QString& startup_id) {
        {
            std::lock_guard lock(mu_);
            calls_.emplace_back(uris, startup_id);
        }
        if (refuse) sendErrorReply(QDBusError::Failed, QStringLiteral("no window to show it in"));
    }

private:
    mutable std::mutex mu_;
    std::vector<std::pair<QStringList, QString>> calls_;
};

class FileManagerBus : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_file(
            dir / "bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=" +
                (dir / "bus").string() +
                "</listen><auth>EXTERNAL</auth>"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + QString::fromStdString((dir / "bus.conf").string()),
                      QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        ASSERT_TRUE(daemon.waitForStarted(5000)) << "dbus-daemon (package dbus-daemon) is needed";
        ASSERT_TRUE(daemon.waitForReadyRead(5000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override {
        if (service_thread.isRunning()) {
            service_thread.quit();
            service_thread.wait();
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("fm-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fm-client"));
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    // The stand-in answers on its own thread, so a blocking call from this one is answered.
    void offer_file_manager() {
        service_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("fm-service")));
        ASSERT_TRUE(service_bus->isConnected());
        stand_in.moveToThread(&service_thread);
        service_thread.start();
        ASSERT_TRUE(service_bus->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &stand_in,
                                                QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service_bus->registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }
    QDBusConnection client() { return QDBusConnection::connectToBus(address, QStringLiteral("fm-client")); }

    test::TempDir dir;
    QProcess daemon;
    QString address;
    QThread service_thread;
    StandInFileManager stand_in;
    std::unique_ptr<QDBusConnection> service_bus;
};

TEST_F(FileManagerBus, AFileManagerOnTheBusIsAskedToSelectTheFile) {
    offer_file_manager();
    DbusFileManager manager(client());
    // Every byte of the path survives, valid UTF-8 or not.
    EXPECT_TRUE(manager.show_item("/home/u/Videos/a b 中\xff.mkv"));
    const auto calls = stand_in.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, QStringList{QStringLiteral("file:///home/u/Videos/a%20b%20%E4%B8%AD%FF.mkv")});
    EXPECT_EQ(calls[0].second, QString());
    EXPECT_FALSE(manager.show_item("relative/path.mkv"));
    EXPECT_EQ(stand_in.calls().size(), 1u);
}

TEST_F(FileManagerBus, NoFileManagerOrARefusalIsNoSuccess) {
    DbusFileManager manager(client());
    EXPECT_FALSE(manager.show_item("/home/u/a.mkv"));  // nothing owns the name, nothing can start it

    offer_file_manager();
    stand_in.refuse = true;
    EXPECT_FALSE(manager.show_item("/home/u/a.mkv"));
    EXPECT_EQ(stand_in.calls().size(), 1u);

    DbusFileManager no_bus(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                         QStringLiteral("fm-none")));
    EXPECT_FALSE(no_bus.show_item("/home/u/a.mkv"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fm-none"));
}

}  // namespace
}  // namespace brenvo

#include "file_manager_test.moc"
