/*
 * Runs the link layer through whole operations on a pseudo-terminal: opening the port, waiting for
 * the display, exchanging frames and closing, with failures brought in along the way. Most tests
 * start a simulator process, point a Rig (or, near the end, the main form) at its pty, and then
 * check the link's state, what the host recorded and the requests the simulator logged. Events
 * that must strike during a wait are queued beforehand with stopAt, because WaitForDevice blocks
 * the test but keeps processing events. The Escape press is static state in EscapeWatcher, shared
 * by the rigs, so it is cleared when a wait starts.
 */
#include "ControllerFixture.h"
#include "RecordingLinkHost.h"
#include "SimProcess.h"

#include "settings/ZavError.h"
#include "link/DeviceLink.h"
#include "link/DeviceOperation.h"
#include "window/EscapeWatcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSerialPort>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {
// Counts the requests that reached the simulator by a marker in its log. Tests that use the count
// start it with --verbose. The log comes from another process and may lag behind the exchange, so
// a nonzero count is awaited with QTRY_COMPARE.
int requestsSeen(SimProcess &sim)
{
    return int(sim.standardError().count("zav-sim: <-"));
}

// The link host of a window: Escape ends a wait.
struct EscapeLinkHost : RecordingLinkHost {
    void waitStarting() override
    {
        EscapeWatcher::install();
        // Drops a press left from earlier, so it cannot end the new wait at once. A test must
        // therefore press while the wait is running, not before it.
        EscapeWatcher::reset();
    }
    // Taking the press also clears it, so one Escape ends one wait.
    bool stopRequested() override { return EscapeWatcher::takePressed(); }
};

// The link works on the setup by reference: tests change rig.setup after construction, even with
// the port open, and the link follows.
struct Rig {
    explicit Rig(const QString &port, uint8_t retrying = 1)
    {
        setup.COMPort = port;
        setup.Retrying = retrying;
    }
    TCommSetup setup;
    EscapeLinkHost host;
    // Must stay the last member. Members are built in declaration order and destroyed in reverse,
    // so setup and host exist before the link and outlive it.
    DeviceLink link{setup, host};
};

// The action runs when events are processed, in practice inside WaitForDevice. Actions capture
// locals by reference, so the wait must not be able to return before the timer has fired.
void stopAt(int ms, const std::function<void()> &action)
{
    QTimer::singleShot(ms, QCoreApplication::instance(), action);
}
} // namespace

