/*
 * Runs the form's clock read and clock write actions against a simulated display and checks three
 * places: the requests the display received, the time it then holds, and what the form shows. The
 * clock travels as six BCD fields, index 0 to 5: hour, minute, day of week, day, month and
 * two-digit year, with no seconds. Most tests put a rewrite between request and reply to bend or
 * drop one field, then trigger the action and check that the link is free again. The BCD and
 * locale format helpers are tested on their own.
 */
#include "ControllerFixture.h"
#include "DevicePeer.h"
#include "DeviceTestSupport.h"
#include "SimProcess.h"
#include "ZavWire.h"

#include "settings/DisplayFormats.h"
#include "device/DeviceClock.h"
#include "link/DeviceOperation.h"

#include <QAction>
#include <QLineEdit>
#include <QtTest>

namespace {
// The clock text before any read. Tests of failing reads compare with it to show that the field
// was left alone.
const QString kInitialClock = QStringLiteral("Time: 00:00:00  Date: 01.01.2000");

// A peer whose clock stands still at the given time.
void holdClock(DevicePeer &peer, const QDateTime &time)
{
    // The time source returns the same 0 that is passed with the date, so no time elapses and a
    // slow test cannot roll over into the next minute.
    peer.device().setTimeSource([] { return int64_t(0); });
    peer.device().clock().setDateTime(time, 0);
}

// Values of the clock writes (13-byte requests of command 80) in order.
QList<int> clockWrites(const QList<QByteArray> &requests)
{
    // Reads and writes share one command, so the length tells them apart. A write is listed even
    // when its reply was dropped, because the list is built from what the peer received.
    QList<int> values;
    for (const QByteArray &request : requests)
        if (request.size() == 13 && DevicePeer::requestCommand(request) == zavsim::ComTimePC)
            values << zavsim::getWord(request, 6);
    return values;
}

// Replaces the value of the reply to clock field `index`.
DevicePeer::Rewrite clockField(uint8_t index, uint16_t value)
{
    // Both values are captured by copy, since the peer calls the rewrite after this function has
    // returned. Replies to other commands and other indices pass unchanged.
    return [index, value](const QByteArray &request, const QByteArray &reply) {
        if (DevicePeer::requestCommand(request) == zavsim::ComTimePC && DevicePeer::requestIndex(request) == index)
            return DevicePeer::shortReply(0xE1, zavsim::ComTimePC, index, value);
        return reply;
    };
}
} // namespace

// Each test builds its own peer and form, so flags, memo lines and the recorded requests start
// fresh in every data row.
class TestDeviceClock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and data row. The formats are shared state,
    // and the clock texts expected below are written in exactly these two.
    void init()
    {
        displayFormats().shortDate = QStringLiteral("dd.MM.yyyy");
        displayFormats().longTime = QStringLiteral("HH:mm:ss");
    }

    void bcdToByte_data();
    void bcdToByte();
    void byteToBcd_data();
    void byteToBcd();
    void localeFormatsLoseTheTimeZone_data();
    void localeFormatsLoseTheTimeZone();

    void clockReadShowsTheDeviceTime_data();
    void clockReadShowsTheDeviceTime();
    void invalidDeviceTimeIsAFailedRead_data();
    void invalidDeviceTimeIsAFailedRead();
    void clockReadStopsAtTheFirstFailure();
    void clockWriteSendsThePcTime_data();
    void clockWriteSendsThePcTime();
    void clockWriteReadBackFromTheSimulator();
    void clockWriteFailingAtDayOfWeek();
    void pcYearOutsideTheDeviceRangeIsRefused_data();
    void pcYearOutsideTheDeviceRangeIsRefused();
    void absentDeviceGivesUpOnEscape();
    void refusedWhileAnotherOperationRuns();
};

void TestDeviceClock::bcdToByte_data()
{
    QTest::addColumn<int>("bcd");
    QTest::addColumn<int>("value");
    // The result is the high nibble times ten plus the low nibble, with no check that a nibble is
    // a decimal digit: 0x1A gives 1 * 10 + 10 = 20 and 0xFF gives 15 * 10 + 15 = 165.
    QTest::newRow("0x00") << 0x00 << 0;
    QTest::newRow("0x23") << 0x23 << 23;
    QTest::newRow("0x59") << 0x59 << 59;
    QTest::newRow("0x99") << 0x99 << 99;
    QTest::newRow("0x0A") << 0x0A << 10;
    QTest::newRow("0x1A") << 0x1A << 20;
    QTest::newRow("0xFF") << 0xFF << 165;
}

