// The QML engines of the program fetch nothing a remote address names.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QTcpServer>
#include <memory>

#include "app/offline_network.h"
#include "qml_support.h"
#include "widget_support.h"

namespace brenvo::ui {
namespace {

using test::pump_until;

// ---- The QML engine fetches nothing from the network.

TEST(OfflineEngine, NothingNamedByARemoteAddressIsFetched) {
    // Whether a connection arrived before the picture's load ended. Each
    // attempt has its own listener, so no address repeats (images are cached).
    auto attempt = [&](QQmlEngine& engine) {
        QTcpServer listener;
        EXPECT_TRUE(listener.listen(QHostAddress::LocalHost));
        const QByteArray url = "http://127.0.0.1:" + QByteArray::number(listener.serverPort());
        const QByteArray qml =
            "import QtQuick\n"
            "Item {\n"
            "  Image { objectName: 'picture'; source: '" +
            url +
            "/a.png' }\n"
            "  Text { textFormat: Text.RichText; text: '<img src=\"" +
            url +
            "/b.png\">' }\n"
            "}\n";
        std::unique_ptr<QObject> root = test::create_qml(engine, qml);
        EXPECT_TRUE(root);
        if (!root) return false;
        QObject* picture = root->findChild<QObject*>(QStringLiteral("picture"));
        const int kError = 3;  // Image.Error
        pump_until([&] {
            return listener.hasPendingConnections() || picture->property("status").toInt() == kError;
        });
        QCoreApplication::processEvents();
        return listener.hasPendingConnections();
    };
    test::WarningCollector quiet;
    {
        QQmlEngine plain;
        ASSERT_TRUE(attempt(plain)) << "without the factory the image is requested, so the check can fail";
    }
    std::unique_ptr<QQmlEngine> engine = test::make_engine();
    EXPECT_FALSE(attempt(*engine));
    QQmlEngine offline;
    make_engine_offline(offline);
    EXPECT_FALSE(attempt(offline));
}

}  // namespace
}  // namespace brenvo::ui
