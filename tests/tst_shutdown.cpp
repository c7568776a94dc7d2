// Ending the tool: an exit while a device operation waits for a silent
// display, and the orderly shutdown a signal (log-out, kill, Ctrl+C) runs.

#include "ControllerFixture.h"
#include "DeviceTestSupport.h"
#include "SimProcess.h"
#include "SpecialFiles.h"
#include "StderrCapture.h"
#include "ToolProcess.h"

#include "window/RecoveryFile.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
// Ends the tool ms into whatever runs, noting when.
void closeSoon(ControllerFixture &fixture, QElapsedTimer &closedAt, int ms)
{
    QTimer::singleShot(ms, fixture.form.get(), [&fixture, &closedAt] {
        closedAt.start();
        fixture.close();
    });
}

QStringList recoveryFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("recovered-*.bin")}, QDir::Files);
}
} // namespace

class TestShutdown : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exitDuringAWait_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<int>("closeAfterMs");
        QTest::addColumn<int>("timeOutMs");
        const QStringList silent{"--silent", "--verbose"};
        QTest::newRow("Read All") << "MReadAll" << silent << 300 << 100;
        QTest::newRow("Measure All") << "MMeasureAll" << silent << 300 << 100;
        QTest::newRow("log tick") << "log" << silent << 300 << 100;
        QTest::newRow("tray refresh") << "tray" << silent << 300 << 100;
        // A slow display: the exit comes while the progress dialog runs
        // between the two blocks of a page read.
        QTest::newRow("between blocks") << "MAsciiRead" << QStringList{"--delay", "600", "--verbose"} << 900
                                         << 2000;
    }
    // The wait ends at once, the rest of the command does not run (no new
    // device operation, no further request, no error box) and nothing
    // touches the display object shutdown released.
    void exitDuringAWait()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, simArguments);
        QFETCH(int, closeAfterMs);
        QFETCH(int, timeOutMs);
        SimProcess sim(simArguments);
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        ControllerFixture fixture;
        QVERIFY(startOnSerialPort(fixture, sim.ptyPath()));
        TFormConfigZudured &form = *fixture.form;
        form.CommSetup.TimeOut = uint16_t(timeOutMs);
        QElapsedTimer closedAt;
        closeSoon(fixture, closedAt, closeAfterMs);

        if (operation == QLatin1String("log"))
            form.runGuarded([&form] { form.LogTimerTimer(); });
        else if (operation == QLatin1String("tray"))
            form.runGuarded([&form] { form.TimerOSDTimer(); });
        else
            form.findChild<QAction *>(operation)->trigger();

        QVERIFY(closedAt.isValid());
        QVERIFY2(closedAt.elapsed() < 1000, qPrintable(QString::number(closedAt.elapsed())));
        QVERIFY(form.Link.ShuttingDown());
        QVERIFY(!form.Link.LinkBusy());
        QVERIFY(!form.Link.LinkOpen());
        QVERIFY(form.OSD == nullptr);
        QVERIFY2(fixture.ui.errors.isEmpty(), qPrintable(fixture.ui.errors.join(QLatin1Char('\n'))));
        const int requests = simRequests(sim).size();
        QTest::qWait(300);
        QCOMPARE(simRequests(sim).size(), requests);
        // A later command is refused silently.
        form.findChild<QAction *>(QStringLiteral("MReadAll"))->trigger();
        QCOMPARE(simRequests(sim).size(), requests);
        QVERIFY(fixture.memoLines().filter(QStringLiteral("Can not connect")).isEmpty());
    }

    // A signal asks nothing: the settings are written, then an unsaved image
    // goes to a recovery file that the next start reports, once.
    void signalKeepsAnUnsavedImage_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("unsaved image") << true;
        QTest::newRow("nothing unsaved") << false;
    }
    void signalKeepsAnUnsavedImage()
    {
        QFETCH(bool, changed);
        ControllerFixture fixture;
        QVERIFY2(fixture.start(), qPrintable(fixture.startError));
        TFormConfigZudured &form = *fixture.form;
        const QString workingDir = form.WorkingDir;
        for (int i = 0; i < kImageSize; ++i)
            form.Image.page(0)[i] = uint8_t(i * 7);
        const QByteArray image(reinterpret_cast<const char *>(form.Image.page(0)), kImageSize);
        form.BufferChanged = changed;
        form.CommSetup.TimeOut = 250;

        form.ShutdownOnSignal();

        QVERIFY(fixture.ui.questions.isEmpty());
        QVERIFY(fixture.ui.errors.isEmpty());
        QVERIFY(fixture.readSettings().contains(QStringLiteral("TimeOut=250")));
        const QStringList files = recoveryFiles(workingDir);
        if (!changed) {
            QVERIFY(files.isEmpty());
            return;
        }
        QCOMPARE(files.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^recovered-\\d{8}-\\d{6}\\.bin$")).match(files.first()).hasMatch());
        const QString path = QDir(workingDir).filePath(files.first());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), image);
        QVERIFY(fixture.memoText().contains(QStringLiteral("Unsaved image written to ") + path));

        const QString told = QStringLiteral("The unsaved image of an ended session was kept in ") + path;
        for (bool expected : {true, false}) {
            fixture.form = std::make_unique<TFormConfigZudured>(
                fixture.ui, QStringList{QStringLiteral("/usr/bin/zudured"), QStringLiteral("-c") + fixture.settingsPath()});
            QVERIFY2(fixture.start(), qPrintable(fixture.startError));
            QCOMPARE(fixture.memoText().contains(told), expected);
            fixture.close();
        }
    }

    // The desktop session ending: asked to save, the tool keeps an unsaved
    // image in a recovery file and goes on running; the application quitting
    // without the window's close ends it as a signal does, without a question.
    void sessionEndKeepsAnUnsavedImage_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::addColumn<bool>("changed");
        QTest::newRow("commit data, unsaved image") << false << true;
        QTest::newRow("commit data, nothing unsaved") << false << false;
        QTest::newRow("quit, unsaved image") << true << true;
        QTest::newRow("quit, nothing unsaved") << true << false;
    }
    void sessionEndKeepsAnUnsavedImage()
    {
        QFETCH(bool, quit);
        QFETCH(bool, changed);
        ControllerFixture fixture;
        QVERIFY2(fixture.start(), qPrintable(fixture.startError));
        TFormConfigZudured &form = *fixture.form;
        for (int i = 0; i < kImageSize; ++i)
            form.Image.page(0)[i] = uint8_t(i / 3);
        const QByteArray image(reinterpret_cast<const char *>(form.Image.page(0)), kImageSize);
        form.BufferChanged = changed;
        form.CommSetup.TimeOut = 250;
        form.followSessionEnd(*qApp);

        if (quit)
            QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
        else
            form.SessionCommitData();

        QVERIFY(fixture.ui.questions.isEmpty());
        QVERIFY(fixture.ui.fileRequests.isEmpty());
        QVERIFY(fixture.ui.errors.isEmpty());
        QCOMPARE(form.isVisible(), !quit);
        QCOMPARE(fixture.readSettings().contains(QStringLiteral("TimeOut=250")), quit);
        const QStringList files = recoveryFiles(form.WorkingDir);
        QCOMPARE(files.size(), changed ? 1 : 0);
        if (changed) {
            QFile file(QDir(form.WorkingDir).filePath(files.first()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), image);
        }
    }

    // A full disk takes the recovery file in part or not at all: nothing is
    // left that a later start would report as kept, and standard error
    // says the image was lost, with the system's reason.
    void signalOnAFullDiskKeepsNoPartImage_data()
    {
        QTest::addColumn<int>("kib");
        QTest::addColumn<bool>("fill");
        QTest::newRow("room for half the image") << 8 << false;
        QTest::newRow("no room") << 64 << true;
    }
    void signalOnAFullDiskKeepsNoPartImage()
    {
        QFETCH(int, kib);
        QFETCH(bool, fill);
        TmpfsMount disk(kib);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.why()));
        if (fill)
            disk.fillUp();
        ControllerFixture fixture;
        QVERIFY2(fixture.start(), qPrintable(fixture.startError));
        TFormConfigZudured &form = *fixture.form;
        const QString folder = QFileInfo(disk.filePath(QStringLiteral("x"))).absolutePath();
        form.WorkingDir = folder;
        form.BufferChanged = true;
        const QStringList before = QDir(folder).entryList(QDir::Files);

        StderrCapture standardError;
        form.ShutdownOnSignal();
        const QString told = QString::fromLocal8Bit(standardError.text());

        QCOMPARE(QDir(folder).entryList(QDir::Files), before);
        QVERIFY(recovery::UnreportedRecoveryFiles(folder, fixture.settingsPath()).isEmpty());
        QVERIFY2(told.contains(QStringLiteral("The unsaved image was not kept")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("No space left on device")), qPrintable(told));
        QVERIFY(!fixture.memoText().contains(QStringLiteral("Unsaved image written to")));
        QVERIFY(fixture.ui.errors.isEmpty());
    }

    // The start reports the files named like recovery files, in any letter
    // case, and nothing else of the working folder; in name order.
    void recoveryFilesFoundByName()
    {
        QTemporaryDir folder;
        const QStringList files{QStringLiteral("recovered-20260101-120000.bin"), QStringLiteral("RECOVERED-2.BIN"),
                                QStringLiteral("recovered-.bin"), QStringLiteral("recovered-1.bin.txt"),
                                QStringLiteral("old-recovered-1.bin"), QStringLiteral("recovered.bin"),
                                QStringLiteral(".recovered-3.bin")};
        for (const QString &name : files) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("recovered-4.bin")));
        const QStringList expected{folder.filePath(QStringLiteral("RECOVERED-2.BIN")),
                                   folder.filePath(QStringLiteral("recovered-.bin")),
                                   folder.filePath(QStringLiteral("recovered-20260101-120000.bin"))};
        QCOMPARE(recovery::UnreportedRecoveryFiles(folder.path(), folder.filePath(QStringLiteral("none.cli"))),
                 expected);
    }

    // The real program: each signal ends it within a second, idle or while
    // it waits for a silent display in tray mode, with the settings written.
    void signalEndsTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("trayWait");
        QTest::newRow("SIGTERM, idle") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP, idle") << int(SIGHUP) << false;
        QTest::newRow("SIGINT, tray refresh waiting") << int(SIGINT) << true;
        QTest::newRow("SIGTERM, tray refresh waiting") << int(SIGTERM) << true;
    }
    void signalEndsTheProgram()
    {
        QFETCH(int, signal);
        QFETCH(bool, trayWait);
        if (ToolProcess::program().isEmpty())
            QSKIP("zudured is not built");
        SimProcess sim({"--silent", "--verbose"});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        QTemporaryDir home;
        const QString settingsPath = home.filePath(QStringLiteral("zudured.cli"));
        QFile settings(settingsPath);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // Start-up keeps "0x64" as it stands; shutdown writes the value back as 100.
        settings.write(QStringLiteral("[Comm]\nCOMPort=%1\nTimeOut=0x64\n[Config]\nConnected=%2\n")
                           .arg(sim.ptyPath())
                           .arg(trayWait ? 1 : 0)
                           .toUtf8());
        settings.close();
        ToolProcess tool(home.path(), settingsPath);
        QVERIFY2(tool.start(), qPrintable(tool.error()));
        if (trayWait)
            QTRY_VERIFY(!simRequests(sim).isEmpty());

        QElapsedTimer ending;
        ending.start();
        ::kill(pid_t(tool.process().processId()), signal);
        QVERIFY(tool.process().waitForFinished(5000));
        QVERIFY2(ending.elapsed() < 1000, qPrintable(QString::number(ending.elapsed())));
        QCOMPARE(tool.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.process().exitCode(), 0);
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("TimeOut=100"));
        const int requests = simRequests(sim).size();
        QTest::qWait(200);
        QCOMPARE(simRequests(sim).size(), requests);
    }
};

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