void TestDeviceClock::bcdToByte()
{
    QFETCH(int, bcd);
    QFETCH(int, value);
    QCOMPARE(int(BcdToByte(uint8_t(bcd))), value);
}

void TestDeviceClock::byteToBcd_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("bcd");
    // Tens go to the high nibble and units to the low one. Above 99 the result is no longer BCD:
    // 100 has ten tens and gives 0xA0, while 255 gives 25 * 16 + 5 = 0x195, cut to 0x95.
    QTest::newRow("0") << 0 << 0x00;
    QTest::newRow("7") << 7 << 0x07;
    QTest::newRow("23") << 23 << 0x23;
    QTest::newRow("99") << 99 << 0x99;
    QTest::newRow("100 keeps the low 8 bits") << 100 << 0xA0;
    QTest::newRow("255") << 255 << 0x95;
}

void TestDeviceClock::byteToBcd()
{
    QFETCH(int, value);
    QFETCH(int, bcd);
    QCOMPARE(int(ByteToBcd(uint8_t(value))), bcd);
}

void TestDeviceClock::localeFormatsLoseTheTimeZone_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("longTime");
    QTest::addColumn<QString>("shortDate");
    // Qt's long time formats end with a time zone, which must go together with the separator
    // before it. The last row has a comma there as well as a space.
    QTest::newRow("C") << "C" << "HH:mm:ss" << "d MMM yyyy";
    QTest::newRow("en_US") << "en_US" << "h:mm:ss AP" << "M/d/yy";
    QTest::newRow("de_DE") << "de_DE" << "HH:mm:ss" << "dd.MM.yy";
    QTest::newRow("sq_AL, comma before the zone") << "sq_AL" << "h:mm:ss AP" << "d.M.yy";
}

void TestDeviceClock::localeFormatsLoseTheTimeZone()
{
    QFETCH(QString, locale);
    QFETCH(QString, longTime);
    QFETCH(QString, shortDate);
    const DisplayFormats formats = DisplayFormats::fromLocale(QLocale(locale));
    QCOMPARE(formats.longTime, longTime);
    QCOMPARE(formats.shortDate, shortDate);
}

void TestDeviceClock::clockReadShowsTheDeviceTime_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QDateTime>("deviceClock");
    QTest::addColumn<QString>("minuteBcd");      // replaces the device's minute field when set
    QTest::addColumn<QDateTime>("shown");
    // The device sends no seconds, so 23:59:42 is shown as 23:59:00. The year 2099 is the highest
    // that the two-digit field can hold.
    QTest::newRow("last minute of 2099") << "MClockRead" << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 42))
                                         << "" << QDateTime(QDate(2099, 12, 31), QTime(23, 59));
    QTest::newRow("time field pop-up") << "MReadClock" << QDateTime(QDate(2009, 3, 3), QTime(14, 5, 17)) << ""
                                       << QDateTime(QDate(2009, 3, 3), QTime(14, 5));
    // The device's minute is 0 and the rewrite sends 0x0A instead, which decodes to 0 * 10 + 10. A
    // nibble that is not a decimal digit is accepted as long as the decoded value is a valid
    // minute.
    QTest::newRow("minute 0x0A reads as 10") << "MClockRead" << QDateTime(QDate(2024, 2, 29), QTime(8, 0))
                                             << "0A" << QDateTime(QDate(2024, 2, 29), QTime(8, 10));
}

