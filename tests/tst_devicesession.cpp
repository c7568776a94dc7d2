/*
 * Runs the session's device operations against the simulator's device core inside the test
 * process, so neither a port nor a second process is involved. An operation passed to run() opens
 * the link, checks that the display is present, carries out its steps and closes the link again;
 * the result holds either a value or a failure with its kind and text. The tests set up the
 * device, its faults or the host's patience first, run the operation, and then look at the result,
 * the requests sent and whether the link was released. Some open the bracket by hand with
 * DeviceOperation to step in between these stages.
 */
#include "LoopbackDevice.h"
#include "RecordingLinkHost.h"

#include "device/DeviceSession.h"
#include "link/DeviceLink.h"
#include "link/DeviceOperation.h"
#include "link/FrameCodec.h"

#include <QtTest>

namespace {
// A link host whose waits give up after a number of passes.
struct CountingHost : RecordingLinkHost {
    int passesBeforeStop = -1;    // never stops when negative
    int passes = 0;
    int waits = 0;                // waits the operator was told of
    QList<qint64> silences;       // what each pass of a wait reported
    void waitStarting() override
    {
        // Restarting the count makes the limit hold for each wait separately, so a second
        // operation on the same rig gets its full number of passes.
        passes = 0;
        ++waits;
    }
    void stillWaiting(qint64 silentMs) override { silences << silentMs; }
    // The count is compared before it is raised: with a limit of 3 the first three calls answer
    // false and the fourth true. A negative limit ends the expression early and leaves the count
    // alone.
    bool stopRequested() override { return passesBeforeStop >= 0 && passes++ >= passesBeforeStop; }
};

// A session over the simulated display, in process.
struct Rig {
    // The retry count and the loopback transport have to be in place before the first operation
    // opens the link.
    Rig()
    {
        setup.Retrying = 3;
        link.setTransportFactory(peer.factory());
    }
    // The order of these members matters. They are built from top to bottom, so setup and host
    // exist when the link is given them, and destroyed in reverse, so the link is gone before the
    // peer behind its transport.
    LoopbackDevice peer;
    TCommSetup setup;
    CountingHost host;
    DeviceLink link{setup, host};
    DeviceSession session{link};

    template <typename Steps>
    auto run(Steps &&steps) -> decltype(steps())
    {
        // The return type is that of the steps, so one helper serves both operations that yield a
        // value and those that yield just a status.
        return session.run(std::forward<Steps>(steps));
    }
};

QByteArray pageOf(const ConfigImage &image, int page)
{
    // This constructor copies the bytes, so the result stays valid when the image is changed or
    // destroyed.
    return QByteArray(reinterpret_cast<const char *>(image.page(page)), kPageSize);
}
} // namespace

Q_DECLARE_METATYPE(DeviceFailure)

