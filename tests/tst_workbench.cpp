#include "LoopbackDevice.h"
#include "RecordingLinkHost.h"
#include "TestPages.h"

#include "device/Workbench.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>

namespace {
// Waits for the device give up after a few passes instead of at Escape.
struct PatientHost : RecordingLinkHost {
    int passes = 0;
    void waitStarting() override { passes = 0; }
    bool stopRequested() override { return ++passes > 3; }
};

// A workbench on the simulated display's device core, in process.
struct Bench {
    Bench()
    {
        bench.CommSetup.Retrying = 2;
        bench.Link.setTransportFactory(peer.factory());
        QObject::connect(&bench, &Workbench::statusLine, [this](const QString &line) { memo << line; });
    }
    LoopbackDevice peer;
    PatientHost host;
    Workbench bench{host};
    QStringList memo;

    void silence() { peer.replyFilter = [](const QByteArray &, const QByteArray &) { return QByteArray(); }; }
    QByteArray devicePage(int page) const { return peer.device.flash().mid(page * kPageSize, kPageSize); }
    void setDevicePage(int page, const QByteArray &bytes) { peer.device.flash().replace(page * kPageSize, kPageSize, bytes); }
    void setImagePage(int page, const QByteArray &bytes) { std::memcpy(bench.Image.page(page), bytes.constData(), kPageSize); }
};

QByteArray charset()
{
    return testpages::bytes(testpages::charsetPage());
}

QByteArray programs()
{
    return testpages::bytes(testpages::programPage());
}
} // namespace

Q_DECLARE_METATYPE(Workbench::ParamChange)
Q_DECLARE_METATYPE(Workbench::PageWriteCheck)