void TestDeviceClock::clockReadShowsTheDeviceTime()
{
    QFETCH(QString, action);
    QFETCH(QDateTime, deviceClock);
    QFETCH(QString, minuteBcd);
    QFETCH(QDateTime, shown);
    DevicePeer peer;
    QVERIFY(peer.start());
    holdClock(peer, deviceClock);
    // Field 1 is the minute. An empty column means that the device's own reply goes through.
    if (!minuteBcd.isEmpty())
        peer.setRewrite(clockField(1, uint16_t(minuteBcd.toInt(nullptr, 16))));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // Before a read the stored time and the shown text differ: the text says 2000, the value 1899.
    // A good read has to set both.
    QCOMPARE(form.DeviceTime, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    QCOMPARE(form.EditTime->text(), kInitialClock);
    // Set beforehand so that the check after the read proves that a good read clears the flag.
    form.TransferError = true;

    form.findChild<QAction *>(action)->trigger();

    QCOMPARE(form.DeviceTime, shown);
    QCOMPARE(form.EditTime->text(), QStringLiteral("Time: %1  Date: %2")
                                        .arg(shown.time().toString(QStringLiteral("HH:mm:ss")),
                                             shown.date().toString(QStringLiteral("dd.MM.yyyy"))));
    QVERIFY(!form.TransferError);
    QVERIFY(errorLines(fixture).isEmpty());
    QVERIFY(!form.Link.LinkBusy());
}

void TestDeviceClock::invalidDeviceTimeIsAFailedRead_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("bcd");
    // Each row spoils one field of an otherwise valid time. The last one is a valid day by itself
    // and fails only with the month, so the date must be checked as a whole.
    QTest::newRow("month 0") << 4 << 0x00;
    QTest::newRow("month 13") << 4 << 0x13;
    QTest::newRow("hour 24") << 0 << 0x24;
    QTest::newRow("minute 60") << 1 << 0x60;
    QTest::newRow("day 0") << 3 << 0x00;
    QTest::newRow("30 February") << 3 << 0x30;
}

void TestDeviceClock::invalidDeviceTimeIsAFailedRead()
{
    QFETCH(int, index);
    QFETCH(int, bcd);
    DevicePeer peer;
    QVERIFY(peer.start());
    // The month has to be February for the day 0x30 to be invalid.
    holdClock(peer, QDateTime(QDate(2023, 2, 10), QTime(12, 0)));
    peer.setRewrite(clockField(uint8_t(index), uint16_t(bcd)));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    const QDateTime before = form.DeviceTime;

    form.MClockRead->trigger();

    // The fields are checked before anything is stored: the flag goes up, while the old time and
    // text stay. The message arrives as an error dialog and not as an error line in the memo.
    QVERIFY(form.TransferError);
    QCOMPARE(form.DeviceTime, before);
    QCOMPARE(form.EditTime->text(), kInitialClock);
    QCOMPARE(fixture.ui.errors, QStringList{"The device returned an invalid date and time."});
    QVERIFY(errorLines(fixture).isEmpty());
    QVERIFY(!form.Link.LinkOpen());
    QVERIFY(!form.Link.LinkBusy());

    // The next good read goes through.
    peer.setRewrite({});
    form.MClockRead->trigger();
    QVERIFY(!form.TransferError);
    QCOMPARE(form.DeviceTime, QDateTime(QDate(2023, 2, 10), QTime(12, 0)));
}

void TestDeviceClock::clockReadStopsAtTheFirstFailure()
{
    DevicePeer peer;
    QVERIFY(peer.start());
    holdClock(peer, QDateTime(QDate(2023, 2, 10), QTime(12, 0)));
    // An empty reply stands for a device that does not answer. Here only field 3, the day, stays
    // silent.
    peer.setRewrite([](const QByteArray &request, const QByteArray &reply) {
        return DevicePeer::requestCommand(request) == zavsim::ComTimePC && DevicePeer::requestIndex(request) == 3
                   ? QByteArray()
                   : reply;
    });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;

    form.MClockRead->trigger();

    QVERIFY(form.TransferError);
    QCOMPARE(form.EditTime->text(), kInitialClock);
    QVERIFY(errorLines(fixture).isEmpty());
    QVERIFY(fixture.ui.errors.isEmpty());
    QList<int> indices;
    for (const QByteArray &request : peer.requests())
        if (DevicePeer::requestCommand(request) == zavsim::ComTimePC)
            indices << DevicePeer::requestIndex(request);
    // The exact list shows that the silent field is not asked for again and that month and year
    // are no longer requested. Field 2, the day of week, is read too, although the shown text has
    // no place for it.
    QCOMPARE(indices, (QList<int>{0, 1, 2, 3}));
}

