// zudured-cli publish against a real mosquitto on 127.0.0.1: displays
// simulated by zav-sim (on pseudo-terminals and behind the comm server),
// the broker's messages watched by a libmosquitto subscriber.

#include "CliProcess.h"
#include "UnusedPort.h"
#include "CommServerProcess.h"
#include "MqttBroker.h"
#include "MqttRecorder.h"
#include "SimProcess.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {
using Messages = std::vector<MqttRecorder::Message>;

// The record of `measure --json`, as the state topics carry it.
const QString kRecord = QStringLiteral(
    "^\\{\"time\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)\", \"Temp\": %1, \"RH\": %2, "
    "\"EMC\": \\d+\\.\\d, \"state\": \"active\"\\}$");

int countOn(const Messages &messages, const QString &topic, const QByteArray &payload = QByteArray())
{
    int n = 0;
    for (const MqttRecorder::Message &message : messages)
        n += message.topic == topic && (payload.isEmpty() || message.payload == payload);
    return n;
}

QString timeOf(const QByteArray &record)
{
    return QJsonDocument::fromJson(record).object().value(QStringLiteral("time")).toString();
}

// The availability messages of a topic as sent live, in order (a
// reconnecting subscriber is also sent the retained one again).
QList<QByteArray> liveAvailability(const Messages &messages, const QString &topic)
{
    QList<QByteArray> list;
    for (const MqttRecorder::Message &message : messages)
        if (message.topic == topic && !message.retained)
            list << message.payload;
    return list;
}
} // namespace

class TestPublish : public QObject {
    Q_OBJECT

private:
    // A publisher run in the background, ended by the test.
    std::unique_ptr<QProcess> startPublisher(const QStringList &arguments,
                                             const QProcessEnvironment &extra = QProcessEnvironment())
    {
        auto process = std::make_unique<QProcess>();
        prepareCli(*process, m_home.path());
        QProcessEnvironment env = process->processEnvironment();
        env.insert(QStringLiteral("XDG_STATE_HOME"), m_state);
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        process->setProcessEnvironment(env);
        process->setArguments(arguments);
        process->start();
        if (!process->waitForStarted(10000))
            return nullptr;
        return process;
    }

    // A publisher run to its end (at most 60 s).
    CliResult publish(const QStringList &arguments, const QProcessEnvironment &extra = QProcessEnvironment())
    {
        CliResult result;
        std::unique_ptr<QProcess> process = startPublisher(arguments, extra);
        if (!process)
            return result;
        result.finished = process->waitForFinished(60000);
        if (!result.finished) {
            process->kill();
            process->waitForFinished(5000);
        }
        result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        result.out = process->readAllStandardOutput();
        result.err = process->readAllStandardError();
        return result;
    }

    QString targetList(const QString &name, const QString &text)
    {
        const QString path = m_home.filePath(name);
        writeAll(path, text.toUtf8());
        return path;
    }

