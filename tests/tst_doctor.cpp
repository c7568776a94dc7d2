// zudured-cli doctor as a program: against zav-sim on pseudo-terminals (a
// display as configured, a silent one, one at another baud and address),
// a port that is missing, one that another process holds, one this user
// may not open, and comm servers that answer or are not there.
#include "CliProcess.h"
#include "UnusedPort.h"
#include "CommServerProcess.h"
#include "SimProcess.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>


class TestDoctor : public QObject {
    Q_OBJECT

private:
    CliResult doctor(const QStringList &target)
    {
        return runCli(target + QStringList{QStringLiteral("doctor")}, m_home.path(), 120000);
    }

    QTemporaryDir m_home;

private Q_SLOTS:
    void answersAsConfigured()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        const CliResult r = doctor({QStringLiteral("--port"), sim.ptyPath()});
        QVERIFY(r.finished);
        QVERIFY2(r.exitCode == 0, r.out + r.err);
        const QStringList lines = r.outLines();
        QVERIFY2(lines.contains(QStringLiteral("ok: no other program holds %1.").arg(sim.ptyPath())), r.out);
        QCOMPARE(lines.last(), QStringLiteral("ok: the display answers on %1 at 57600 baud, address 1, as configured.")
                                   .arg(sim.ptyPath()));
        QVERIFY(!r.out.contains("problem:"));
    }

    // A port that is not there: said, with the ports there are; nothing
    // else is tried.
    void missingPort()
    {
        const QString missing = m_home.path() + QStringLiteral("/ttyUSB7");
        const CliResult r = doctor({QStringLiteral("--port"), missing});
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 4);
        const QStringList lines = r.outLines();
        QCOMPARE(lines.first(), QStringLiteral("problem: %1 does not exist.").arg(missing));
        QVERIFY2(lines.value(1).startsWith(QStringLiteral("  fix: ")), r.out);
        QVERIFY(!r.out.contains("answers"));
    }

    // The comm server holds the line (the lock the tool takes too): the
    // doctor names it and its process id, and does not wait for it.
    void portHeldByAnotherProcess()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        CommServerProcess server(sim.ptyPath());
        QVERIFY2(server.start(), qPrintable(server.error()));
        const CliResult r = doctor({QStringLiteral("--port"), sim.ptyPath()});
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 4);
        QVERIFY2(r.outLines().contains(QStringLiteral("problem: %1 is held by zudured-commserver (pid %2).")
                                           .arg(sim.ptyPath())
                                           .arg(server.process().processId())),
                 r.out);
        QVERIFY2(r.out.contains("  fix: reach the display through that comm server (--server HOST:PORT), or stop it: "
                                "sudo systemctl stop zudured-commserver@"),
                 r.out);
    }

    // A user who may not open the port gets the usermod line for the
    // port's group. Run as the user nobody, on a pseudo-terminal, which
    // only its owner and the group tty may open.
    void portNotAllowed()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run the command line as another user");
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(sim.ptyPath()).constData(), &info), 0);
        const group *owner = ::getgrgid(info.st_gid);
        QVERIFY(owner);
        const QString groupName = QString::fromLocal8Bit(owner->gr_name);
        QTemporaryDir home;
        QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ExeOther | QFileDevice::ReadOther | QFileDevice::WriteOther);
        QProcess process;
        prepareCli(process, home.path());
        process.setArguments({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("doctor")});
        process.setChildProcessModifier([] {
            constexpr gid_t kNobody = 65534;
            const gid_t none[] = {kNobody};
            if (::setgroups(1, none) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(99);
        });
        process.start();
        QVERIFY(process.waitForFinished(60000));
        const QByteArray out = process.readAllStandardOutput();
        QVERIFY2(process.exitCode() == 4, out + process.readAllStandardError());
        QVERIFY2(out.contains(QStringLiteral("problem: nobody may not open %1: it belongs to the group %2, and nobody is "
                                             "not in it.\n  fix: sudo usermod -aG %2 nobody\n       then log out and in again\n")
                                  .arg(sim.ptyPath(), groupName)
                                  .toUtf8()),
                 out);
    }

    // Nothing answers at any setting: the scan says so, exit 3.
    void silentPeer()
    {
        SimProcess sim({QStringLiteral("--silent")});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        const CliResult r = doctor({QStringLiteral("--port"), sim.ptyPath()});
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 3);
        const QStringList lines = r.outLines();
        QVERIFY2(lines.contains(QStringLiteral("problem: no display answers on %1 at 57600 baud, address 1 (your settings).")
                                    .arg(sim.ptyPath())),
                 r.out);
        QVERIFY2(lines.contains(QStringLiteral("found: no display answers at any standard baud and address 0-15.")), r.out);
    }

    // A display set to another baud or address than the settings: found,
    // and the command with its settings given.
    void peerAtOtherSettings_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("address");
        QTest::newRow("other baud") << 9600 << 1;
        QTest::newRow("other address") << 57600 << 2;
        QTest::newRow("other baud and address") << 9600 << 2;
    }

    void peerAtOtherSettings()
    {
        QFETCH(int, baud);
        QFETCH(int, address);
        // At another bit rate than its own the display takes the bytes for noise.
        SimProcess sim({QStringLiteral("--strict-baud"), QStringLiteral("--baud"), QString::number(baud),
                        QStringLiteral("--address"), QString::number(address)});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        const CliResult r = doctor({QStringLiteral("--port"), sim.ptyPath()});
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 3);
        const QStringList lines = r.outLines();
        QVERIFY2(lines.contains(QStringLiteral("found: a display answers at %1 baud, address %2: your settings say 57600 "
                                               "baud, address 1.")
                                    .arg(baud)
                                    .arg(address)),
                 r.out);
        QVERIFY2(lines.contains(QStringLiteral("  fix: zudured-cli --port %1 --baud %2 --address %3 probe")
                                    .arg(sim.ptyPath())
                                    .arg(baud)
                                    .arg(address)),
                 r.out);

        // With those settings it answers as configured.
        const CliResult again = doctor({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--baud"),
                                        QString::number(baud), QStringLiteral("--address"), QString::number(address)});
        QVERIFY2(again.exitCode == 0, again.out + again.err);
    }

    // A comm server named in a target list: the fix names its address, not
    // the list's name for it.
    void namedCommServerAtOtherAddress()
    {
        SimProcess sim({QStringLiteral("--address"), QStringLiteral("2")});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        CommServerProcess server(sim.ptyPath());
        QVERIFY2(server.start(), qPrintable(server.error()));
        const QString address = QStringLiteral("%1:%2").arg(server.host()).arg(server.port());
        const QString list = m_home.filePath(QStringLiteral("kilns.txt"));
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("server:%1 kiln7\n").arg(address).toUtf8());
        file.close();
        const CliResult r = doctor({QStringLiteral("--targets"), list});
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.outLines().contains(
                     QStringLiteral("  fix: zudured-cli --server %1 --baud 57600 --address 2 probe").arg(address)),
                 r.out);
    }

    // Through a comm server: one that answers with its display, and one
    // that is not there.
    void commServer()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        CommServerProcess server(sim.ptyPath());
        QVERIFY2(server.start(), qPrintable(server.error()));
        const QString address = QStringLiteral("%1:%2").arg(server.host()).arg(server.port());
        const CliResult r = doctor({QStringLiteral("--server"), address});
        QVERIFY2(r.exitCode == 0, r.out + r.err);
        QCOMPARE(r.outLines().last(),
                 QStringLiteral("ok: the display answers on %1 at 57600 baud, address 1, as configured.").arg(address));

        const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(unusedLocalPort());
        const CliResult gone = doctor({QStringLiteral("--server"), nowhere});
        QCOMPARE(gone.exitCode, 4);
        QVERIFY2(gone.outLines().value(0).startsWith(QStringLiteral("problem: ")), gone.out);
        QVERIFY2(gone.out.contains("  fix: start the comm server on 127.0.0.1: sudo systemctl start zudured-commserver@"),
                 gone.out);
    }
};

QTEST_GUILESS_MAIN(TestDoctor)
#include "tst_doctor.moc"