void TestDeviceClock::clockWriteSendsThePcTime_data()
{
    QTest::addColumn<QDateTime>("pcTime");
    QTest::addColumn<QList<int>>("fields");
    // Days of the week run from Monday 1 to Sunday 7, as in QDate::dayOfWeek(). The year keeps its
    // last two digits, so 2023 is sent as 0x23 and 2000 as 0x00.
    QTest::newRow("Monday 7 August 2023, 09:05") << QDateTime(QDate(2023, 8, 7), QTime(9, 5, 31))
                                                 << QList<int>{0x09, 0x05, 0x01, 0x07, 0x08, 0x23};
    QTest::newRow("Sunday 6 August 2023") << QDateTime(QDate(2023, 8, 6), QTime(23, 59, 59))
                                          << QList<int>{0x23, 0x59, 0x07, 0x06, 0x08, 0x23};
    QTest::newRow("1 January 2000") << QDateTime(QDate(2000, 1, 1), QTime(0, 0))
                                    << QList<int>{0x00, 0x00, 0x06, 0x01, 0x01, 0x00};
    QTest::newRow("31 December 2099") << QDateTime(QDate(2099, 12, 31), QTime(12, 30))
                                      << QList<int>{0x12, 0x30, 0x04, 0x31, 0x12, 0x99};
}

void TestDeviceClock::clockWriteSendsThePcTime()
{
    QFETCH(QDateTime, pcTime);
    QFETCH(QList<int>, fields);
    DevicePeer peer;
    QVERIFY(peer.start());
    // A starting time that differs from every row, so a match afterwards can only come from the
    // write.
    holdClock(peer, QDateTime(QDate(2010, 1, 1), QTime(0, 0)));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    form.CurrentPCTime = [pcTime] { return pcTime; };
    // A write neither sets nor clears this flag. It is raised here to show that success leaves it
    // up; absentDeviceGivesUpOnEscape() shows that a failed write leaves it down.
    form.TransferError = true;

    form.MWriteClock->trigger();

    // Comparing the whole list also fixes the order of the writes and rules out repeats.
    QCOMPARE(clockWrites(peer.requests()), fields);
    QCOMPARE(fixture.memoLines().last(), QStringLiteral("Clock successfully set"));
    QVERIFY(form.TransferError);
    const zavsim::DeviceClock &clock = peer.device().clock();
    // Seconds are left out of the comparison because they are never sent: 09:05:31 on the PC
    // becomes 09:05 on the device.
    QCOMPARE(QDateTime(QDate(2000 + clock.year(), clock.month(), clock.day()), QTime(clock.hour(), clock.minute())),
             QDateTime(pcTime.date(), QTime(pcTime.time().hour(), pcTime.time().minute())));
    QCOMPARE(clock.weekday(), pcTime.date().dayOfWeek());
    // The clock field shows what was written, to the minute.
    QCOMPARE(form.EditTime->text(), ClockText(QDateTime(pcTime.date(), QTime(pcTime.time().hour(), pcTime.time().minute()))));
}

void TestDeviceClock::clockWriteReadBackFromTheSimulator()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, sim.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // A Sunday: the device's day of week 7.
    form.CurrentPCTime = [] { return QDateTime(QDate(2023, 8, 6), QTime(9, 5, 0)); };

    form.MClockWrite->trigger();
    QCOMPARE(fixture.memoLines().last(), QStringLiteral("Clock successfully set"));

    QList<int> fields;
    // Reads the raw fields past the form, so an encoding mistake cannot be hidden by a matching
    // decoding mistake in the form's own read. A field without a value becomes -1, which no BCD
    // byte equals.
    for (uint8_t index = 0; index < 6; ++index)
        fields << readFromDevice(sim.ptyPath(), zavsim::ComTimePC, index).value_or(-1);
    QCOMPARE(fields, (QList<int>{0x09, 0x05, 0x07, 0x06, 0x08, 0x23}));

    form.MClockRead->trigger();
    QCOMPARE(form.EditTime->text(), QStringLiteral("Time: 09:05:00  Date: 06.08.2023"));
    QVERIFY(!form.TransferError);
}

