// The publisher's pure parts: broker URLs, the names targets have on the
// broker and in the queue folder.

#include "ExitCode.h"
#include "Invocation.h"
#include "publish/BrokerUrl.h"
#include "publish/Topics.h"

#include <QtTest>

// Qt Test runs each test slot once per row of the slot with the same name plus _data, so a new
// case needs only a new row.
class TestPublishLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void brokerUrls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");    // empty: refused
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain, default port") << "mqtt://broker.plant" << "broker.plant" << 1883 << false;
        QTest::newRow("TLS, default port") << "mqtts://broker.plant" << "broker.plant" << 8883 << true;
        QTest::newRow("port") << "mqtt://127.0.0.1:1884" << "127.0.0.1" << 1884 << false;
        QTest::newRow("ipv6") << "mqtts://[::1]:8884/" << "::1" << 8884 << true;
        QTest::newRow("user") << "mqtt://kilns@broker" << "" << 0 << false;
        QTest::newRow("user and password") << "mqtt://kilns:x@broker" << "" << 0 << false;
        QTest::newRow("websocket") << "ws://broker:9001" << "" << 0 << false;
        QTest::newRow("no scheme") << "broker:1883" << "" << 0 << false;
        QTest::newRow("path") << "mqtt://broker/kilns" << "" << 0 << false;
        QTest::newRow("port 0") << "mqtt://broker:0" << "" << 0 << false;
    }
    // Accepted and refused URLs share this body: an empty expected host means parseBrokerUrl must
    // throw, and the port and tls columns of such a row are never compared.
    void brokerUrls()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, tls);
        try {
            const publish::BrokerUrl url = publish::parseBrokerUrl(text);
            QVERIFY2(!host.isEmpty(), "accepted");
            QCOMPARE(url.host, host);
            QCOMPARE(url.port, port);
            QCOMPARE(url.tls, tls);
        } catch (const CliError &error) {
            QVERIFY2(host.isEmpty(), qPrintable(error.text()));
            QCOMPARE(error.code(), ExitCode::Usage);
            // Only the "user and password" row can trip this: its password x must not be repeated
            // in the error text.
            QVERIFY2(!error.text().contains(QLatin1String(":x@")), qPrintable(error.text()));
        }
    }

    // A target's name on the broker, and its queue's folder name.
    void targetNames_data()
    {
        QTest::addColumn<QString>("line");    // as in a target list
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("named") << "port:/dev/ttyUSB0 kiln1" << "kiln1" << "kiln1";
        QTest::newRow("port") << "port:/dev/serial/by-id/usb-FTDI-if00" << "usb-FTDI-if00" << "usb-FTDI-if00";
        QTest::newRow("server") << "server:10.0.0.7:9099" << "10.0.0.7:9099" << "10.0.0.7%3A9099";
        // The characters / + # have a meaning in MQTT topics, so each becomes one underscore:
        // "hall/kiln+#1" gives "hall_kiln__1".
        QTest::newRow("wildcards") << "port:/dev/ttyS0 hall/kiln+#1" << "hall_kiln__1" << "hall_kiln__1";
        QTest::newRow("dots") << "port:/dev/ttyS0 .." << ".." << "%2E%2E";
    }
    void targetNames()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        const QStringList fields = line.split(QLatin1Char(' '));
        // The prefix is cut by length, 5 for "port:" and 7 for "server:". A line with any other
        // prefix would be taken as a server.
        Target target = fields.first().startsWith(QLatin1String("port:")) ? Target::serial(fields.first().mid(5))
                                                                           : Target::server(fields.first().mid(7));
        if (fields.size() > 1)
            target.name = fields.at(1);
        QCOMPARE(publish::topicName(target), name);
        QCOMPARE(publish::folderName(publish::topicName(target)), folder);
        QCOMPARE(publish::topicsFor(QStringLiteral("plant/kilns"), name).state,
                 QStringLiteral("plant/kilns/%1/state").arg(name));
    }
};

QTEST_GUILESS_MAIN(TestPublishLogic)
#include "tst_publishlogic.moc"