// The device operations of the tool without a window: state, outcome and
// memo lines as the window and the command line see them.
class TestWorkbench : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parametersAndTheirOutcome()
    {
        Bench b;
        b.peer.device.writeParam(5, 7);
        QSignalSpy shown(&b.bench, &Workbench::paramChanged);
        b.bench.TransferError = true;
        b.bench.readParams();
        QVERIFY(!b.bench.TransferError);
        QCOMPARE(shown.count(), DeviceSession::ParamCount);
        for (int index = 0; index < DeviceSession::ParamCount; ++index)
            QCOMPARE(b.bench.ParamTable[size_t(index)], b.peer.device.param(index));

        b.bench.ParamTable[5] = 9;
        b.bench.writeParams();
        QVERIFY(!b.bench.TransferError);
        QCOMPARE(b.peer.device.param(5), uint8_t(9));
        QVERIFY(b.memo.isEmpty());
        // A value the display clamps is not the one written: a failure.
        b.bench.ParamTable[5] = 200;
        b.bench.writeParams();
        QVERIFY(b.bench.TransferError);
        QCOMPARE(b.memo, QStringList{QStringLiteral("Error write some/all parameters !!!")});

        b.memo.clear();
        b.silence();
        b.bench.readParams();
        QCOMPARE(b.memo, QStringList{QStringLiteral("Detect device error !!!")});
        QVERIFY(!b.bench.Link.LinkBusy());
    }

    // A control moved: written, refused while busy, or set back with a
    // line naming the parameter.
    void changeParam_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addColumn<Workbench::ParamChange>("expected");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<int>("shows");    // the control is brought in line with the table
        QTest::newRow("written") << 0 << Workbench::ParamChange::Written << QString() << 1;
        QTest::newRow("same value") << 1 << Workbench::ParamChange::Unchanged << QString() << 0;
        QTest::newRow("another operation runs") << 2 << Workbench::ParamChange::Refused << QString() << 0;
        QTest::newRow("display silent") << 3 << Workbench::ParamChange::NotWritten
                                        << QStringLiteral("Detect device error !!!|Parameter MaxBright was not "
                                                          "written: it stays 4 !!!")
                                        << 1;
    }
    void changeParam()
    {
        QFETCH(int, situation);
        QFETCH(Workbench::ParamChange, expected);
        QFETCH(QString, memo);
        QFETCH(int, shows);
        Bench b;
        b.bench.ParamTable[5] = 4;
        const int value = situation == 1 ? 4 : 9;
        if (situation == 3)
            b.silence();
        std::optional<DeviceOperation> other;
        if (situation == 2)
            other.emplace(b.bench.Link);
        QSignalSpy shown(&b.bench, &Workbench::paramChanged);
        QCOMPARE(b.bench.changeParam(5, value), expected);
        QCOMPARE(b.memo.join(QLatin1Char('|')), memo);
        QCOMPARE(b.bench.ParamTable[5], uint8_t(expected == Workbench::ParamChange::Written ? 9 : 4));
        QCOMPARE(shown.count(), shows);
    }

    void clockAndMeasurements()
    {
        Bench b;
        b.peer.device.setProbeFault(true);
        QSignalSpy clock(&b.bench, &Workbench::clockRead);
        QSignalSpy readings(&b.bench, &Workbench::measurementRead);
        QSignalSpy probe(&b.bench, &Workbench::probeStateRead);
        QVERIFY(b.bench.readClock().ok());
        QCOMPARE(clock.count(), 1);
        QCOMPARE(clock.at(0).at(0).toDateTime(), b.bench.DeviceTime);
        b.bench.readMeasurementCommand(1);
        QVERIFY(!b.bench.TransferError);
        QCOMPARE(readings.count(), 1);
        QCOMPARE(readings.at(0).at(0).value<uint8_t>(), uint8_t(1));
        QCOMPARE(readings.at(0).at(1).value<int16_t>(), b.peer.device.measurement(1));
        QCOMPARE(probe.count(), 1);
        QVERIFY(probe.at(0).at(0).toBool());

        // Measure All: one failure makes the whole command's outcome.
        Workbench::Combined outcome(b.bench);
        b.bench.readMeasurementCommand(0);
        outcome.note();
        b.silence();
        b.bench.readMeasurementCommand(1);
        outcome.note();
        b.peer.replyFilter = nullptr;
        b.bench.readMeasurementCommand(2);
        outcome.note();
        QVERIFY(!b.bench.TransferError);
        outcome.finish();
        QVERIFY(b.bench.TransferError);
    }

    // Pages: what the display holds lands in the image, and a write asks
    // first only when the display changed since this run saw it.
    void pagesAndCompareBeforeWrite()
    {
        Bench b;
        b.setDevicePage(28, charset());
        b.setDevicePage(29, programs());
        QSignalSpy read(&b.bench, &Workbench::pageRead);
        QVERIFY(b.bench.readPage(28));
        QVERIFY(b.bench.readPage(29));
        QVERIFY(b.bench.BufferChanged);
        QCOMPARE(read.count(), 2);
        QCOMPARE(testpages::bytes(b.bench.Image.page(28)), charset());
        QCOMPARE(testpages::bytes(b.bench.Image.page(29)), programs());

        // Never seen: written without a look.
        QCOMPARE(b.bench.checkPageWrite(27), Workbench::PageWriteCheck::Write);
        // Seen and unchanged on the display: written.
        QByteArray edited = charset();
        edited[100] = char(edited[100] ^ 0x55);
        b.setImagePage(28, edited);
        QCOMPARE(b.bench.checkPageWrite(28), Workbench::PageWriteCheck::Write);
        // Changed on the display since: asked, unless the display already
        // holds what would be written.
        QByteArray elsewhere = charset();
        elsewhere[300] = char(elsewhere[300] ^ 0x0F);
        b.setDevicePage(28, elsewhere);
        QCOMPARE(b.bench.checkPageWrite(28), Workbench::PageWriteCheck::DisplayChanged);
        b.setDevicePage(28, edited);
        QCOMPARE(b.bench.checkPageWrite(28), Workbench::PageWriteCheck::Write);

        // A write that loses the link after the first block says so, and
        // the page is not trusted as seen any more.
        b.setDevicePage(28, elsewhere);
        b.peer.loseLinkAfter = int(b.peer.requests.size()) + 2;
        QVERIFY_THROWS_EXCEPTION(ZavError, b.bench.writePage(28, QStringLiteral("Error send block Ascii !!!")));
        QVERIFY2(b.memo.contains(QStringLiteral("Page 28 on the display may be half written: write it again.")),
                 qPrintable(b.memo.join(QLatin1Char('\n'))));
        QCOMPARE(b.devicePage(28).left(256), edited.left(256));
        QCOMPARE(b.devicePage(28).mid(256), elsewhere.mid(256));
        QVERIFY(!b.bench.Link.LinkBusy());
        b.peer.loseLinkAfter = -1;
        QCOMPARE(b.bench.checkPageWrite(28), Workbench::PageWriteCheck::Write);
        b.bench.writePage(28, QStringLiteral("Error send block Ascii !!!"));
        QVERIFY(!b.bench.TransferError);
        QCOMPARE(b.devicePage(28), edited);
    }
};

QTEST_GUILESS_MAIN(TestWorkbench)
#include "tst_workbench.moc"
