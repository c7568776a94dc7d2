/*
 * Triggers the form's measurement commands and checks what the three probe panels show, which
 * requests went out and whether TransferError is set. Most tests answer through a DevicePeer whose
 * replies are scripted by readings(); one uses the simulator process instead. Indices 0 to 2 of
 * the measurement command are temperature, RH and EMC in tenths, and index 3 is the probe state. A
 * value that arrives is followed by a state read, and a state that arrives sets all three panels,
 * so the order of the requests explains the captions.
 */
#include "ControllerFixture.h"
#include "DevicePeer.h"
#include "DeviceTestSupport.h"
#include "SimProcess.h"
#include "ZavWire.h"

#include "settings/DisplayFormats.h"
#include "monitor/PanelSonda.h"

#include <QAction>
#include <QRegularExpression>
#include <QtTest>

// Lets the enum travel through QTest columns and QFETCH, which store values as QVariant.
Q_DECLARE_METATYPE(TSondaState)

namespace {
// Answers the measurement command with the given raw values (index 0..3);
// a negative value leaves that index unanswered.
DevicePeer::Rewrite readings(const QList<int> &values)
{
    // The list is captured by value because the peer calls this after readings() has returned.
    return [values](const QByteArray &request, const QByteArray &reply) {
        // Other commands keep their normal reply, so the presence check before a measurement still
        // succeeds.
        if (DevicePeer::requestCommand(request) != zavsim::ComMeasure)
            return reply;
        // An index beyond the list also yields -1 and stays unanswered.
        const int value = values.value(DevicePeer::requestIndex(request), -1);
        if (value < 0)
            return QByteArray();
        return DevicePeer::shortReply(0xE1, zavsim::ComMeasure, DevicePeer::requestIndex(request), uint16_t(value));
    };
}

// Leaves out the requests of other commands, such as presence checks. The peer's record keeps
// growing over a test, so a second run has to skip the indices of the first.
QList<int> measureIndices(const DevicePeer &peer)
{
    QList<int> indices;
    for (const QByteArray &request : peer.requests())
        if (DevicePeer::requestCommand(request) == zavsim::ComMeasure)
            indices << DevicePeer::requestIndex(request);
    return indices;
}

// Listed in the order of the measurement indices, so a caption's position equals the index it was
// read with.
QStringList captions(const TFormConfigZudured &form)
{
    return {form.PanelSondaTemp->Caption(), form.PanelSondaRH->Caption(), form.PanelSondaEMC->Caption()};
}

QList<TSondaState> states(const TFormConfigZudured &form)
{
    return {form.PanelSondaTemp->State(), form.PanelSondaRH->State(), form.PanelSondaEMC->State()};
}
} // namespace

class TestMeasurements : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test function and data row. It keeps the expected captions
    // independent of the system's decimal separator.
    void init() { displayFormats().decimalSeparator = QLatin1Char('.'); }

    void readAllThree_data();
    void readAllThree();
    void oneQuantityPerCommand_data();
    void oneQuantityPerCommand();
    void failedValueMarksItsPanel();
    void failedStateRead();
    void againstTheSimulator_data();
    void againstTheSimulator();
    void absentDeviceGivesUpOnEscape();
};

