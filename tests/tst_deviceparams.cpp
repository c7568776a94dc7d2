/*
 * Drives the configuration form through its menu actions, sliders and check box, and compares what
 * the device received with what the form shows afterwards. The device is a simulator process or an
 * in-test peer whose replies can be dropped, reached over a pseudo terminal. Most checks turn on
 * ParamTable: a control change that differs from its entry is written to the device, success
 * stores the new value there, and failure puts the control back to the stored one. The device has
 * to be started before the fixture, which is given its port path. The text tests need neither and
 * call the formatting functions directly.
 */
#include "ControllerFixture.h"
#include "DevicePeer.h"
#include "DeviceTestSupport.h"
#include "SimProcess.h"
#include "ZavWire.h"

#include "settings/DisplayFormats.h"
#include "device/ParamFormat.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QtTest>

#include <optional>

namespace {
using Params = std::array<uint8_t, 9>;
} // namespace

class TestDeviceParams : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. The separator
    // is shared by the whole process, so without the reset the comma row of versionTexts would
    // leak into the tests that expect "1.05".
    void init() { displayFormats().decimalSeparator = QLatin1Char('.'); }

    void valueTexts_data();
    void valueTexts();
    void versionTexts_data();
    void versionTexts();
    void initialControls();

    void paramReadShowsTheDevice_data();
    void paramReadShowsTheDevice();
    void paramReadWithSomeIndicesFailing();
    void trackChangeIsWrittenAtOnce();
    void changeEqualToTheTableSendsNothing();
    void failedChangeReturnsTheControl();
    void unwrittenChangeShowsWhatTheDisplayHolds_data();
    void unwrittenChangeShowsWhatTheDisplayHolds();
    void clampedValuesAreSentOutsideAnOperation();
    void paramWriteWithOneIndexFailing();
    void absentDeviceGivesUpOnEscape();
    void unreachablePortChangesNothing();
};

// Indices 3, 4 and 6 count steps of 2 ms, so 21 reads "42 ms". Index 7 counts tenths of a second
// and drops a zero fraction: 20 gives "2 sec", 15 gives "1.5 sec", and 7 keeps its leading zero as
// "0.7 sec". Index 5 is shown as the bare number.
void TestDeviceParams::valueTexts_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("SpeedBright 20") << 3 << 20 << "40 ms";
    QTest::newRow("SpeedBright 21") << 3 << 21 << "42 ms";
    QTest::newRow("SpeedScroll 75") << 4 << 75 << "150 ms";
    QTest::newRow("SpeedScroll 200") << 4 << 200 << "400 ms";
    QTest::newRow("Brightness 11") << 5 << 11 << "11";
    QTest::newRow("DelayTX 15") << 6 << 15 << "30 ms";
    QTest::newRow("TimeOut 20") << 7 << 20 << "2 sec";
    QTest::newRow("TimeOut 15") << 7 << 15 << "1.5 sec";
    QTest::newRow("TimeOut 7") << 7 << 7 << "0.7 sec";
    QTest::newRow("TimeOut 100") << 7 << 100 << "10 sec";
    QTest::newRow("TimeOut 0") << 7 << 0 << "0 sec";
    QTest::newRow("TimeOut 3") << 7 << 3 << "0.3 sec";
}

void TestDeviceParams::valueTexts()
{
    QFETCH(int, index);
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(ParamValueText(uint8_t(index), value), text);
}

// The text is the sum of both bytes in hundredths: 100 and 5 make 105, shown as "1.05". The row
// with 255 and 255 needs 510 and "5.10", so the sum must not be kept in one byte, where it would
// wrap to 254.
void TestDeviceParams::versionTexts_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 and 2") << 1 << 2 << "." << "0.03";
    QTest::newRow("100 and 5") << 100 << 5 << "." << "1.05";
    QTest::newRow("zeros") << 0 << 0 << "." << "0.00";
    QTest::newRow("largest") << 255 << 255 << "." << "5.10";
    QTest::newRow("comma") << 100 << 5 << "," << "1,05";
}