// The serial link over a real pseudo-terminal, against the simulated display.
class TestLinkSerial : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void operationOnAPresentDevice_data()
    {
        QTest::addColumn<bool>("bareName");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<int>("wireBaud");   // the simulated wire's pace; 0 none
        QTest::newRow("full path, default baud") << false << "57600" << 0;
        QTest::newRow("bare name below /dev") << true << "57600" << 0;
        // The test sets CustomBaud to 1000, which matches the pace of this row's wire.
        QTest::newRow("custom rate of 1000") << false << "CUSTOM" << 1000;
        // A name that is no number must not make the operation fail; the row expects it to succeed
        // on a wire paced at 9600.
        QTest::newRow("unknown baud name") << false << "57.6k" << 9600;
        // Every rate the link setup offers, on a wire that really takes its time.
        for (const char *rate : {"300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000",
                                 "57600", "115200"})
            QTest::addRow("paced wire at %s baud", rate) << false << rate << QByteArray(rate).toInt();
    }
    void operationOnAPresentDevice()
    {
        QFETCH(bool, bareName);
        QFETCH(QString, baud);
        QFETCH(int, wireBaud);
        SimProcess sim(wireBaud > 0 ? QStringList{"--baud", QString::number(wireBaud)} : QStringList());
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        // Dropping the first five characters removes "/dev/": "/dev/pts/3" becomes "pts/3".
        Rig rig(bareName ? sim.ptyPath().mid(5) : sim.ptyPath());
        rig.setup.Baud = baud;
        rig.setup.CustomBaud = 1000;
        DeviceOperation operation(rig.link);
        // The guard converts to true once the bracket has begun, that is, with the port open and
        // the link marked busy.
        QVERIFY(operation);
        QVERIFY(rig.link.LinkOpen());
        QVERIFY(rig.link.LinkBusy());
        QVERIFY(rig.host.busyCursor);
        QVERIFY(rig.link.WaitForDevice());
        QVERIFY(rig.link.ExchangeShort(0x00, 1, 0, 14, 0, false));
        // Ended by hand, so that the closed state can be checked while the guard is still in
        // scope.
        operation.end();
        QVERIFY(!rig.link.LinkOpen());
        QVERIFY(!rig.link.LinkBusy());
        QVERIFY(!rig.host.busyCursor);
        QVERIFY(rig.host.connectErrors.isEmpty());
        QVERIFY(rig.host.status.isEmpty());
    }

    // The requests column is the number of attempts expected on the wire. It tells a failure after
    // all the attempts from one that gave up early.
    void failedAttemptsAreRetried_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<int>("retrying");
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("requests");
        QTest::newRow("silent device, 3 attempts") << QStringList{"--silent"} << 3 << false << false << 3;
        // The first two requests go unanswered and the third gets its reply, so the exchange
        // succeeds on the last attempt that Retrying 3 allows.
        QTest::newRow("answers at the third attempt") << QStringList{"--absent", "2"} << 3 << false << true << 3;
        QTest::newRow("bad checksum") << QStringList{"--corrupt", "1"} << 3 << false << false << 3;
        QTest::newRow("wrong length") << QStringList{"--truncate", "1"} << 3 << false << false << 3;
        QTest::newRow("wrong command echo") << QStringList{"--wrong-echo", "1"} << 2 << false << false << 2;
        QTest::newRow("wrong address") << QStringList{"--wrong-address", "1"} << 2 << false << false << 2;
        QTest::newRow("Retrying 0 is one attempt") << QStringList{"--silent"} << 0 << false << false << 1;
        // Parameter 0 cannot be written: the device echoes 33, not 100.
        QTest::newRow("write echoing another value") << QStringList() << 3 << true << false << 3;
    }
    // Opens the link without an operation or a wait, so the requests in the simulator's log come
    // from this one exchange and not from presence checks.
    void failedAttemptsAreRetried()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(int, retrying);
        QFETCH(bool, write);
        QFETCH(bool, result);
        QFETCH(int, requests);
        SimProcess sim(simArguments + QStringList{"--verbose"});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        Rig rig(sim.ptyPath(), uint8_t(retrying));
        QVERIFY(rig.link.OpenLink());
        const uint16_t value = write ? 100 : 0;
        // The value goes in twice: as the one to send and as the one a write must get back. A read
        // does not compare it, which is why the succeeding read row passes 0 and still accepts the
        // signature.
        const ExchangeResult reply = rig.link.ExchangeShort(0x00, 0, value, 14, value, write);
        QCOMPARE(reply.ok(), result);
        if (result)
            QCOMPARE(reply.value(), DeviceLink::DeviceSignature);
        QTRY_COMPARE(requestsSeen(sim), requests);
        rig.link.CloseLink();
    }

    // Counterpart of the mismatching write above: parameter 5 echoes the 5 it was sent, so one of
    // the three allowed attempts is enough.
    void writeEchoingTheValueTakesOneAttempt()
    {
        SimProcess sim({"--verbose"});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        Rig rig(sim.ptyPath(), 3);
        QVERIFY(rig.link.OpenLink());
        const ExchangeResult reply = rig.link.ExchangeShort(0x00, 5, 5, 14, 5, true);
        QVERIFY(reply);
        QCOMPARE(reply.value(), uint16_t(5));
        QTRY_COMPARE(requestsSeen(sim), 1);
    }

    void presenceNeedsTheSignature()
    {
        // Address 33 with the default mask gives the same address byte 0xE1.
        SimProcess sim({"--address", "33"});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        Rig rig(sim.ptyPath());
        // 33 is 0x21 and 1 is 0x01. They differ in bit 0x20 alone, which is set in 0xE1, so the
        // link's requests still reach the simulator.
        rig.setup.Address = 1;
        QVERIFY(rig.link.OpenLink());
        QVERIFY(rig.link.IsDevicePresent());
        // Another command code answers another value: absent.
        rig.setup.ComParam = 0x30;
        // The command code is taken from the setup at each check, so the change works on the open
        // link without reopening it.
        QVERIFY(!rig.link.IsDevicePresent());
    }

    // The line never delivers NUL bytes: a reply padded with them still
    // counts its own bytes only.
    void nulBytesAreDropped()
    {
        // The test plays the device itself, since it needs exact control over the raw bytes.
        // O_NOCTTY keeps the terminal from becoming the controlling one of the test process.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        // Both calls must succeed before the other side of the pair can be opened by the link.
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        Rig rig(QString::fromLocal8Bit(::ptsname(master)));
        QVERIFY(rig.link.OpenLink());
        rig.setup.FrameLen = 9;
        // The content of the request does not matter here, as the test does not read it from the
        // master side.
        rig.link.SendFrame();
        // 18 bytes, four of them NUL, which leaves the 14 that ReceiveFrame is asked for. Were the
        // NULs counted, the frame would be full after 14 raw bytes and the closing 03 and 0D would
        // be missing.
        const QByteArray reply = QByteArray::fromHex("02 00 E1 30 30 30 30 00 00 30 30 32 31 32 31 03 00 0D");
        QCOMPARE(::write(master, reply.constData(), size_t(reply.size())), ssize_t(reply.size()));
        QCOMPARE(rig.link.ReceiveFrame(14), 14);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(rig.link.FrameBuf.data()), 14),
                 QByteArray::fromHex("02 E1 30 30 30 30 30 30 32 31 32 31 03 0D"));
        rig.link.CloseLink();
        ::close(master);
    }

    void escapeEndsTheWait()
    {
        SimProcess sim({"--silent"});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        Rig rig(sim.ptyPath());
        DeviceOperation operation(rig.link);
        QVERIFY(operation);
        // The device stays silent, so this press is what lets the wait return.
        stopAt(300, [] { EscapeWatcher::press(); });
        QVERIFY(!rig.link.WaitForDevice());
        // A stopped wait does not close the bracket: the link stays busy until the operation ends.
        QVERIFY(rig.link.LinkBusy());
        operation.end();
        QVERIFY(!rig.link.LinkOpen());
    }

    // The first check goes unanswered, so the wait begins; Escape comes in
    // the pass whose check the display answers.
    void escapeInThePassTheDeviceAnswers()
    {
        SimProcess sim({"--absent", "1"});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        Rig rig(sim.ptyPath());
        DeviceOperation operation(rig.link);
        QVERIFY(operation);
        // Posted from the events run before the first check, the press
        // comes in the wait's first pass.
        stopAt(0, [] { stopAt(0, [] { EscapeWatcher::press(); }); });
        // Escape wins over a successful check in the same pass, so the caller sees a stopped wait
        // although the display has answered.
        QVERIFY(!rig.link.WaitForDevice());
    }

    // No window of this test program has been active before: the
    // application starts inactive, as when another program has the focus.
    void escapeCountsOnlyWhileTheApplicationIsActive()
    {
        EscapeWatcher::install();
        EscapeWatcher::reset();
        QWidget window;
        QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive);
        // The key event goes straight to the widget, without needing focus. It thus reaches the
        // watcher's filter even while the application is inactive, and has to be ignored there.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!EscapeWatcher::takePressed());

        window.show();
        QApplication::setActiveWindow(&window);
        // Activation may arrive through the event loop, so it is awaited before the next key.
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        QTest::keyClick(&window, Qt::Key_A);
        QVERIFY(!EscapeWatcher::takePressed());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(EscapeWatcher::takePressed());
        // The press was consumed by the call above; a second wait would not see it.
        QVERIFY(!EscapeWatcher::takePressed());
    }

    void secondOperationIsRefusedWhileOneWaits()
    {
        SimProcess sim({"--silent"});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        Rig rig(sim.ptyPath());
        DeviceOperation operation(rig.link);
        QVERIFY(operation);
        int refused = 0;
        stopAt(200, [&] {
            // Runs inside the outer wait, as a click on another command would. The refused guard
            // is destroyed at the end of this lambda and must leave the outer bracket alone, which
            // the busy cursor check after the wait confirms.
            const DeviceOperation nested(rig.link);
            if (!nested)
                ++refused;
            QVERIFY(rig.link.LinkBusy());
            QVERIFY(rig.link.LinkOpen());
            // Lets the outer wait return, since the silent device would keep it running.
            EscapeWatcher::press();
        });
        QVERIFY(!rig.link.WaitForDevice());
        QCOMPARE(refused, 1);
        // Refusing a nested operation is quiet: no status line and no connection error.
        QVERIFY(rig.host.status.isEmpty());
        QVERIFY(rig.host.connectErrors.isEmpty());
        QVERIFY(rig.host.busyCursor);
        operation.end();
        QVERIFY(!rig.link.LinkBusy());
    }

    void portThatCannotBeOpened_data()
    {
        QTest::addColumn<bool>("holdIt");
        QTest::addColumn<QString>("error");
        QTest::newRow("no such port") << false << "does not exist";
        QTest::newRow("held by another program") << true << "is busy";
    }
    void portThatCannotBeOpened()
    {
        QFETCH(bool, holdIt);
        QFETCH(QString, error);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        // Declared outside the condition so that the port stays held until the test ends.
        QSerialPort holder(sim.ptyPath());
        if (holdIt)
            QVERIFY(holder.open(QIODevice::ReadWrite));
        Rig rig(holdIt ? sim.ptyPath() : QStringLiteral("ttyZAV-not-there"));
        const DeviceOperation operation(rig.link);
        QVERIFY(!operation);
        QCOMPARE(rig.host.connectErrors.size(), 1);
        QVERIFY2(rig.host.connectErrors.first().contains(error), qPrintable(rig.host.connectErrors.first()));
        QCOMPARE(rig.host.status, QStringList{QStringLiteral("Can not connect selected port !!!")});
        QVERIFY(!rig.link.LinkOpen());
        QVERIFY(!rig.link.LinkBusy());
        // Zero changes means the busy cursor was not even switched on and off again: the port is
        // opened before the host is told of a busy link.
        QCOMPARE(rig.host.busyChanges, 0);
    }

    // A second copy of the tool on the same port finds it busy, and gets it
    // once the first one closed it.
    void portHeldByAnotherLinkOfTheTool()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        // Two rigs have separate links and busy flags, so the refusal below can come from the port
        // alone.
        Rig first(sim.ptyPath());
        Rig second(sim.ptyPath());
        DeviceOperation firstOperation(first.link);
        QVERIFY(firstOperation);
        {
            const DeviceOperation refused(second.link);
            QVERIFY(!refused);
        }
        QCOMPARE(second.host.connectErrors.size(), 1);
        QVERIFY2(second.host.connectErrors.first().contains(QLatin1String("is busy")),
                 qPrintable(second.host.connectErrors.first()));
        firstOperation.end();
        const DeviceOperation secondOperation(second.link);
        QVERIFY(secondOperation);
        // Shows that the second link not only opened the port but also reaches the display through
        // it.
        QVERIFY(second.link.WaitForDevice());
    }

    void deviceVanishesMidOperation_data()
    {
        QTest::addColumn<bool>("whileWaiting");
        QTest::newRow("between exchanges") << false;
        QTest::newRow("while waiting for the device") << true;
    }
    void deviceVanishesMidOperation()
    {
        QFETCH(bool, whileWaiting);
        // The silent simulator keeps the wait going until the kill at 200 ms; the other row needs
        // a device that answers first.
        SimProcess sim(whileWaiting ? QStringList{"--silent"} : QStringList());
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        Rig rig(sim.ptyPath());
        const DeviceOperation operation(rig.link);
        QVERIFY(operation);
        // Waiting for the process to finish makes sure its end of the terminal is gone before the
        // next exchange starts.
        const auto vanish = [&sim] {
            sim.process().kill();
            sim.process().waitForFinished(5000);
        };
        try {
            if (whileWaiting) {
                stopAt(200, vanish);
                rig.link.WaitForDevice();
            } else {
                QVERIFY(rig.link.WaitForDevice());
                vanish();
                (void)rig.link.ExchangeShort(0x30, 0, 0, 14, 0, false);
            }
            QFAIL("the lost device went unnoticed");
        } catch (const LinkAbandoned &e) {
            QVERIFY2(e.text().contains(QLatin1String("lost")), qPrintable(e.text()));
            QCOMPARE(e.error().kind, LinkErrorKind::Lost);
        }
        // The guard lives outside the try block and has not been destroyed yet, so the link must
        // have closed its own bracket before the exception got here.
        QVERIFY(!rig.link.LinkBusy());
        QVERIFY(!rig.link.LinkOpen());
        QVERIFY(!rig.host.busyCursor);
    }

    void replyLengthBeyondTheFrameIsRefused()
    {
        SimProcess sim({"--verbose"});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        Rig rig(sim.ptyPath());
        // More than the frame buffer can hold, so the first presence check has to throw instead of
        // reading past the buffer.
        rig.setup.LenBytePut = 2000;
        const DeviceOperation first(rig.link);
        QVERIFY(first);
        QVERIFY_THROWS_EXCEPTION(LinkAbandoned, rig.link.WaitForDevice());
        QVERIFY(!rig.link.LinkBusy());
        QVERIFY(!rig.link.LinkOpen());
        QVERIFY(!rig.host.busyCursor);

        rig.setup.LenBytePut = 14;
        // The first guard is still in scope, but its bracket was ended by the error, so a new
        // operation is accepted.
        const DeviceOperation second(rig.link);
        QVERIFY(second);
        rig.setup.FrameLen = 9;
        // The smallest length that does not fit.
        QVERIFY_THROWS_EXCEPTION(LinkAbandoned, rig.link.ReceiveFrame(kFrameBufSize + 1));
        QVERIFY(!rig.link.LinkBusy());
        // No request got out: a reply length that cannot fit is rejected before the request is
        // sent.
        QCOMPARE(requestsSeen(sim), 0);
    }

    // The main window's handler boundary ends the bracket an error left open,
    // and shutdown closes a link still open. The brackets here are begun
    // without a guard on purpose: ending them is the boundary's job.
    void controllerClosesTheBracket()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        ControllerFixture fixture;
        QVERIFY2(fixture.start(), qPrintable(fixture.startError));
        TFormConfigZudured &form = *fixture.form;
        form.CommSetup.COMPort = sim.ptyPath();

        form.runGuarded([&form] {
            QVERIFY(form.Link.BeginDeviceOperation());
            QVERIFY(QApplication::overrideCursor());
            // An error that does not come from the link, so nothing has closed the bracket when it
            // reaches runGuarded.
            throw ZavError(QStringLiteral("Unable to create backup file."));
        });
        QCOMPARE(fixture.ui.errors, QStringList{QStringLiteral("Unable to create backup file.")});
        QVERIFY(!form.Link.LinkBusy());
        QVERIFY(!form.Link.LinkOpen());
        QVERIFY(!QApplication::overrideCursor());

        // This time the link itself raises the error and gives up its bracket; the boundary must
        // report it and cope with a link that is already closed.
        form.runGuarded([&] {
            QVERIFY(form.Link.BeginDeviceOperation());
            QVERIFY(form.Link.WaitForDevice());
            sim.process().kill();
            sim.process().waitForFinished(5000);
            (void)form.Link.ExchangeShort(0x50, 0, 0, 14, 0, false);
        });
        QCOMPARE(fixture.ui.errors.size(), 2);
        QVERIFY(fixture.ui.errors.last().contains(QLatin1String("lost")));
        QVERIFY(!form.Link.LinkBusy());
        QVERIFY(!QApplication::overrideCursor());

        QVERIFY(sim.start());
        // The restarted simulator may get another terminal, so the path is set again.
        form.CommSetup.COMPort = sim.ptyPath();
        DeviceOperation operation(form.Link);
        QVERIFY(operation);
        fixture.close();
        QVERIFY(!form.CommSetup.LinkOpen);
        // Ending after shutdown has closed the port must still work, because it gives the cursor
        // back.
        operation.end();
        QVERIFY(!QApplication::overrideCursor());
    }

    // Shutdown closes the link under a running wait; the wait then ends
    // and the operation closes its bracket as usual.
    void closingTheWindowEndsTheWait()
    {
        SimProcess sim({"--silent"});
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        ControllerFixture fixture;
        QVERIFY2(fixture.start(), qPrintable(fixture.startError));
        TFormConfigZudured &form = *fixture.form;
        form.CommSetup.COMPort = sim.ptyPath();
        DeviceOperation operation(form.Link);
        QVERIFY(operation);
        stopAt(200, [&fixture] { fixture.close(); });
        // A link closed on purpose ends the wait with false, unlike a lost device, which throws
        // LinkAbandoned.
        QVERIFY(!form.Link.WaitForDevice());
        QVERIFY(!form.Link.LinkOpen());
        operation.end();
        QVERIFY(!form.Link.LinkBusy());
        QVERIFY(!QApplication::overrideCursor());
        // Checked after end(), so nothing may be written to the memo once the session has been
        // closed.
        QVERIFY(fixture.memoLines().last().startsWith(QLatin1String("End session: ")));
    }
};

// Supplies the QApplication that the widgets, the override cursor and the timers depend on.
QTEST_MAIN(TestLinkSerial)
#include "tst_linkserial.moc"