    static bool waitForStderr(QProcess &process, QByteArray &err, const QByteArray &fragment, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!err.contains(fragment)) {
            if (deadline.hasExpired() || process.state() != QProcess::Running)
                return false;
            process.waitForReadyRead(100);
            err += process.readAllStandardError();
        }
        return true;
    }

    QTemporaryDir m_home;
    QString m_state;
    int m_run = 0;    // a client id of its own for each subscriber

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!cliProgram().isEmpty(), "zudured-cli was not built");
        if (MqttBroker::program().isEmpty())
            QSKIP("mosquitto is not installed (scripts/install-deps.sh installs it)");
        m_state = m_home.filePath(QStringLiteral("state"));
    }

    // Refused before anything is read or sent, with one line saying why;
    // a password never goes on the command line, not even in the URL.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString port = QStringLiteral("--port=/dev/null");
        QTest::newRow("no broker") << QStringList{port, "publish"} << "needs --broker";
        QTest::newRow("other scheme") << QStringList{port, "publish", "--broker", "http://localhost:1883"} << "mqtt://";
        QTest::newRow("password in the URL")
            << QStringList{port, "publish", "--broker", "mqtt://kilns:s3cret@localhost"} << "--credentials";
        QTest::newRow("CA file without TLS")
            << QStringList{port, "publish", "--broker", "mqtt://localhost", "--ca-file", "/etc/hostname"} << "mqtts://";
        QTest::newRow("wildcard prefix") << QStringList{port, "publish", "--broker", "mqtt://localhost", "--prefix", "a/#"}
                                         << "--prefix";
        QTest::newRow("period too short")
            << QStringList{port, "publish", "--broker", "mqtt://localhost", "--period", "0.05"} << "--period";
        QTest::newRow("one name twice")
            << QStringList{port, "--port=/tmp/null", "publish", "--broker", "mqtt://localhost"} << "two targets";
        QTest::newRow("json") << QStringList{port, "--json", "publish", "--broker", "mqtt://localhost"} << "--json";
        QTest::newRow("password option")
            << QStringList{port, "publish", "--broker", "mqtt://localhost", "--password", "x"} << "unknown option";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const CliResult r = publish(arguments);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.errLines().size(), 1);
        QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
        QVERIFY2(!r.err.contains("s3cret"), r.err.constData());
    }

    // Three displays (a named one, an unnamed port and one behind a comm
    // server) each give their records on their own state topic, with the
    // values the simulators hold, at QoS 1; each connects with the client
    // id given, and says online, then offline when the run ends.
    void threeDisplays()
    {
        MqttBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        MqttRecorder recorder(broker.port(), QStringLiteral("watch-%1").arg(++m_run), QStringLiteral("plant/#"));
        QVERIFY(recorder.waitSubscribed(10000));
        SimProcess kiln({"--temp", "23.5", "--rh", "61"});
        SimProcess unnamed({"--temp", "-5.3", "--rh", "40"});
        SimProcess served({"--temp", "71.0", "--rh", "35.5"});
        for (SimProcess *sim : {&kiln, &unnamed, &served})
            QVERIFY2(sim->start(), qPrintable(sim->error()));
        CommServerProcess server(served.ptyPath());
        QVERIFY2(server.start(), qPrintable(server.error()));
        const QString list = targetList(QStringLiteral("three.txt"),
                                        QStringLiteral("port:%1 kiln1\nport:%2\nserver:%3:%4\n")
                                            .arg(kiln.ptyPath(), unnamed.ptyPath(), server.host())
                                            .arg(server.port()));

        const CliResult r = publish({"--targets", list, "publish", "--broker", broker.url(), "--prefix", "plant/kilns",
                                     "--period", "0.2", "--count", "3", "--client-id", "hall"});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(r.out.isEmpty());

        const QString unnamedName = QFileInfo(unnamed.ptyPath()).fileName();
        const QString servedName = QStringLiteral("%1:%2").arg(server.host()).arg(server.port());
        const QList<std::pair<QString, QString>> expected{
            {QStringLiteral("kiln1"), kRecord.arg(QStringLiteral("23\\.5"), QStringLiteral("61\\.0"))},
            {unnamedName, kRecord.arg(QStringLiteral("-5\\.3"), QStringLiteral("40\\.0"))},
            {servedName, kRecord.arg(QStringLiteral("71\\.0"), QStringLiteral("35\\.5"))}};
        const Messages messages = recorder.messages();
        for (const auto &[name, pattern] : expected) {
            const QString state = QStringLiteral("plant/kilns/%1/state").arg(name);
            QCOMPARE(countOn(messages, state), 3);
            for (const MqttRecorder::Message &message : messages) {
                if (message.topic != state)
                    continue;
                QVERIFY2(QRegularExpression(pattern).match(QString::fromUtf8(message.payload)).hasMatch(),
                         message.payload.constData());
                QCOMPARE(message.qos, 1);
                QVERIFY(!message.retained);
            }
            const QString availability = QStringLiteral("plant/kilns/%1/availability").arg(name);
            QCOMPARE(liveAvailability(messages, availability), (QList<QByteArray>{"online", "offline"}));
        }
        QCOMPARE(int(messages.size()), 3 * 3 + 3 * 2);
        // The same record as measure --json gives.
        const CliResult measured = runCli({"--port", kiln.ptyPath(), "--json", "measure"}, m_home.path());
        QVERIFY2(QRegularExpression(expected.first().second).match(QString::fromUtf8(measured.out.trimmed())).hasMatch(),
                 measured.out.constData());
        // The broker logs each client id it let in.
        for (const auto &[name, pattern] : expected) {
            const QByteArray id = QStringLiteral(" as hall-%1 ").arg(name).toUtf8();
            QDeadlineTimer deadline(5000);
            while (!broker.log().contains(id) && !deadline.hasExpired())
                QThread::msleep(50);
            QVERIFY2(broker.log().contains(id), broker.log().constData());
        }
    }

    // --ha-discovery: a retained config for each reading and the state,
    // with the units, reading the target's state and availability topics.
    void haDiscovery_data()
    {
        QTest::addColumn<bool>("discovery");
        QTest::newRow("asked for") << true;
        QTest::newRow("not asked for") << false;
    }
    void haDiscovery()
    {
        QFETCH(bool, discovery);
        MqttBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        const QString list = targetList(QStringLiteral("ha.txt"), QStringLiteral("port:%1 kiln7\n").arg(sim.ptyPath()));
        QStringList arguments{"--targets", list, "publish", "--broker", broker.url(), "--prefix", "plant",
                              "--period", "0.2", "--count", "1", "--client-id", "hall"};
        if (discovery)
            arguments << QStringLiteral("--ha-discovery");
        const CliResult r = publish(arguments);
        QVERIFY2(r.exitCode == 0, r.err.constData());

        // Retained: a subscriber that comes later finds them.
        MqttRecorder later(broker.port(), QStringLiteral("ha-%1").arg(++m_run), QStringLiteral("homeassistant/#"));
        QVERIFY(later.waitSubscribed(10000));
        if (!discovery) {
            QTest::qWait(300);
            QCOMPARE(int(later.messages().size()), 0);
            return;
        }
        QVERIFY(later.waitUntil([](const Messages &m) { return m.size() >= 4; }, 10000));
        const QMap<QString, QString> units{{"temp", "\u00b0C"}, {"rh", "%"}, {"emc", "%"}, {"state", ""}};
        for (auto it = units.cbegin(); it != units.cend(); ++it) {
            const QString topic = QStringLiteral("homeassistant/sensor/hall_kiln7/%1/config").arg(it.key());
            const std::vector<QByteArray> configs = later.payloads(topic);
            QCOMPARE(int(configs.size()), 1);
            const QJsonObject config = QJsonDocument::fromJson(configs.front()).object();
            QCOMPARE(config.value("state_topic").toString(), QStringLiteral("plant/kiln7/state"));
            QCOMPARE(config.value("availability_topic").toString(), QStringLiteral("plant/kiln7/availability"));
            QCOMPARE(config.value("unit_of_measurement").toString(), it.value());
            QVERIFY(config.value("value_template").toString().contains(QStringLiteral("value_json.")));
            QCOMPARE(config.value("unique_id").toString(), QStringLiteral("hall_kiln7_%1").arg(it.key()));
            if (it.key() == QLatin1String("state"))
                QCOMPARE(config.value("options").toArray(), (QJsonArray{"active", "error", "offline"}));
        }
    }

    // The broker stopped for ten periods and started again: every record
    // arrives, in the order read, and the log says the broker went and came.
    void brokerAwayForTenPeriods()
    {
        MqttBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        MqttRecorder recorder(broker.port(), QStringLiteral("away-%1").arg(++m_run), QStringLiteral("away/+/state"));
        QVERIFY(recorder.waitSubscribed(10000));
        SimProcess a({"--fast-clock", "600"});
        SimProcess b({"--fast-clock", "600"});
        for (SimProcess *sim : {&a, &b})
            QVERIFY2(sim->start(), qPrintable(sim->error()));
        const QString list =
            targetList(QStringLiteral("away.txt"), QStringLiteral("port:%1 a\nport:%2 b\n").arg(a.ptyPath(), b.ptyPath()));
        constexpr int kRounds = 40;
        std::unique_ptr<QProcess> publisher = startPublisher({"--targets", list, "publish", "--broker", broker.url(),
                                                              "--prefix", "away", "--period", "0.2", "--count",
                                                              QString::number(kRounds)});
        QVERIFY(publisher);
        QVERIFY(recorder.waitUntil([](const Messages &m) { return m.size() >= 6; }, 10000));
        QVERIFY(broker.stop());
        QByteArray err;
        QVERIFY2(waitForStderr(*publisher, err, "cannot be reached", 5000), err.constData());
        QTest::qWait(2000);    // ten periods
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QVERIFY(publisher->waitForFinished(60000));
        err += publisher->readAllStandardError();
        QVERIFY2(publisher->exitCode() == 0, err.constData());
        QVERIFY2(err.contains("publishing to " + broker.url().toUtf8() + " again"), err.constData());

        for (const QString name : {"a", "b"}) {
            const QString topic = QStringLiteral("away/%1/state").arg(name);
            QVERIFY(recorder.waitUntil([&](const Messages &m) { return countOn(m, topic) >= kRounds; }, 10000));
            const std::vector<QByteArray> records = recorder.payloads(topic);
            QCOMPARE(int(records.size()), kRounds);
            for (size_t i = 1; i < records.size(); ++i)
                QVERIFY2(timeOf(records[i - 1]) <= timeOf(records[i]), records[i].constData());
        }
        // Nothing is left waiting.
        QCOMPARE(QDir(m_state + QStringLiteral("/zudured/publish/away/a")).entryList(QDir::Files),
                 QStringList());
    }

    // While the broker is away the queue keeps the newest records up to its
    // limit, drops the oldest and counts them; what it kept is sent by the
    // next run, first and in order.
    void boundedQueue()
    {
        MqttBroker broker;    // not started yet
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        const QString list = targetList(QStringLiteral("bounded.txt"), QStringLiteral("port:%1 k\n").arg(sim.ptyPath()));
        std::unique_ptr<QProcess> publisher =
            startPublisher({"--targets", list, "publish", "--broker", broker.url(), "--prefix", "bounded", "--period",
                            "0.2", "--queue-limit", "3"});
        QVERIFY(publisher);
        QByteArray err;
        QVERIFY2(waitForStderr(*publisher, err, "the oldest was dropped, 5 so far", 20000), err.constData());
        ::kill(pid_t(publisher->processId()), SIGTERM);
        QVERIFY(publisher->waitForFinished(10000));
        err += publisher->readAllStandardError();
        int lost = 0;
        QRegularExpressionMatchIterator counts =
            QRegularExpression(QStringLiteral("dropped, (\\d+) so far")).globalMatch(QString::fromUtf8(err));
        while (counts.hasNext())
            lost = counts.next().captured(1).toInt();
        QVERIFY2(err.contains("cannot be reached"), err.constData());

        // The three newest of the records read are on disk.
        const QDir queue(m_state + QStringLiteral("/zudured/publish/bounded/k"));
        const QStringList kept = queue.entryList(QDir::Files, QDir::Name);
        QCOMPARE(kept.size(), 3);
        QList<QByteArray> keptRecords;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(kept.at(i).left(20).toInt(), lost + 1 + i);
            keptRecords << readAll(queue.filePath(kept.at(i)));
        }

        QVERIFY2(broker.start(), qPrintable(broker.error()));
        MqttRecorder recorder(broker.port(), QStringLiteral("bounded-%1").arg(++m_run), QStringLiteral("bounded/k/state"));
        QVERIFY(recorder.waitSubscribed(10000));
        const CliResult r = publish({"--targets", list, "publish", "--broker", broker.url(), "--prefix", "bounded",
                                     "--period", "0.2", "--count", "1"});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(recorder.waitUntil([](const Messages &m) { return m.size() >= 4; }, 10000));
        const std::vector<QByteArray> records = recorder.payloads(QStringLiteral("bounded/k/state"));
        QCOMPARE(int(records.size()), 4);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(records[size_t(i)], keptRecords.at(i));
        QCOMPARE(queue.entryList(QDir::Files), QStringList());
    }

    // --count ends once the broker took every record; a broker that does
    // not within the bound given ends the run with a link error, the
    // records kept for the next run.
    void countWaitsForTheBroker()
    {
        MqttBroker broker;    // never started
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        const CliResult r = publish({"--port", sim.ptyPath(), "publish", "--broker", broker.url(), "--prefix", "cron",
                                     "--period", "0.2", "--count", "2"});
        QCOMPARE(r.exitCode, 4);
        QVERIFY2(r.err.contains("the broker did not acknowledge 2 readings within 10 s"), r.err.constData());
        const QDir queue(m_state + QStringLiteral("/zudured/publish/cron/") + QFileInfo(sim.ptyPath()).fileName());
        QCOMPARE(queue.entryList(QDir::Files).size(), 2);
    }

    // A record leaves the queue only when the broker acknowledged it: a
    // broker that takes the bytes but is frozen (SIGSTOP) acknowledges
    // nothing, and every record read meanwhile stays on disk until it
    // thaws.
    void keptUntilAcknowledged()
    {
        MqttBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        const QString list = targetList(QStringLiteral("acked.txt"), QStringLiteral("port:%1 k\n").arg(sim.ptyPath()));
        std::unique_ptr<QProcess> publisher = startPublisher(
            {"--targets", list, "publish", "--broker", broker.url(), "--prefix", "acked", "--period", "0.2"});
        QVERIFY(publisher);
        QByteArray err;
        QVERIFY2(waitForStderr(*publisher, err, "publishing to", 10000), err.constData());
        const QDir queue(m_state + QStringLiteral("/zudured/publish/acked/k"));
        auto queued = [&] { return queue.entryList(QDir::Files).size(); };
        ::kill(pid_t(broker.process().processId()), SIGSTOP);
        QTest::qWait(1200);
        const int held = int(queued());
        ::kill(pid_t(broker.process().processId()), SIGCONT);
        QVERIFY2(held >= 4, qPrintable(QString::number(held)));
        QDeadlineTimer deadline(10000);
        while (queued() > 0 && !deadline.hasExpired())
            QTest::qWait(50);
        QCOMPARE(queued(), 0);
        ::kill(pid_t(publisher->processId()), SIGTERM);
        QVERIFY(publisher->waitForFinished(10000));
    }

    // Two publishers never share a target's queue: the second is refused
    // before it reads anything.
    void oneQueueOnePublisher()
    {
        MqttBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        const QStringList arguments{"--port", sim.ptyPath(), "publish", "--broker", broker.url(), "--prefix", "twice",
                                    "--period", "0.2"};
        std::unique_ptr<QProcess> first = startPublisher(arguments);
        QVERIFY(first);
        QByteArray err;
        QVERIFY2(waitForStderr(*first, err, "publishing to", 10000), err.constData());
        const CliResult second = publish(arguments);
        QCOMPARE(second.exitCode, 5);
        QVERIFY2(second.err.contains("another publisher uses the queue"), second.err.constData());
        ::kill(pid_t(first->processId()), SIGTERM);
        QVERIFY(first->waitForFinished(10000));
    }

    // A display that goes away publishes offline (availability and an
    // offline record), is asked again at its period and comes back online;
    // the log says each change once.
    void displayVanishesAndReturns()
    {
        MqttBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        MqttRecorder recorder(broker.port(), QStringLiteral("vanish-%1").arg(++m_run), QStringLiteral("plant/kiln9/#"));
        QVERIFY(recorder.waitSubscribed(10000));
        const QString link = m_home.filePath(QStringLiteral("kiln9-pty"));
        auto sim = std::make_unique<SimProcess>(QStringList{"--link", link});
        QVERIFY2(sim->start(), qPrintable(sim->error()));
        const QString list = targetList(QStringLiteral("vanish.txt"), QStringLiteral("port:%1 kiln9\n").arg(link));
        std::unique_ptr<QProcess> publisher = startPublisher(
            {"--targets", list, "--timeout", "50", "publish", "--broker", broker.url(), "--prefix", "plant", "--period", "0.2"});
        QVERIFY(publisher);
        const QString availability = QStringLiteral("plant/kiln9/availability");
        const QString state = QStringLiteral("plant/kiln9/state");
        auto said = [&](const QByteArray &payload, int times) {
            return recorder.waitUntil([&](const Messages &m) { return countOn(m, availability, payload) >= times; }, 15000);
        };
        QVERIFY(said("online", 1));

        QVERIFY(sim->stop());
        QVERIFY(said("offline", 1));
        QVERIFY(recorder.waitUntil(
            [&](const Messages &m) {
                int offline = 0;
                for (const MqttRecorder::Message &message : m)
                    offline += message.topic == state && message.payload.contains("\"state\": \"offline\"");
                return offline >= 3;    // asked again, period after period
            },
            15000));
        sim = std::make_unique<SimProcess>(QStringList{"--link", link});
        QVERIFY2(sim->start(), qPrintable(sim->error()));
        QVERIFY(said("online", 2));
        const int before = countOn(recorder.messages(), state);
        QVERIFY(recorder.waitUntil([&](const Messages &m) { return countOn(m, state) > before + 2; }, 10000));
        const std::vector<QByteArray> records = recorder.payloads(state);
        QVERIFY2(records.back().contains("\"state\": \"active\""), records.back().constData());

        ::kill(pid_t(publisher->processId()), SIGTERM);
        QVERIFY(publisher->waitForFinished(10000));
        const QByteArray err = publisher->readAllStandardError();
        QCOMPARE(err.count("kiln9: offline:"), 1);
        QCOMPARE(err.count("kiln9: the display answers again"), 1);
        QCOMPARE(liveAvailability(recorder.messages(), availability),
                 (QList<QByteArray>{"online", "offline", "online", "offline"}));
    }

    // SIGINT and SIGTERM end the run cleanly with every target offline
    // (retained, so that a later subscriber sees it); a publisher that dies
    // without a goodbye is said offline by the broker (its last will).
    void endsOffline_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL, the last will") << int(SIGKILL);
    }
    void endsOffline()
    {
        QFETCH(int, signal);
        MqttBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        SimProcess a;
        SimProcess b;
        for (SimProcess *sim : {&a, &b})
            QVERIFY2(sim->start(), qPrintable(sim->error()));
        const QString list =
            targetList(QStringLiteral("ends.txt"), QStringLiteral("port:%1 a\nport:%2 b\n").arg(a.ptyPath(), b.ptyPath()));
        MqttRecorder recorder(broker.port(), QStringLiteral("ends-%1").arg(++m_run), QStringLiteral("ends/+/availability"));
        QVERIFY(recorder.waitSubscribed(10000));
        std::unique_ptr<QProcess> publisher =
            startPublisher({"--targets", list, "publish", "--broker", broker.url(), "--prefix", "ends", "--period", "0.2"});
        QVERIFY(publisher);
        QVERIFY(recorder.waitUntil([](const Messages &m) { return m.size() >= 2; }, 10000));
        ::kill(pid_t(publisher->processId()), signal);
        QVERIFY(publisher->waitForFinished(10000));
        if (signal != SIGKILL) {
            QCOMPARE(publisher->exitStatus(), QProcess::NormalExit);
            // 0 when the stop came between two rounds, 128 + the signal when it cut a reading short.
            QVERIFY2(publisher->exitCode() == 0 || publisher->exitCode() == 128 + signal,
                     publisher->readAllStandardError().constData());
        }
        for (const QString name : {"a", "b"}) {
            const QString topic = QStringLiteral("ends/%1/availability").arg(name);
            QVERIFY(recorder.waitUntil([&](const Messages &m) { return countOn(m, topic, "offline") == 1; }, 10000));
        }
        MqttRecorder later(broker.port(), QStringLiteral("ends-later-%1").arg(m_run), QStringLiteral("ends/+/availability"));
        QVERIFY(later.waitSubscribed(10000));
        QVERIFY(later.waitUntil([](const Messages &m) { return m.size() >= 2; }, 10000));
        for (const MqttRecorder::Message &message : later.messages()) {
            QVERIFY(message.retained);
            QCOMPARE(message.payload, QByteArray("offline"));
        }
    }

    // A broker that wants a login: from a credentials file or from the
    // environment it is let in; a wrong password is refused with the
    // broker's reason, and the password is never printed.
    void login_data()
    {
        QTest::addColumn<QString>("credentials");
        QTest::addColumn<QString>("envUser");
        QTest::addColumn<QString>("envPassword");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("file") << "user=plant\npassword=kiln drying 42\n" << "" << "" << true;
        QTest::newRow("environment") << "" << "plant" << "kiln drying 42" << true;
        QTest::newRow("wrong password") << "user=plant\npassword=s3cret-wrong\n" << "" << "" << false;
        QTest::newRow("no login") << "" << "" << "" << false;
    }
    void login()
    {
        QFETCH(QString, credentials);
        QFETCH(QString, envUser);
        QFETCH(QString, envPassword);
        QFETCH(bool, accepted);
        const QString passwords = m_home.filePath(QStringLiteral("passwords"));
        QProcess tool;
        tool.start(QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd")).isEmpty()
                       ? QStringLiteral("/usr/bin/mosquitto_passwd")
                       : QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd")),
                   {"-c", "-b", passwords, "plant", "kiln drying 42"});
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), 0);
        MqttBroker broker(QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(passwords));
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        QStringList arguments{"--port", sim.ptyPath(), "publish", "--broker", broker.url(), "--prefix", "login", "--period", "0.2"};
        if (!credentials.isEmpty()) {
            const QString file = m_home.filePath(QStringLiteral("credentials"));
            writeAll(file, credentials.toUtf8());
            arguments << QStringLiteral("--credentials") << file;
        }
        QProcessEnvironment env;
        env.insert(QStringLiteral("ZUDURED_MQTT_USER"), envUser);
        env.insert(QStringLiteral("ZUDURED_MQTT_PASSWORD"), envPassword);
        std::unique_ptr<QProcess> publisher = startPublisher(arguments, env);
        QVERIFY(publisher);
        QByteArray err;
        QVERIFY2(waitForStderr(*publisher, err, accepted ? "publishing to" : "not authorised", 10000), err.constData());
        ::kill(pid_t(publisher->processId()), SIGTERM);
        QVERIFY(publisher->waitForFinished(10000));
        err += publisher->readAllStandardError();
        QVERIFY2(!err.contains("kiln drying") && !err.contains("s3cret"), err.constData());
    }

    // mqtts:// with the broker's CA file: the records arrive over TLS.
    void tls()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            QSKIP("openssl is not installed");
        const QString cert = m_home.filePath(QStringLiteral("broker.pem"));
        const QString key = m_home.filePath(QStringLiteral("broker.key"));
        QProcess tool;
        tool.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                             "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
        QVERIFY(tool.waitForFinished(30000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        const quint16 tlsPort = unusedLocalPort();
        MqttBroker broker(QStringLiteral("listener %1 127.0.0.1\ncertfile %2\nkeyfile %3\n").arg(tlsPort).arg(cert, key));
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        MqttRecorder recorder(broker.port(), QStringLiteral("tls-%1").arg(++m_run), QStringLiteral("tls/#"));
        QVERIFY(recorder.waitSubscribed(10000));
        SimProcess sim({"--temp", "23.5", "--rh", "61"});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        const CliResult r = publish({"--port", sim.ptyPath(), "publish", "--broker",
                                     QStringLiteral("mqtts://127.0.0.1:%1").arg(tlsPort), "--ca-file", cert, "--prefix",
                                     "tls", "--period", "0.2", "--count", "2"});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QString topic = QStringLiteral("tls/%1/state").arg(QFileInfo(sim.ptyPath()).fileName());
        QVERIFY(recorder.waitUntil([&](const Messages &m) { return countOn(m, topic) == 2; }, 10000));
        QVERIFY(QRegularExpression(kRecord.arg(QStringLiteral("23\\.5"), QStringLiteral("61\\.0")))
                    .match(QString::fromUtf8(recorder.payloads(topic).front()))
                    .hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestPublish)
#include "tst_publish.moc"