void TestDeviceParams::versionTexts()
{
    QFETCH(int, version);
    QFETCH(int, revision);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    // Set before either text is made, because both functions look the separator up in the shared
    // formats instead of taking it as an argument.
    displayFormats().decimalSeparator = separator.at(0);
    QCOMPARE(VersionText(uint8_t(version), uint8_t(revision)), text);
    // The time-out text has to follow the same separator as the version, so the comma row expects
    // "1,5 sec" here.
    QCOMPARE(ParamValueText(7, 15), QStringLiteral("1") + separator + QStringLiteral("5 sec"));
}

void TestDeviceParams::initialControls()
{
    ControllerFixture fixture;
    TFormConfigZudured &form = *fixture.form;
    // isVisibleTo asks whether the box would show if the form did. Plain isVisible would be false
    // for a form that is not on screen, whatever the box's own state.
    QVERIFY(!form.GroupBoxSetting->isVisibleTo(&form));
    struct Track { QSlider *track; QLabel *label; int min, max, value; QString text; };
    const Track tracks[] = {
        {form.TrackSpeedBright, form.LabelValSpeedBright, 10, 200, 20, "40 ms"},
        {form.TrackSpeedScroll, form.LabelValSpeedScroll, 10, 200, 75, "150 ms"},
        {form.TrackBright, form.LabelValBrightness, 0, 11, 0, "0"},
        {form.TrackDelayTX, form.LabelValDelayTX, 0, 100, 15, "30 ms"},
        {form.TrackTimeOutRX, form.LabelValTimeOutRX, 0, 100, 20, "2 sec"},
    };
    // The box is hidden at start; its layout places the rows when asked.
    form.GroupBoxSetting->resize(form.GroupBoxSetting->sizeHint());
    // Without this the rows would still lack their final positions, and the comparisons of y()
    // below would say nothing about the order on screen.
    form.GroupBoxSetting->layout()->activate();
    int lastTop = form.LabeledVersion->y();
    for (const Track &t : tracks) {
        QCOMPARE(t.track->parentWidget(), form.GroupBoxSetting);
        QCOMPARE(t.track->minimum(), t.min);
        QCOMPARE(t.track->maximum(), t.max);
        QCOMPARE(t.track->value(), t.value);
        QCOMPARE(t.label->text(), t.text);
        // Strictly greater, so two rows at the same height fail as well. The order of the array is
        // therefore the order expected from top to bottom, starting under the version field.
        QVERIFY(t.track->y() > lastTop);
        lastTop = t.track->y();
    }
    QVERIFY(form.CheckBoxCR->y() > lastTop);
    QCOMPARE(form.CheckBoxCR->text(), QStringLiteral("Send CR"));
    QVERIFY(!form.CheckBoxCR->isChecked());
    QVERIFY(form.LabeledVersion->text().isEmpty());
    QVERIFY(form.LabeledVersion->isReadOnly());
    // The table starts with zeros although four of the sliders start elsewhere, at 20, 75, 15 and
    // 20. Until a read, slider and table may thus disagree, and whether a change is sent is
    // decided by the table.
    QCOMPARE(form.ParamTable, Params{});

    // The version field shares the window's mouse-down handler.
    form.GroupBoxPeriod->show();
    // The period box is shown first so that its disappearance can be put down to this press.
    QTest::mousePress(form.LabeledVersion, Qt::LeftButton);
    QVERIFY(!form.GroupBoxPeriod->isVisibleTo(&form));
}

// The main menu and the box's pop-up menu each have their own action for reading. Both rows run
// the same checks, so the two entries cannot drift apart.
void TestDeviceParams::paramReadShowsTheDevice_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("menu") << "MParamRead";
    QTest::newRow("box pop-up") << "PMRead";
}