void TestDeviceClock::clockWriteFailingAtDayOfWeek()
{
    DevicePeer peer;
    QVERIFY(peer.start());
    holdClock(peer, QDateTime(QDate(2010, 1, 1), QTime(0, 0)));
    // The length check limits the dropped reply to the write of field 2; a read of the same field
    // would still be answered.
    peer.setRewrite([](const QByteArray &request, const QByteArray &reply) {
        return request.size() == 13 && DevicePeer::requestIndex(request) == 2 ? QByteArray() : reply;
    });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    form.CurrentPCTime = [] { return QDateTime(QDate(2023, 8, 7), QTime(9, 5)); };

    form.MClockWrite->trigger();

    // The third value was sent but not confirmed, and the day, month and year are not sent after
    // it.
    QCOMPARE(clockWrites(peer.requests()), (QList<int>{0x09, 0x05, 0x01}));
    // Nothing is rolled back: the hour and minute written before the failure stay on the device.
    QCOMPARE(peer.device().clock().hour(), 9);
    QCOMPARE(peer.device().clock().minute(), 5);
    QCOMPARE(errorLines(fixture), QStringList{"Error set clock !!!"});
    QVERIFY(!form.Link.LinkBusy());
}

void TestDeviceClock::pcYearOutsideTheDeviceRangeIsRefused_data()
{
    QTest::addColumn<QDateTime>("pcTime");
    // The first year past each end of the range. With two digits 2100 would be sent as 0x00 and
    // read back as 2000.
    QTest::newRow("2100") << QDateTime(QDate(2100, 1, 1), QTime(0, 0));
    QTest::newRow("1999") << QDateTime(QDate(1999, 12, 31), QTime(23, 59));
}

void TestDeviceClock::pcYearOutsideTheDeviceRangeIsRefused()
{
    QFETCH(QDateTime, pcTime);
    DevicePeer peer;
    QVERIFY(peer.start());
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    form.CurrentPCTime = [pcTime] { return pcTime; };

    form.MClockWrite->trigger();

    // The year is checked before the first field is written, so a refusal cannot leave the clock
    // partly set.
    QVERIFY(clockWrites(peer.requests()).isEmpty());
    QCOMPARE(errorLines(fixture),
             QStringList{QStringLiteral("PC year %1 is outside 2000..2099, clock not set !!!")
                             .arg(pcTime.date().year())});
    QVERIFY(!form.Link.LinkOpen());
    QVERIFY(!form.Link.LinkBusy());
}

void TestDeviceClock::absentDeviceGivesUpOnEscape()
{
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.setRewrite([](const QByteArray &, const QByteArray &) { return QByteArray(); });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // Has to stay in scope for both operations below, since each one must give up on its own.
    EscapeAtEveryWait escape;

    // The flag is lowered before each operation to tell them apart: a failed read raises it, a
    // failed write does not touch it.
    form.TransferError = false;
    form.MClockRead->trigger();
    QVERIFY(form.TransferError);
    form.TransferError = false;
    form.MClockWrite->trigger();
    QVERIFY(!form.TransferError);

    // One line for each of the two operations, so neither reports its failure twice.
    QCOMPARE(errorLines(fixture), QStringList(2, QStringLiteral("Detect device error !!!")));
    QCOMPARE(fixture.memoLines().filter(QStringLiteral("Clock")), QStringList());
    QCOMPARE(form.EditTime->text(), kInitialClock);
    QVERIFY(clockWrites(peer.requests()).isEmpty());
}

void TestDeviceClock::refusedWhileAnotherOperationRuns()
{
    DevicePeer peer;
    QVERIFY(peer.start());
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // Occupies the link for as long as it is in scope, so both calls below find it busy.
    const DeviceOperation running(form.Link);
    QVERIFY(running);
    const int memoBefore = fixture.memoLines().size();

    form.TransferError = false;
    form.ReadClockClick();
    form.WritePCtimeClick();

    // A refusal is not a failed transfer: the flag, the memo and the device all stay untouched.
    QVERIFY(!form.TransferError);
    QCOMPARE(fixture.memoLines().size(), memoBefore);
    QVERIFY(peer.requests().isEmpty());
    // The refused calls must not release a link that belongs to the running operation.
    QVERIFY(form.Link.LinkBusy());
}

QTEST_MAIN(TestDeviceClock)
#include "tst_deviceclock.moc"