// Device operations of the session against the simulator's device core.
class TestDeviceSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsWhatTheDeviceHolds()
    {
        Rig rig;
        // Changes the device directly, past the link, so the 7 read back cannot come from a
        // default or from the session itself.
        rig.peer.device.writeParam(5, 7);
        const auto params = rig.run([&] { return rig.session.readParams(); });
        QVERIFY2(params.ok(), qPrintable(params.error().text));
        for (int index = 0; index < DeviceSession::ParamCount; ++index)
            QCOMPARE(params.value()[size_t(index)], rig.peer.device.param(index));
        QCOMPARE(params.value()[0], uint8_t(DeviceLink::DeviceSignature));
        QCOMPARE(params.value()[5], uint8_t(7));
        // One bracket: opened once, closed at the end.
        QCOMPARE(rig.peer.opens, 1);
        QVERIFY(!rig.peer.isOpen);
        QVERIFY(!rig.link.LinkBusy());
        // One change to busy and one back. More would mean that the single reads opened brackets
        // of their own inside run().
        QCOMPARE(rig.host.busyChanges, 2);
    }

    void writeReturnsTheEcho_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("echo");
        QTest::newRow("brightness in range") << 5 << 9 << 9;
        // The device raises 5 to its minimum of 10 and echoes that. The session compares the echo
        // with what it sent, so this row has to end as a failed write.
        QTest::newRow("SpeedBright below its range") << 3 << 5 << 10;
        QTest::newRow("send CR flag") << 8 << 1 << 1;
    }
    void writeReturnsTheEcho()
    {
        QFETCH(int, index);
        QFETCH(int, value);
        QFETCH(int, echo);
        Rig rig;
        // Serial link with one attempt: an echo that differs fails the write.
        rig.setup.Retrying = 1;
        const auto written = rig.run([&] { return rig.session.writeParam(uint8_t(index), uint8_t(value)); });
        QCOMPARE(written.ok(), echo == value);
        // Checked for failed writes too: the device has stored 10 although the caller is told that
        // the write failed. A failure is therefore no proof that the device kept its old value.
        QCOMPARE(int(rig.peer.device.param(index)), echo);
        if (written.ok())
            QCOMPARE(int(*written), echo);
        else
            QCOMPARE(written.error().kind, DeviceFailure::NoReply);
    }

    void clockRoundTrip_data()
    {
        QTest::addColumn<QDateTime>("time");
        // The 41 seconds are there to be lost: the clock has to read back as 23:59:00.
        QTest::newRow("end of the century") << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 41));
        QTest::newRow("a Sunday morning") << QDateTime(QDate(2023, 8, 6), QTime(9, 5));
        QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    }
    void clockRoundTrip()
    {
        QFETCH(QDateTime, time);
        Rig rig;
        const DeviceStatus set = rig.run([&] { return rig.session.setClock(time); });
        QVERIFY2(set.ok(), qPrintable(set.error().text));
        // Checks the weekday separately, because the date read back would not reveal a wrong one.
        // Qt counts Monday as 1 and Sunday as 7, and the device has to be given the same
        // numbering.
        QCOMPARE(rig.peer.device.clock().weekday(), time.date().dayOfWeek());
        const auto read = rig.run([&] { return rig.session.readClock(); });
        QVERIFY2(read.ok(), qPrintable(read.error().text));
        // Seconds are neither sent nor read.
        QCOMPARE(*read, QDateTime(time.date(), QTime(time.time().hour(), time.time().minute())));
    }

    void clockOutsideTheDevicesCenturyIsRefused()
    {
        Rig rig;
        const DeviceStatus set = rig.run([&] { return rig.session.setClock(QDateTime(QDate(2100, 1, 1), QTime(1, 2))); });
        QCOMPARE(set.error().kind, DeviceFailure::OutOfRange);
        // The message names the year, so the operator can see which part of the date was refused.
        QVERIFY(set.error().text.contains(QLatin1String("2100")));
        // Only the presence check went out.
        QCOMPARE(rig.peer.requests.size(), 1);
    }

    void invalidClockFromTheDevice()
    {
        Rig rig;
        // Month 0x13, which the device's own clock would never hold.
        rig.peer.replyFilter = [](const QByteArray &request, const QByteArray &reply) {
            // Command 0x50 and index 4 as nibble characters.
            return request.mid(2, 4) == "5004" ? LoopbackDevice::shortReply(0xE1, 0x50, 4, 0x13) : reply;
        };
        const auto read = rig.run([&] { return rig.session.readClock(); });
        QCOMPARE(read.error().kind, DeviceFailure::InvalidReply);
        QCOMPARE(read.error().text, QStringLiteral("The device returned an invalid date and time."));
        QVERIFY(!rig.link.LinkBusy());
    }

    void measurementsAndProbeState_data()
    {
        QTest::addColumn<bool>("fault");
        QTest::newRow("probes good") << false;
        QTest::newRow("probe fault") << true;
    }
    void measurementsAndProbeState()
    {
        QFETCH(bool, fault);
        Rig rig;
        // Holds the device's time still, so the value sent over the link and the one asked for in
        // the comparison belong to the same moment.
        rig.peer.device.setTimeSource([] { return int64_t(0); });
        rig.peer.device.setProbeFault(fault);
        for (uint8_t index = 0; index < 3; ++index) {
            const auto value = rig.run([&] { return rig.session.readMeasurement(index); });
            QVERIFY(value.ok());
            QCOMPARE(*value, rig.peer.device.measurement(index));
        }
        const auto state = rig.run([&] { return rig.session.readProbeState(); });
        QVERIFY(state.ok());
        // Tests the one bit, since the state byte may carry others that say nothing about the
        // probes.
        QCOMPARE(bool(*state & DeviceSession::ProbeErrorBit), fault);
    }

    void pageRoundTripReportsProgress()
    {
        Rig rig;
        ConfigImage image;
        // Gives neighbouring bytes different values, so shifted data is noticed. The product wraps
        // at 256: byte 36 is 255 and byte 37 is 6.
        for (int i = 0; i < kPageSize; ++i)
            image.page(28)[i] = uint8_t(i * 7 + 3);
        QList<QPair<int, int>> steps;
        const auto progress = [&steps](int done, int total) { steps << qMakePair(done, total); };
        const DeviceStatus written = rig.run([&] { return rig.session.writePage(28, image, progress); });
        QVERIFY2(written.ok(), qPrintable(written.error().text));
        // Looks into the device's memory before reading back. A write and a read that both used
        // the same wrong page would otherwise agree with each other.
        QCOMPARE(rig.peer.device.flash().mid(28 * kPageSize, kPageSize), pageOf(image, 28));

        ConfigImage back;
        const DeviceStatus read = rig.run([&] { return rig.session.readPage(28, back, progress); });
        QVERIFY2(read.ok(), qPrintable(read.error().text));
        QCOMPARE(pageOf(back, 28), pageOf(image, 28));
        // The callback gets the number of blocks done, counted from 1, and the total. The first
        // two pairs come from the write and the last two from the read, as both add to the same
        // list.
        const QList<QPair<int, int>> expected = {{1, 2}, {2, 2}, {1, 2}, {2, 2}};
        QCOMPARE(steps, expected);
        // Two blocks each way, one request per block, after the presence checks.
        QCOMPARE(rig.peer.requests.size(), 2 + 4);
    }

    // Type 0 uses the rig's three attempts, while type 1 makes one attempt whatever the retry
    // count says.
    void failedExchangesAreRetriedOnSerialOnly_data()
    {
        QTest::addColumn<uint8_t>("type");
        QTest::addColumn<int>("requests");
        QTest::newRow("serial, three attempts") << uint8_t(0) << 3;
        QTest::newRow("comm server, one") << uint8_t(1) << 1;
    }
    void failedExchangesAreRetriedOnSerialOnly()
    {
        QFETCH(uint8_t, type);
        QFETCH(int, requests);
        Rig rig;
        rig.setup.Type = type;
        // The bracket is opened by hand so that the faults can start after the presence check.
        // Under run() with the faults already set, the operation would end as Absent before
        // reaching the read.
        DeviceOperation operation(rig.link);
        QVERIFY(operation);
        QVERIFY(rig.session.waitForDevice());
        rig.peer.setFaults({true});
        // Drops the requests of the presence check, so the count below covers the attempts of this
        // one read.
        rig.peer.requests.clear();
        const auto value = rig.session.readParam(4);
        QCOMPARE(value.error().kind, DeviceFailure::NoReply);
        QCOMPARE(rig.peer.requests.size(), requests);
    }

    // run() reports each way an operation can end without a value.
    void failuresOfACompleteOperation()
    {
        Rig rig;
        rig.peer.openError = QStringLiteral("The serial port /dev/ttyX does not exist.");
        // The result carries the transport's own text, while the operator's status line gets a
        // fixed one. The failed open must not leave anything behind, since the same rig is used
        // again below.
        auto result = rig.run([&] { return rig.session.readParams(); });
        QCOMPARE(result.error().kind, DeviceFailure::LinkFailed);
        QCOMPARE(result.error().text, rig.peer.openError);
        QCOMPARE(rig.host.status, QStringList{QStringLiteral("Can not connect selected port !!!")});

        rig.peer.openError.clear();
        rig.peer.setFaults({true});
        // Without a limit the wait for the silent peer would not end. Giving up is reported as
        // Absent, and the link has to be closed as after a success.
        rig.host.passesBeforeStop = 3;
        result = rig.run([&] { return rig.session.readParams(); });
        QCOMPARE(result.error().kind, DeviceFailure::Absent);
        QVERIFY(!rig.link.LinkBusy());
        QVERIFY(!rig.peer.isOpen);

        // Holds the link until the end of the test, so the run() that follows finds it taken. It
        // is refused as Busy and must leave the outer bracket open.
        DeviceOperation outer(rig.link);
        QVERIFY(outer);
        result = rig.run([&] { return rig.session.readParams(); });
        QCOMPARE(result.error().kind, DeviceFailure::Busy);
        QVERIFY(rig.link.LinkBusy());
        QVERIFY(rig.peer.isOpen);

        // A transport that cannot even be made (its plugin did not load)
        // refuses the open like a missing port.
        Rig unmade;
        const QString loadError = QStringLiteral("The comm server link cannot be loaded: not found");
        // Replaces the loopback transport with a factory that throws. The exception has to be
        // turned into an ordinary failed result and must not escape from run().
        unmade.link.setTransportFactory([&](const TCommSetup &) -> std::unique_ptr<Transport> {
            throw LinkFailure(LinkErrorKind::Setup, loadError);
        });
        result = unmade.run([&] { return unmade.session.readParams(); });
        QCOMPARE(result.error().kind, DeviceFailure::LinkFailed);
        QCOMPARE(result.error().text, loadError);
        QVERIFY(!unmade.link.LinkBusy());
    }

    void guardClosesOnlyTheBracketItOpened()
    {
        Rig rig;
        {
            DeviceOperation outer(rig.link);
            QVERIFY(outer.isOpen());
            QVERIFY(rig.link.LinkBusy());
            {
                DeviceOperation inner(rig.link);
                // The inner guard is refused because the link is already taken. Its destructor
                // then has nothing to close, and the checks after the block prove that the outer
                // bracket survived it.
                QVERIFY(!inner.isOpen());
            }
            QVERIFY(rig.link.LinkBusy());
            QVERIFY(rig.peer.isOpen);
        }
        QVERIFY(!rig.link.LinkBusy());
        QVERIFY(!rig.peer.isOpen);
        QVERIFY(!rig.host.busyCursor);

        // An error leaving the scope closes the bracket on its way out.
        try {
            DeviceOperation operation(rig.link);
            QVERIFY(operation);
            // The guard's destructor runs while the stack unwinds, before the catch block is
            // entered, so the link is free again without a call to end().
            throw ZavError(QStringLiteral("Unable to create backup file."));
        } catch (const ZavError &) {
        }
        QVERIFY(!rig.link.LinkBusy());
        QVERIFY(!rig.peer.isOpen);

        // Closed early, it does not close the next operation's bracket.
        DeviceOperation first(rig.link);
        first.end();
        DeviceOperation second(rig.link);
        QVERIFY(second);
        // The first guard gave up its bracket at the earlier end(), so this second call does
        // nothing. If it closed whatever is open, it would cut off the operation that second has
        // begun.
        first.end();
        QVERIFY(rig.link.LinkBusy());
    }

    // Pins the numeric values of the enumerators. Reordering them, or inserting one in the middle,
    // makes a row fail even though the code still compiles.
    void frameStatusCodes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::newRow("accepted") << int(FrameAccepted) << 0;
        QTest::newRow("no ETX") << int(FrameNoEtx) << 1;
        QTest::newRow("checksum") << int(FrameBadChecksum) << 2;
        QTest::newRow("page") << int(FrameBadPage) << 3;
        QTest::newRow("echo") << int(FrameBadEcho) << 4;
        QTest::newRow("address") << int(FrameBadAddress) << 5;
        QTest::newRow("no STX") << int(FrameNoStx) << 6;
        QTest::newRow("length") << int(FrameBadLength) << 7;
    }
    void frameStatusCodes()
    {
        QFETCH(int, status);
        QFETCH(int, code);
        QCOMPARE(status, code);
    }

    // A display that answers its first check is no wait; a silent one is,
    // and each pass of the wait tells how long it has been silent.
    void aWaitShowsOnlyForASilentDisplay()
    {
        Rig rig;
        QVERIFY(rig.run([&] { return rig.session.readParams(); }));
        QCOMPARE(rig.host.waits, 0);
        QVERIFY(rig.host.silences.isEmpty());

        rig.peer.setFaults({true});
        rig.host.passesBeforeStop = 3;
        QVERIFY(!rig.run([&] { return rig.session.readParams(); }));
        QCOMPARE(rig.host.waits, 1);
        // The limit of 3 lets at least three passes report before the stop is accepted. The list
        // is not emptied between waits, so the order check below relies on there having been just
        // one.
        QVERIFY(rig.host.silences.size() >= 3);
        // Equal neighbours are allowed, as two passes can fall within the same millisecond. What
        // must not happen is a silence that gets shorter during the wait.
        QVERIFY(std::is_sorted(rig.host.silences.cbegin(), rig.host.silences.cend()));
    }

    void linkLostInsideAStep()
    {
        Rig rig;
        // The link goes away while the operation is under way. The loss has to come out of run()
        // as LinkFailed with the transport's text, not as a missing reply, and the bracket and
        // busy cursor must be released.
        rig.peer.loseLinkAfter = 2;
        const auto result = rig.run([&] { return rig.session.readParams(); });
        QCOMPARE(result.error().kind, DeviceFailure::LinkFailed);
        QCOMPARE(result.error().text, QStringLiteral("The loopback link went away."));
        QVERIFY(!rig.link.LinkBusy());
        QVERIFY(!rig.link.LinkOpen());
        QVERIFY(!rig.host.busyCursor);
    }
};

// No widgets are used here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestDeviceSession)
#include "tst_devicesession.moc"