void TestDeviceParams::paramReadShowsTheDevice()
{
    QFETCH(QString, action);
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, sim.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // Set beforehand so that the false found at the end proves that a successful read clears the
    // flag, not merely that it was never raised.
    form.TransferError = true;

    // The action returns once the transfer has ended, which is why the results can be compared
    // right after it. The action is looked up by object name, so renaming it makes findChild
    // return null here.
    form.findChild<QAction *>(action)->trigger();

    // One value for each index from 0 to 8. Entries 1 and 2, 100 and 5, become the "1.05" of the
    // version field, and the 1 at index 8 ticks the check box.
    QCOMPARE(form.ParamTable, (Params{33, 100, 5, 20, 75, 8, 15, 20, 1}));
    QCOMPARE(form.LabeledVersion->text(), QStringLiteral("1.05"));
    QCOMPARE(form.TrackBright->value(), 8);
    QCOMPARE(form.LabelValBrightness->text(), QStringLiteral("8"));
    QCOMPARE(form.TrackTimeOutRX->value(), 20);
    QVERIFY(form.CheckBoxCR->isChecked());
    QVERIFY(!form.TransferError);
    QVERIFY(errorLines(fixture).isEmpty());
    QVERIFY(!form.Link.LinkOpen());
    QVERIFY(!form.Link.LinkBusy());
    QVERIFY(fixture.ui.errors.isEmpty());
}

void TestDeviceParams::paramReadWithSomeIndicesFailing()
{
    // The device answers indices 0 to 4 only.
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.setRewrite([](const QByteArray &request, const QByteArray &reply) {
        // An empty array stands for a lost reply: the peer has handled the request, but the form
        // gets no answer.
        return DevicePeer::requestIndex(request) <= 4 ? reply : QByteArray();
    });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // The nines mark entries that the device would answer with 8, 15 and 20. If they survive the
    // read, a failed index has left its old value alone.
    form.ParamTable = Params{0, 0, 0, 0, 0, 9, 9, 9, 0};

    form.MParamRead->trigger();

    QCOMPARE(form.ParamTable, (Params{33, 100, 5, 20, 75, 9, 9, 9, 0}));
    // A partial read raises the flag but writes no error line to the memo. The controls are
    // refreshed from the table even so, and the brightness slider moves to the kept 9.
    QVERIFY(form.TransferError);
    QVERIFY(errorLines(fixture).isEmpty());
    QCOMPARE(form.TrackBright->value(), 9);
    QVERIFY(!form.CheckBoxCR->isChecked());
    QVERIFY(!form.Link.LinkBusy());
}

void TestDeviceParams::trackChangeIsWrittenAtOnce()
{
    SimProcess sim({QStringLiteral("--verbose")});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, sim.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    form.MParamRead->trigger();
    QCOMPARE(form.ParamTable[3], uint8_t(20));

    // A drag from 20 to 30: the first position starts a write; the ones
    // reported while it waits for the device arrive meanwhile.
    QStringList labelsDuringWrite;
    // A zero timer fires when events are next processed. That happens inside the setValue(21)
    // below, while the form waits for the device, so these positions arrive in the middle of a
    // running write.
    QTimer::singleShot(0, &form, [&] {
        for (int position : {25, 30}) {
            form.TrackSpeedBright->setValue(position);
            labelsDuringWrite << form.LabelValSpeedBright->text();
        }
    });
    form.TrackSpeedBright->setValue(21);

    // The label follows the slider even during the write, 25 giving "50 ms" and 30 giving "60 ms".
    // Neither position is sent or remembered: when the write of 21 is done, slider and label go
    // back to 21.
    QCOMPARE(labelsDuringWrite, (QStringList{"50 ms", "60 ms"}));
    QCOMPARE(form.TrackSpeedBright->value(), 21);
    QCOMPARE(form.LabelValSpeedBright->text(), QStringLiteral("42 ms"));
    QCOMPARE(form.ParamTable[3], uint8_t(21));
    QVERIFY(errorLines(fixture).isEmpty());
    QVERIFY(!form.Link.LinkBusy());
    QCOMPARE(parameterWrites(simRequests(sim)), (QList<QPair<int, int>>{{3, 21}}));
    // Asks the device over its port after the form has let go of the link, so the value is
    // confirmed without relying on the form's own table.
    QCOMPARE(readFromDevice(sim.ptyPath(), 0, 3), std::optional<uint16_t>(21));
}