void TestMeasurements::readAllThree_data()
{
    QTest::addColumn<QList<int>>("values");     // Temp, RH, EMC, probe state
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<TSondaState>("state");
    QTest::newRow("23.5 and a good probe") << QList<int>{235, 612, 118, 0x00} << QStringList{"23.5", "61.2", "11.8"}
                                           << sActiv;
    // Raw values are signed 16-bit tenths: 0xFFCB is 65483, less 65536 gives -53, shown as -5.3.
    // Likewise 1000 becomes 100.0.
    QTest::newRow("below zero") << QList<int>{0xFFCB, 0, 1000, 0x00} << QStringList{"-5.3", "0.0", "100.0"} << sActiv;
    // The fault bit is 0x10. 0xEF has every other bit of the low byte set, so the probe still
    // counts as good.
    QTest::newRow("state 0xEF has no fault bit") << QList<int>{235, 612, 118, 0xEF}
                                                 << QStringList{"23.5", "61.2", "11.8"} << sActiv;
    QTest::newRow("state 0x10 is a probe fault") << QList<int>{235, 612, 118, 0x10}
                                                 << QStringList{"error", "error", "error"} << sError;
    QTest::newRow("state 0xFF is a probe fault") << QList<int>{235, 612, 118, 0xFF}
                                                 << QStringList{"error", "error", "error"} << sError;
    // 0x1000 has a low byte of 0x00, and the fault bit is looked for there.
    QTest::newRow("fault bit in the high byte is ignored") << QList<int>{235, 612, 118, 0x1000}
                                                            << QStringList{"23.5", "61.2", "11.8"} << sActiv;
}

void TestMeasurements::readAllThree()
{
    QFETCH(QList<int>, values);
    QFETCH(QStringList, shown);
    QFETCH(TSondaState, state);
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.setRewrite(readings(values));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // Set beforehand to show that a successful command clears the flag left by an earlier failure.
    form.TransferError = true;

    form.MMeasureAll->trigger();

    QCOMPARE(captions(form), shown);
    QCOMPARE(states(form), QList<TSondaState>(3, state));
    QVERIFY(!form.TransferError);
    QVERIFY(errorLines(fixture).isEmpty());
    // The state is read again after each value, not once at the end.
    QCOMPARE(measureIndices(peer), (QList<int>{0, 3, 1, 3, 2, 3}));
    // The values stay behind a probe fault.
    QCOMPARE(form.PanelSondaTemp->Value(), int16_t(values.at(0)));
}

void TestMeasurements::oneQuantityPerCommand_data()
{
    // Holds the object name of the QAction, by which the test finds it in the form.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("index");
    QTest::newRow("Temp") << "MTemp" << 0;
    QTest::newRow("RH") << "MRH" << 1;
    QTest::newRow("EMC") << "MEMC" << 2;
}

void TestMeasurements::oneQuantityPerCommand()
{
    QFETCH(QString, action);
    QFETCH(int, index);
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.setRewrite(readings({235, 612, 118, 0}));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    QCOMPARE(captions(form), (QStringList{"off", "off", "off"}));

    form.findChild<QAction *>(action)->trigger();

    QCOMPARE(measureIndices(peer), (QList<int>{index, 3}));
    // The state read switches all three panels on; the others show the
    // value they hold, 0.
    QStringList expected{"0.0", "0.0", "0.0"};
    // Replaces the caption of the quantity just read. For RH, index 1, the expected list becomes
    // 0.0, 61.2, 0.0.
    expected[index] = QStringList{"23.5", "61.2", "11.8"}.at(index);
    QCOMPARE(captions(form), expected);
    QVERIFY(!form.TransferError);
}

void TestMeasurements::failedValueMarksItsPanel()
{
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.setRewrite(readings({235, 612, -1, 0}));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;

    form.MMeasureAll->trigger();

    QCOMPARE(captions(form), (QStringList{"23.5", "61.2", "error"}));
    QVERIFY(form.TransferError);
    // A missing value shows in its panel and in the flag but writes no error line, unlike a failed
    // state read.
    QVERIFY(errorLines(fixture).isEmpty());
    // The failed value skips its state read.
    QCOMPARE(measureIndices(peer), (QList<int>{0, 3, 1, 3, 2}));

    // A failure in the middle does not stop the next quantity, and a good
    // read after it does not clear the flag. The next state read turns the
    // failed panel active again, on the value it held.
    peer.setRewrite(readings({240, -1, 120, 0}));
    // Second run: temperature reads 240 and shows 24.0, RH gets no reply, and EMC reads 120 and
    // shows 12.0. The state read after EMC makes RH active again, with the 61.2 of the first run.
    form.MMeasureAll->trigger();
    QCOMPARE(captions(form), (QStringList{"24.0", "61.2", "12.0"}));
    QVERIFY(form.TransferError);
    // The first run made five measurement requests, which mid(5) skips. In the rest, 1 is followed
    // directly by 2: the failed RH value has no state read of its own.
    QCOMPARE(measureIndices(peer).mid(5), (QList<int>{0, 3, 1, 2, 3}));
}