void TestDeviceParams::changeEqualToTheTableSendsNothing()
{
    SimProcess sim({QStringLiteral("--verbose")});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ControllerFixture fixture;
    QVERIFY(fixture.start());
    TFormConfigZudured &form = *fixture.form;

    // Moved while the port cannot be opened: nothing is sent, the control
    // shows the table's value again.
    useSerialPort(form, fixture.home() + QStringLiteral("/no-such-port"));
    form.TrackBright->setValue(4);
    QCOMPARE(form.TrackBright->value(), 0);

    // Before any read the table holds zeros: back to 0 sends nothing, any
    // other brightness is sent.
    useSerialPort(form, sim.ptyPath());
    {
        // Moves the slider away from 0 without telling the form. Otherwise the setValue(0) that
        // follows would be no change for Qt, no signal would be emitted, and the comparison with
        // the table would go untested.
        const QSignalBlocker quiet(form.TrackBright);
        form.TrackBright->setValue(4);
    }
    form.TrackBright->setValue(0);
    QCOMPARE(form.LabelValBrightness->text(), QStringLiteral("0"));
    QVERIFY(parameterWrites(simRequests(sim)).isEmpty());
    // 3 differs from the table's 0, so this is the one change in the test that reaches the device.
    form.TrackBright->setValue(3);
    QCOMPARE(parameterWrites(simRequests(sim)), (QList<QPair<int, int>>{{5, 3}}));

    // The table is edited behind the device's back. Moving the slider to 7 now matches it and
    // sends nothing, which is why the device still holds 3 at the end.
    form.ParamTable[5] = 7;
    form.TrackBright->setValue(7);
    QCOMPARE(form.LabelValBrightness->text(), QStringLiteral("7"));
    form.ParamTable[8] = 1;
    form.CheckBoxCR->setChecked(true);
    QCOMPARE(parameterWrites(simRequests(sim)).size(), 1);
    QCOMPARE(readFromDevice(sim.ptyPath(), 0, 5), std::optional<uint16_t>(3));
}

void TestDeviceParams::failedChangeReturnsTheControl()
{
    // Writes of SpeedScroll get no answer.
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.setRewrite([](const QByteArray &request, const QByteArray &reply) {
        // Writes are told from reads by their length of 13 bytes. Reads of index 4 still get
        // through, so the initial read can fill the table with 75.
        return request.size() == 13 && DevicePeer::requestIndex(request) == 4 ? QByteArray() : reply;
    });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    form.MParamRead->trigger();

    // The device gets this value but its reply is dropped. Without the echo the form counts the
    // write as failed and returns to the 75 from the read.
    form.TrackSpeedScroll->setValue(100);

    QCOMPARE(form.TrackSpeedScroll->value(), 75);
    QCOMPARE(form.LabelValSpeedScroll->text(), QStringLiteral("150 ms"));
    QCOMPARE(form.ParamTable[4], uint8_t(75));
    // Two lines in a fixed order: first what went wrong in the transfer, then which parameter
    // keeps which value. TransferError stays false, unlike after a parameter read or write that
    // failed in part.
    QCOMPARE(errorLines(fixture),
             (QStringList{"Error send param !!!", "Parameter SpeedScroll was not written: it stays 75 !!!"}));
    QVERIFY(!form.TransferError);
    QVERIFY(!form.Link.LinkBusy());
}

// The rows fail at three successive stages: opening the port, finding the display, and getting the
// echo of the write. The outcome for the control has to be the same in each.
void TestDeviceParams::unwrittenChangeShowsWhatTheDisplayHolds_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("line");     // the failure's own line, before the parameter's
    QTest::newRow("silent display, Escape") << "silent" << "Detect device error !!!";
    QTest::newRow("port cannot be opened") << "no port" << "Can not connect selected port !!!";
    QTest::newRow("write unanswered") << "no echo" << "Error send param !!!";
}

// Brightness 8 dragged to 3, and the 3 never reaches the display: the
// control shows 8 again and the memo names the parameter that stays.
void TestDeviceParams::unwrittenChangeShowsWhatTheDisplayHolds()
{
    QFETCH(QString, failure);
    QFETCH(QString, line);
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.setRewrite([failure](const QByteArray &request, const QByteArray &reply) {
        const bool write = request.size() == 13;
        // "silent" drops every reply, so the display is not even detected. "no echo" drops replies
        // to writes alone, so detection succeeds and the write itself fails.
        return failure == QLatin1String("silent") || (failure == QLatin1String("no echo") && write) ? QByteArray()
                                                                                                     : reply;
    });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, failure == QLatin1String("no port")
                                           ? fixture.home() + QStringLiteral("/no-such-port")
                                           : peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // The table is filled first and then shown, so the slider's move to 8 equals its entry and
    // starts no write of its own.
    form.ParamTable[5] = 8;
    form.ShowParam(5);
    QCOMPARE(form.TrackBright->value(), 8);
    // Built just for the silent display, whose wait ends when the operator gives up. The optional
    // keeps the helper alive until the end of the test, past the waits it has to interrupt.
    std::optional<EscapeAtEveryWait> escape;
    if (failure == QLatin1String("silent"))
        escape.emplace();

    // The drag's first position starts the write; the later ones arrive
    // while it waits and are refused.
    QTimer::singleShot(0, &form, [&form] {
        for (int position : {5, 3})
            form.TrackBright->setValue(position);
    });
    form.TrackBright->setValue(7);
    // When the port cannot be opened, setValue(7) may return without events having been processed.
    // The pause lets the timer deliver 5 and 3 before the checks.
    QTest::qWait(50);

    QCOMPARE(form.TrackBright->value(), 8);
    QCOMPARE(form.LabelValBrightness->text(), QStringLiteral("8"));
    QCOMPARE(form.ParamTable[5], uint8_t(8));
    // Without a port each position fails on its own; the last one ends so.
    const QStringList errors = errorLines(fixture);
    // Looks at the last two lines because the number before them depends on the row: without a
    // port, the refused positions add lines of their own.
    QCOMPARE(errors.mid(errors.size() - 2), (QStringList{line, "Parameter MaxBright was not written: it stays 8 !!!"}));
    QVERIFY(!form.Link.LinkBusy());
}

void TestDeviceParams::clampedValuesAreSentOutsideAnOperation()
{
    SimProcess sim({QStringLiteral("--verbose")});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, sim.ptyPath()));
    TFormConfigZudured &form = *fixture.form;

    // As after loading a parameter file: values the controls cannot show.
    form.ParamTable[3] = 5;
    form.ParamTable[8] = 2;
    form.ShowParam(3);
    form.ShowParam(8);

    QCOMPARE(form.TrackSpeedBright->value(), 10);
    QCOMPARE(form.LabelValSpeedBright->text(), QStringLiteral("20 ms"));
    QVERIFY(form.CheckBoxCR->isChecked());
    QCOMPARE(parameterWrites(simRequests(sim)), (QList<QPair<int, int>>{{3, 10}, {8, 1}}));
    QCOMPARE(form.ParamTable[3], uint8_t(10));
    QCOMPARE(form.ParamTable[8], uint8_t(1));
    QVERIFY(errorLines(fixture).isEmpty());
}