void TestMeasurements::failedStateRead()
{
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.setRewrite(readings({235, 612, 118, -1}));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // Gives RH a state different from EMC's, so the checks can tell that a failed state read
    // leaves both panels as they were, while a good one would switch them all on.
    form.PanelSondaRH->setState(sError);

    form.MTemp->trigger();

    QCOMPARE(form.PanelSondaTemp->Caption(), QStringLiteral("23.5"));
    QCOMPARE(form.PanelSondaRH->Caption(), QStringLiteral("error"));
    QCOMPARE(form.PanelSondaEMC->Caption(), QStringLiteral("off"));
    QVERIFY(form.TransferError);
    // The value itself arrived and is shown, so the failure of the state read is reported in words
    // as well as by the flag.
    QCOMPARE(errorLines(fixture), QStringList{"State sonde error !!!"});
}

void TestMeasurements::againstTheSimulator_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("rh");
    QTest::newRow("held readings") << QStringList{"--temp", "23.5", "--rh", "61"} << "23.5" << "61.0";
    // The negative reading has to survive the simulator's encoding and the form's decoding of the
    // 16-bit value.
    QTest::newRow("below zero") << QStringList{"--temp", "-5.3", "--rh", "40"} << "-5.3" << "40.0";
    QTest::newRow("probe fault") << QStringList{"--temp", "23.5", "--probe-fault"} << "error" << "error";
}

void TestMeasurements::againstTheSimulator()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, temp);
    QFETCH(QString, rh);
    SimProcess sim(arguments);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, sim.ptyPath()));
    TFormConfigZudured &form = *fixture.form;

    form.MMeasureAll->trigger();

    QCOMPARE(form.PanelSondaTemp->Caption(), temp);
    QCOMPARE(form.PanelSondaRH->Caption(), rh);
    // The simulator is given no EMC, so no exact value is expected: digits, a point and one
    // decimal will do. With a probe fault the panel must read "error" like the others.
    const QString emc = form.PanelSondaEMC->Caption();
    QVERIFY2(temp == QLatin1String("error") ? emc == temp
                                           : QRegularExpression(QStringLiteral("^\\d+\\.\\d$")).match(emc).hasMatch(),
             qPrintable(emc));
    QVERIFY(!form.TransferError);
    QVERIFY(errorLines(fixture).isEmpty());
}

void TestMeasurements::absentDeviceGivesUpOnEscape()
{
    DevicePeer peer;
    QVERIFY(peer.start());
    // Leaves even the presence check unanswered, so the command gets stuck waiting for the device.
    peer.setRewrite([](const QByteArray &, const QByteArray &) { return QByteArray(); });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // Must stay alive while the command runs, since the wait for a silent device ends through
    // Escape.
    EscapeAtEveryWait escape;

    form.MMeasureAll->trigger();

    // Escape ends Measure All in its first step.
    QVERIFY(form.TransferError);
    // A single line: after the stopped wait the command does not go on to try the other
    // quantities.
    QCOMPARE(errorLines(fixture), QStringList{QStringLiteral("Detect device error !!!")});
    QCOMPARE(captions(form), (QStringList{"off", "off", "off"}));
    // Detection comes before the first value, so no measurement request was sent and the panels
    // keep their initial "off".
    QVERIFY(measureIndices(peer).isEmpty());
}

QTEST_MAIN(TestMeasurements)
#include "tst_measurements.moc"