void TestDeviceParams::paramWriteWithOneIndexFailing()
{
    // Writes of DelayTX get no answer.
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.setRewrite([](const QByteArray &request, const QByteArray &reply) {
        return request.size() == 13 && DevicePeer::requestIndex(request) == 6 ? QByteArray() : reply;
    });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // The values differ from the device's defaults where a write is expected, so its contents
    // afterwards show what was sent. The table is set directly, and the sliders catch up during
    // the write, as the 40 checked below shows.
    form.ParamTable = Params{33, 100, 5, 30, 40, 9, 50, 60, 0};

    form.PMWrite->trigger();

    // Indices 0 to 2 are not written. The lost reply for index 6 does not stop the run: 7 and 8
    // still follow.
    QCOMPARE(parameterWrites(peer.requests()),
             (QList<QPair<int, int>>{{3, 30}, {4, 40}, {5, 9}, {6, 50}, {7, 60}, {8, 0}}));
    // The device took every value; the reply to DelayTX was lost.
    zavsim::ZavDevice &device = peer.device();
    QCOMPARE((QList<int>{device.param(3), device.param(4), device.param(5), device.param(6), device.param(7),
                         device.param(8)}),
             (QList<int>{30, 40, 9, 50, 60, 0}));
    // A failed index keeps the table's value here. This is unlike a read, where the table takes
    // what the device answered.
    QCOMPARE(form.ParamTable, (Params{33, 100, 5, 30, 40, 9, 50, 60, 0}));
    QVERIFY(form.TransferError);
    QCOMPARE(errorLines(fixture), QStringList{"Error write some/all parameters !!!"});
    QCOMPARE(fixture.memoLines().last(), QStringLiteral("Error write some/all parameters !!!"));
    QCOMPARE(form.TrackSpeedScroll->value(), 40);
    QVERIFY(!form.Link.LinkOpen());
}

void TestDeviceParams::absentDeviceGivesUpOnEscape()
{
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.setRewrite([](const QByteArray &, const QByteArray &) { return QByteArray(); });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // Has to exist before the first action, because a wait for a silent display would otherwise
    // not come to an end. It stays in force for the three operations below.
    EscapeAtEveryWait escape;

    form.TransferError = true;
    form.MParamRead->trigger();
    // The flag is cleared although the operation failed: it reports parameters that failed in
    // transfer, and here none was attempted. With a port that cannot be opened the flag is left as
    // it was.
    QVERIFY(!form.TransferError);
    form.MParamWrite->trigger();
    QVERIFY(!form.TransferError);
    form.TrackDelayTX->setValue(40);
    // The slider started at 15 but goes to 0, because a failed change restores the table's entry
    // and not the slider's previous position.
    QCOMPARE(form.TrackDelayTX->value(), 0);
    QCOMPARE(form.LabelValDelayTX->text(), QStringLiteral("0 ms"));
    QCOMPARE(form.ParamTable, Params{});

    // One detection line for each of the read, the write and the slider change. Just the slider
    // change names a parameter as well.
    QCOMPARE(errorLines(fixture), QStringList(3, QStringLiteral("Detect device error !!!"))
                                      << QStringLiteral("Parameter DelayTX was not written: it stays 0 !!!"));
    QVERIFY(parameterWrites(peer.requests()).isEmpty());
    QVERIFY(!form.Link.LinkBusy());
}

void TestDeviceParams::unreachablePortChangesNothing()
{
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, fixture.home() + QStringLiteral("/no-such-port")));
    TFormConfigZudured &form = *fixture.form;
    form.TransferError = true;

    form.MParamRead->trigger();
    form.TrackBright->setValue(6);

    // Still true, since the open fails before the read gets as far as resetting the flag.
    QVERIFY(form.TransferError);
    QCOMPARE(form.TrackBright->value(), 0);
    QCOMPARE(form.ParamTable, Params{});
    QCOMPARE(errorLines(fixture), QStringList(2, QStringLiteral("Can not connect selected port !!!"))
                                      << QStringLiteral("Parameter MaxBright was not written: it stays 0 !!!"));
    // One message for the read and one for the slider change. The parameter's own line goes to the
    // memo without a further message.
    QCOMPARE(fixture.ui.messages.size(), 2);
    QVERIFY(!form.Link.LinkBusy());
}

// Widgets need a full application object, which this macro creates. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestDeviceParams)
#include "tst_deviceparams.moc"
