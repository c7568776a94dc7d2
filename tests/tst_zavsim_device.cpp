// The simulated display as an object: request frames in, reply bytes out.

#include "DeviceClock.h"
#include "FaultInjector.h"
#include "KilnModel.h"
#include "RequestFramer.h"
#include "ZavDevice.h"

#include <QtTest>

using namespace zavsim;

namespace {

// Lets a frame be written as spaced byte pairs, the same form that toHex(' ') gives in the
// comparisons.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A byte travels as two characters from 0x30 to 0x3F, high half first: 0x64 becomes 36 34 and 0xF2
// becomes 3F 32. Encoded bytes can therefore never look like the frame marks 0x01 to 0x04.
void nibbles(QByteArray &out, uint8_t b)
{
    out.append(char(0x30 | (b >> 4)));
    out.append(char(0x30 | (b & 0x0F)));
}

// The inverse of nibbles. It keeps the low four bits of each character and ignores the upper ones,
// so 0x40 decodes like 0x30. Both pos and pos + 1 must lie inside the array.
uint8_t decode(const QByteArray &in, int pos)
{
    return uint8_t(((uint8_t(in[pos]) & 0x0F) << 4) | (uint8_t(in[pos + 1]) & 0x0F));
}

// Builds a read of 9 bytes when value is left negative, or a write of 13 bytes when it is given.
// The checksum is the XOR of the decoded bytes, not of the characters, and leaves the address out.
// Writing 100 to index 5 gives 01 E1 30 30 30 35 30 30 36 34 36 31 04, since 0x05 ^ 0x00 ^ 0x64 is
// 0x61.
QByteArray shortRequest(uint8_t command, uint8_t index, int value = -1, uint8_t address = 0xE1)
{
    QByteArray r(1, char(0x01));
    r.append(char(address));
    nibbles(r, command);
    nibbles(r, index);
    uint8_t sum = command ^ index;
    // Zero counts as a value, so that writing 0 still gives the long form.
    if (value >= 0) {
        nibbles(r, uint8_t(value >> 8));
        nibbles(r, uint8_t(value));
        sum ^= uint8_t(value >> 8) ^ uint8_t(value);
    }
    nibbles(r, sum);
    r.append(char(0x04));
    return r;
}

// With 256 data bytes the frame has 521: two leading bytes, four characters of command and block,
// 512 of data, two of checksum and the end mark. The length is not checked here, so a caller has
// to pass a full block.
QByteArray blockWriteRequest(uint8_t block, const QByteArray &data, uint8_t address = 0xE1)
{
    QByteArray r(1, char(0x01));
    r.append(char(address));
    nibbles(r, 0xF2);
    nibbles(r, block);
    uint8_t sum = 0xF2 ^ block;
    for (char c : data) {
        nibbles(r, uint8_t(c));
        sum ^= uint8_t(c);
    }
    nibbles(r, sum);
    r.append(char(0x04));
    return r;
}

// A reply checked the way the tool checks it; status 0 is accepted.
struct Reply {
    // Stays 7 when the length fits neither reply form. The other codes set by parse are 6 for the
    // start byte, 5 for the address, 2 for the checksum and 1 for the end mark.
    int status = 7;
    uint8_t command = 0;
    uint8_t index = 0;
    uint16_t value = 0;
    QByteArray data;
};

// Checks in a fixed order, and the first failure decides the status. The length comes first
// because the later steps index the array without looking. The echoed command and index are handed
// back but not compared, as the request is not known here.
Reply parse(const QByteArray &r, uint8_t address = 0xE1)
{
    Reply p;
    // A short reply has 14 bytes and a block reply 522; both end in two raw bytes after the
    // checksum.
    const bool block = r.size() == 522;
    if (r.size() != 14 && !block)
        return p;
    if (uint8_t(r[0]) != 0x02)
        return p.status = 6, p;
    if (uint8_t(r[1]) != address)
        return p.status = 5, p;
    p.command = decode(r, 2);
    p.index = decode(r, 4);
    uint8_t sum = p.command ^ p.index;
    int pos = 6;
    if (block) {
        // Data byte i sits at 6 + 2 * i, so pos leaves the loop at 518, where the checksum begins.
        for (int i = 0; i < 256; ++i, pos += 2) {
            p.data.append(char(decode(r, pos)));
            sum ^= decode(r, pos);
        }
    } else {
        // The high byte comes first: 30 30 32 31 decodes to 0x0021, which is 33.
        p.value = uint16_t(decode(r, 6) << 8 | decode(r, 8));
        sum ^= decode(r, 6) ^ decode(r, 8);
        pos = 10;
    }
    // XOR of the sum with the received checksum is zero just when they agree. pos is 10 in a short
    // reply and 518 in a block.
    if ((sum ^ decode(r, pos)) != 0)
        return p.status = 2, p;
    // The end mark is at 12 or 520. The byte after it is covered by the length alone, its value is
    // not looked at.
    p.status = uint8_t(r[pos + 2]) == 0x03 ? 0 : 1;
    return p;
}

// The last byte of a page holds the XOR of the 511 before it, so the loop must stop short of that
// byte.
uint8_t pageChecksum(const QByteArray &page)
{
    uint8_t sum = 0;
    for (int i = 0; i < 511; ++i)
        sum ^= uint8_t(page[i]);
    return sum;
}

} // namespace

// Requests go straight into handleRequest, with no line between. Where a test takes its time from
// m_now, time stands still until the test adds milliseconds to it. The member is not reset between
// tests, so they set the clock relative to its present value rather than to a fixed start.
class TestZavSimDevice : public QObject {
    Q_OBJECT

    int64_t m_now = 1000000;

    // The function given to the device reads m_now at each call, so a later change is seen at
    // once. It holds a pointer to this object, which must outlive the device.
    void useTestClock(ZavDevice &d)
    {
        d.setTimeSource([this] { return m_now; });
    }

    // Reads one value with a short request; a reply that fails its check is recorded as a test
    // failure.
    uint16_t readValue(ZavDevice &d, uint8_t command, uint8_t index)
    {
        const Reply r = parse(d.handleRequest(shortRequest(command, index)));
        // QCOMPARE returns without a value on failure, which does not fit a function returning
        // uint16_t. The lambda takes that return, so after a failure the caller still goes on with
        // whatever value was parsed.
        [&] { QCOMPARE(r.status, 0); }();
        return r.value;
    }

private Q_SLOTS:
    void shortFrames_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        // An empty reply stands for no answer: a refused frame is met with silence, not with an
        // error frame.
        const QByteArray silent;
        const QByteArray presence = hex("02 E1 30 30 30 30 30 30 32 31 32 31 03 0D");
        QTest::newRow("presence") << hex("01 E1 30 30 30 30 30 30 04") << presence;
        // The low halves of 40 40 70 are all zero, so this decodes to the same request as the row
        // above.
        QTest::newRow("upper bits of characters ignored") << hex("01 E1 40 40 70 30 30 30 04") << presence;
        QTest::newRow("other address") << hex("01 E2 30 30 30 30 30 30 04") << silent;
        // 0x61 differs from 0xE1 in the top bits only. Masking the address as the characters are
        // masked would wrongly accept it.
        QTest::newRow("address compared raw") << hex("01 61 30 30 30 30 30 30 04") << silent;
        QTest::newRow("bad checksum") << hex("01 E1 30 30 30 30 30 31 04") << silent;
        QTest::newRow("length neither 9, 13 nor 521") << hex("01 E1 30 30 30 30 30 30 30 04") << silent;
        QTest::newRow("write in range")
            << hex("01 E1 30 30 30 33 30 30 31 3E 31 3D 04") << hex("02 E1 30 30 30 33 30 30 31 3E 31 3D 03 0D");
        // 100 is asked of index 5 and 11 is stored. The checksum of the reply follows the stored
        // value: 0x05 ^ 0x0B is 0x0E.
        QTest::newRow("write clamped, echo as stored")
            << hex("01 E1 30 30 30 35 30 30 36 34 36 31 04") << hex("02 E1 30 30 30 35 30 30 30 3B 30 3E 03 0D");
        // The write of 5 is answered as if it were a read, with the unchanged 33.
        QTest::newRow("identity is read-only")
            << hex("01 E1 30 30 30 30 30 30 30 35 30 35 04") << presence;
        QTest::newRow("send CR") << hex("01 E1 30 30 30 38 30 38 04") << hex("02 E1 30 30 30 38 30 30 30 31 30 39 03 0D");
        QTest::newRow("no parameter 9") << hex("01 E1 30 30 30 39 30 39 04") << silent;
        QTest::newRow("unknown command") << hex("01 E1 31 30 30 30 31 30 04") << silent;
        // Measurements are signed tenths: -5.3 becomes -53, which is 0xFFCB in 16 bits and travels
        // as 3F 3F 3C 3B.
        QTest::newRow("negative temperature")
            << hex("01 E1 33 30 30 30 33 30 04") << hex("02 E1 33 30 30 30 3F 3F 3C 3B 30 34 03 0D");
        QTest::newRow("probe state") << hex("01 E1 33 30 30 33 33 33 04") << hex("02 E1 33 30 30 33 30 30 30 30 33 33 03 0D");
        QTest::newRow("no measurement 4") << hex("01 E1 33 30 30 34 33 34 04") << silent;
        QTest::newRow("no clock field 6") << hex("01 E1 35 30 30 36 35 36 04") << silent;
        // Command and length have to fit each other: here a block read comes with a value, and in
        // the next row a block write comes in the 9-byte form.
        QTest::newRow("block read of a short write length") << shortRequest(0xF1, 3, 0) << silent;
        QTest::newRow("block write without data") << shortRequest(0xF2, 3) << silent;
    }

    void shortFrames()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        ZavDevice device;
        // Pins the probes, as the measurement rows expect exact bytes.
        device.kiln().fix(-5.3, 50);
        QCOMPARE(device.handleRequest(request).toHex(' '), reply.toHex(' '));
    }

    void otherAddress()
    {
        // The device answers to 0xE5 and no longer to 0xE1. The address is outside the checksum,
        // so the reply below still ends in 32 31 as it does for the default address.
        ZavDevice device(0x05 | 0xE0);
        QCOMPARE(device.handleRequest(shortRequest(0, 0, -1, 0xE1)), QByteArray());
        QCOMPARE(device.handleRequest(shortRequest(0, 0, -1, 0xE5)), hex("02 E5 30 30 30 30 30 30 32 31 32 31 03 0D"));
    }

    // Values outside a range are moved to its nearest end, not refused. The rows try both sides of
    // the limits: 10 to 200 for index 3, at most 11 for index 5.
    void settingsKeptInRange_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("stored");
        QTest::newRow("SpeedBright below") << 3 << 5 << 10;
        QTest::newRow("SpeedBright top") << 3 << 200 << 200;
        QTest::newRow("SpeedBright above") << 3 << 201 << 200;
        QTest::newRow("SpeedScroll below") << 4 << 9 << 10;
        // 0x0105 is 261, above the range. Had the high byte been dropped, the remaining 5 would
        // have been raised to 10 instead.
        QTest::newRow("SpeedScroll 16-bit") << 4 << 0x0105 << 200;
        QTest::newRow("MaxBright top") << 5 << 11 << 11;
        QTest::newRow("MaxBright above") << 5 << 12 << 11;
        QTest::newRow("DelayTX zero") << 6 << 0 << 0;
        QTest::newRow("DelayTX above") << 6 << 101 << 100;
        QTest::newRow("TimeOutRX top") << 7 << 100 << 100;
        QTest::newRow("SendCR 2") << 8 << 2 << 1;
        QTest::newRow("SendCR off") << 8 << 0 << 0;
        // A read-only setting answers a write with the value it keeps, so the sender sees from the
        // echo that nothing changed.
        QTest::newRow("Version read-only") << 1 << 7 << 100;
        QTest::newRow("Revision read-only") << 2 << 9 << 5;
    }

    void settingsKeptInRange()
    {
        QFETCH(int, index);
        QFETCH(int, written);
        QFETCH(int, stored);
        ZavDevice device;
        // The stored value is looked at in three ways: the echo of the write, a later read over
        // the protocol, and the device object itself. An echo that was clamped without the store
        // being clamped would show up here.
        const Reply echo = parse(device.handleRequest(shortRequest(0, uint8_t(index), written)));
        QCOMPARE(echo.status, 0);
        QCOMPARE(echo.index, uint8_t(index));
        QCOMPARE(int(echo.value), stored);
        QCOMPARE(int(readValue(device, 0, uint8_t(index))), stored);
        QCOMPARE(int(device.param(index)), stored);
    }

    void clockRuns_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QByteArray>("fields");  // hour, minute, weekday, day, month, year in BCD
        // Fields are BCD, so 14 hours reads as 0x14. Weekdays count from 1 for Monday to 7 for
        // Sunday; 3 March 2009 was a Tuesday, hence 02.
        QTest::newRow("standing") << QDateTime(QDate(2009, 3, 3), QTime(14, 5, 0)) << 0 << hex("14 05 02 03 03 09");
        QTest::newRow("minute") << QDateTime(QDate(2023, 8, 7), QTime(9, 4, 30)) << 45 << hex("09 05 01 07 08 23");
        QTest::newRow("hour") << QDateTime(QDate(2023, 8, 7), QTime(10, 59, 30)) << 45 << hex("11 00 01 07 08 23");
        // Two seconds carry from 23:59:58 through minute, hour, weekday and day; 2024 is a leap
        // year, so the day becomes 29 and the month stays.
        QTest::newRow("into leap day") << QDateTime(QDate(2024, 2, 28), QTime(23, 59, 58)) << 2 << hex("00 00 04 29 02 24");
        QTest::newRow("out of February") << QDateTime(QDate(2023, 2, 28), QTime(23, 59, 59)) << 1 << hex("00 00 03 01 03 23");
        // The weekday just counts on, like a clock chip.
        QTest::newRow("end of century") << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)) << 1 << hex("00 00 05 01 01 00");
        // One full day of 86400 seconds takes weekday 7 back to 1, not on to 8.
        QTest::newRow("Sunday to Monday") << QDateTime(QDate(2023, 8, 6), QTime(12, 0, 0)) << 86400 << hex("12 00 01 07 08 23");
        // Several days pass with no read between, so the clock has to catch up over two midnights
        // and a year's end in one step. The 61 seconds bring 12:00:00 to 12:01:01.
        QTest::newRow("two days") << QDateTime(QDate(2023, 12, 30), QTime(12, 0, 0)) << 2 * 86400 + 61 << hex("12 01 01 01 01 24");
    }

    void clockRuns()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, seconds);
        QFETCH(QByteArray, fields);
        ZavDevice device;
        useTestClock(device);
        // Ties the start to the present m_now; the time must be moved after this, or the elapsed
        // seconds would be lost.
        device.clock().setDateTime(start, m_now);
        m_now += int64_t(seconds) * 1000;
        QByteArray read;
        // Indices 0 to 5 follow the order of the expected fields, and each value fits in the low
        // byte.
        for (uint8_t i = 0; i < 6; ++i)
            read.append(char(readValue(device, 0x50, i)));
        QCOMPARE(read.toHex(' '), fields.toHex(' '));
    }

    void clockWrites_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("hour 23") << 0 << 0x23 << true;
        QTest::newRow("hour 24") << 0 << 0x24 << false;
        QTest::newRow("minute 59") << 1 << 0x59 << true;
        // Taken as plain binary 0x1A would be 26, a good minute. It is refused because A is not a
        // decimal digit.
        QTest::newRow("minute 0x1A") << 1 << 0x1A << false;
        QTest::newRow("Sunday") << 2 << 0x07 << true;
        QTest::newRow("weekday 0") << 2 << 0x00 << false;
        QTest::newRow("weekday 8") << 2 << 0x08 << false;
        QTest::newRow("day 31") << 3 << 0x31 << true;
        // The day is held against 31 whatever the month is, which clockSetFieldByField relies on.
        QTest::newRow("day 32") << 3 << 0x32 << false;
        QTest::newRow("month 12") << 4 << 0x12 << true;
        QTest::newRow("month 0") << 4 << 0x00 << false;
        QTest::newRow("month 13") << 4 << 0x13 << false;
        QTest::newRow("year 99") << 5 << 0x99 << true;
        // The low byte 0x23 alone would be a valid year, so this shows that the high byte is not
        // just cut off.
        QTest::newRow("high byte set") << 5 << 0x0123 << false;
    }

    // A refused clock write is still answered with a well-formed reply, carrying the old value.
    // Only a comparison of the echo with the value sent shows the refusal.
    void clockWrites()
    {
        QFETCH(int, index);
        QFETCH(int, value);
        QFETCH(bool, accepted);
        ZavDevice device;
        useTestClock(device);
        device.clock().setDateTime(QDateTime(QDate(2023, 8, 7), QTime(9, 5, 0)), m_now);
        // Read before the write as the expected result of a refusal; m_now does not move, so the
        // field cannot change by itself.
        const uint16_t before = readValue(device, 0x50, uint8_t(index));
        const Reply echo = parse(device.handleRequest(shortRequest(0x50, uint8_t(index), value)));
        QCOMPARE(echo.status, 0);
        QCOMPARE(int(echo.value), accepted ? value : int(before));
        QCOMPARE(int(readValue(device, 0x50, uint8_t(index))), accepted ? value : int(before));
    }

    void clockSetFieldByField()
    {
        ZavDevice device;
        useTestClock(device);
        // Starts at 40 seconds so that the zero checked after the writes can only come from the
        // write of the minute.
        device.clock().setDateTime(QDateTime(QDate(2023, 2, 10), QTime(8, 0, 40)), m_now);
        // A PC setting 31 March writes the day while the month is still February.
        const uint8_t fields[6] = {0x23, 0x59, 0x05, 0x31, 0x03, 0x23};
        // The order is hour, minute, weekday, day, month, year. Each field must be echoed as
        // written, even while the date put together so far does not exist.
        for (uint8_t i = 0; i < 6; ++i)
            QCOMPARE(int(parse(device.handleRequest(shortRequest(0x50, i, fields[i]))).value), int(fields[i]));
        QCOMPARE(device.clock().second(), 0);  // writing the minute starts it afresh
        m_now += 59 * 1000;
        // Seconds began at zero, so 59 of them leave the minute at 59. With the old 40 seconds
        // kept, the hour would already have turned.
        QCOMPARE(int(readValue(device, 0x50, 1)), 0x59);
        // The sixtieth second carries through the fields: 31 March, weekday 5, 23:59 becomes 1
        // April, weekday 6, 00:00.
        m_now += 1000;
        QCOMPARE(int(readValue(device, 0x50, 0)), 0x00);
        QCOMPARE(int(readValue(device, 0x50, 2)), 0x06);
        QCOMPARE(int(readValue(device, 0x50, 3)), 0x01);
        QCOMPARE(int(readValue(device, 0x50, 4)), 0x04);

        // 31 February (written field by field) becomes 1 March at the next day.
        device.clock().setDateTime(QDateTime(QDate(2023, 2, 10), QTime(23, 59, 0)), m_now);
        QCOMPARE(int(parse(device.handleRequest(shortRequest(0x50, 3, 0x31))).value), 0x31);
        m_now += 60 * 1000;
        QCOMPARE(int(readValue(device, 0x50, 3)), 0x01);
        QCOMPARE(int(readValue(device, 0x50, 4)), 0x03);
    }

    void emcFollowsTheWoodHandbook_data()
    {
        QTest::addColumn<double>("celsius");
        QTest::addColumn<double>("rh");
        QTest::addColumn<double>("emc");
        // Handbook table values at 70 degrees Fahrenheit.
        QTest::newRow("30 %") << 21.1 << 30.0 << 6.2;
        QTest::newRow("50 %") << 21.1 << 50.0 << 9.2;
        QTest::newRow("80 %") << 21.1 << 80.0 << 16.0;
        QTest::newRow("90 %") << 21.1 << 90.0 << 20.5;
    }

    void emcFollowsTheWoodHandbook()
    {
        QFETCH(double, celsius);
        QFETCH(double, rh);
        QFETCH(double, emc);
        // The table gives one decimal and 21.1 is itself a rounded 70 degrees Fahrenheit, so the
        // formula is held to within 0.15 rather than to equality.
        QVERIFY2(qAbs(hailwoodHorrobinEmc(celsius, rh) - emc) < 0.15,
                 qPrintable(QString::number(hailwoodHorrobinEmc(celsius, rh))));
    }

    void probesDriftLikeAKiln()
    {
        ZavDevice device;
        useTestClock(device);
        QSet<int16_t> temperatures;
        int16_t first = 0;
        int16_t last = 0;
        // The counter only sets the number of readings, 73 in all; time itself is moved in the
        // body, before each reading.
        for (int minute = 0; minute <= 6 * 60; minute += 5) {
            m_now += 5 * 60 * 1000;
            // The cast brings back the sign, since the value travels as 16 bits without one.
            const int16_t t = int16_t(readValue(device, 0x30, 0));
            const int16_t rh = int16_t(readValue(device, 0x30, 1));
            const int16_t emc = int16_t(readValue(device, 0x30, 2));
            // Limits are in tenths like the readings: 30.0 to 80.0 degrees here, 25.0 to 95.0
            // percent for the humidity below.
            QVERIFY2(t > 300 && t < 800, qPrintable(QString::number(t)));
            QVERIFY2(rh > 250 && rh < 950, qPrintable(QString::number(rh)));
            // The third reading must belong to the other two. Those arrive rounded to tenths, so a
            // value computed again from them may differ slightly.
            QVERIFY2(qAbs(emc / 10.0 - hailwoodHorrobinEmc(t / 10.0, rh / 10.0)) < 0.2,
                     qPrintable(QStringLiteral("%1 %2 %3").arg(t).arg(rh).arg(emc)));
            temperatures.insert(t);
            if (minute == 0)
                first = t;
            last = t;
        }
        // Guards against a model that stands still or moves in a few coarse steps, which would
        // pass the range checks above.
        QVERIFY(temperatures.size() > 20);
        QVERIFY(last > first + 50);  // the schedule warms the kiln up
        QCOMPARE(int(readValue(device, 0x30, 3)), 0);
        device.setProbeFault(true);
        // The fault shows as 0x10 in the state that read 0 just before, without any time passing.
        QCOMPARE(int(readValue(device, 0x30, 3)), 0x10);
    }

    // Over a week the schedule dries the air out, conditions the load with
    // moist air and cools the kiln down.
    void kilnWeek()
    {
        const KilnModel kiln;
        // The model takes milliseconds; this lets the checks below speak in hours. It is const, so
        // the hours can be asked in any order.
        const auto at = [&kiln](double hours) { return kiln.at(int64_t(hours * 3600 * 1000)); };
        QVERIFY(at(24).humidity > at(110).humidity + 10);
        QVERIFY(at(110).temperature > at(24).temperature + 5);
        QVERIFY(at(110).humidity < 30);
        QVERIFY(at(145).humidity > 45);
        QVERIFY(at(167).temperature < 40);
        // Hour 500 lies well past the 168 hours of the week, and the kiln must read cool there
        // too.
        QVERIFY(at(500).temperature < 40);
    }

    void factoryFlash()
    {
        ZavDevice device;
        // The worked block read: page 28, first half.
        const QByteArray raw = device.handleRequest(hex("01 E1 3F 31 33 38 3C 39 04"));
        QCOMPARE(raw.size(), 522);
        QVERIFY(raw.startsWith(hex("02 E1 3F 31 33 38")));
        QVERIFY(raw.endsWith(hex("03 0D")));
        const Reply first = parse(raw);
        QCOMPARE(first.status, 0);
        // A page is two blocks of 256 bytes, so page 28 is blocks 56 and 57. The request's 33 38
        // is 0x38, or 56.
        QCOMPARE(first.index, uint8_t(56));
        const Reply second = parse(device.handleRequest(shortRequest(0xF1, 57)));
        QCOMPARE(second.status, 0);
        const QByteArray chars = first.data + second.data;
        QCOMPARE(chars, device.flash().mid(28 * 512, 512));

        // Each character takes five bytes, starting with the space, code 32. For A that is 5 * (65
        // - 32), offset 165.
        QCOMPARE(chars.mid(5 * (int('A') - 32), 5).toHex(' '), QByteArray("3f 44 44 44 3f"));
        QCOMPARE(chars.mid(5 * (int('L') - 32), 5).toHex(' '), QByteArray("01 01 01 01 7f"));
        QCOMPARE(chars.mid(0, 5).toHex(' '), QByteArray("00 00 00 00 00"));
        // 480 bytes are 96 characters of five; in each of them the top bit stays clear.
        for (int i = 0; i < 480; ++i)
            QVERIFY((uint8_t(chars[i]) & 0x80) == 0);
        QCOMPARE(uint8_t(chars[511]), pageChecksum(chars));

        const QByteArray programs = device.flash().mid(29 * 512, 512);
        // Texts lie nine bytes apart, eight characters padded with spaces and a zero. The length
        // is given explicitly so that the zero is part of the comparison; offsets 18 and 63 are
        // entries 2 and 7.
        QCOMPARE(programs.mid(0, 9), QByteArray("VARTO   \0", 9));
        QCOMPARE(programs.mid(18, 9), QByteArray("TEMP    \0", 9));
        QCOMPARE(programs.mid(63, 9), QByteArray("EMC err \0", 9));
        QCOMPARE(programs.at(72 + 52), '\0');
        QCOMPARE(programs.mid(390, 2).toHex(' '), QByteArray("01 00"));  // program 1 shows "VARTO"
        // Twelve records of ten bytes run from 390 to 509, clear of the checksum in byte 511. The
        // bounds keep the factory records within the values each field may take.
        for (int k = 0; k < 12; ++k) {
            QVERIFY(uint8_t(programs[390 + 10 * k + 1]) <= 11);  // item
            QVERIFY(uint8_t(programs[390 + 10 * k + 2]) <= 5);   // effects
            QVERIFY(uint8_t(programs[390 + 10 * k + 3]) <= 5);
            QVERIFY(uint8_t(programs[390 + 10 * k + 5]) <= 6);   // condition
        }
        QCOMPARE(uint8_t(programs[511]), pageChecksum(programs));

        // Apart from the two pages looked at above, the 32 pages hold nothing but 0xFF.
        for (int page = 0; page < 32; ++page)
            if (page != 28 && page != 29)
                QCOMPARE(device.flash().mid(page * 512, 512), QByteArray(512, char(0xFF)));
    }

    void blockWrites()
    {
        ZavDevice device;
        int saved = 0;
        // Counts the callbacks, so the test can tell a stored block from a refused one.
        device.flashWritten = [&saved] { ++saved; };
        QByteArray data;
        // Since 7 is odd, i * 7 taken modulo 256 gives each byte value once, among them those
        // equal to the frame marks.
        for (int i = 0; i < 256; ++i)
            data.append(char(i * 7));

        // 63 is the last block: it ends at 64 * 256 = 16384, the size of 32 pages of 512.
        const Reply ack = parse(device.handleRequest(blockWriteRequest(63, data)));
        QCOMPARE(ack.status, 0);
        QCOMPARE(ack.command, uint8_t(0xF2));
        QCOMPARE(ack.index, uint8_t(63));
        QCOMPARE(saved, 1);
        QCOMPARE(device.flash().mid(63 * 256, 256), data);
        const Reply back = parse(device.handleRequest(shortRequest(0xF1, 63)));
        QCOMPARE(back.status, 0);
        QCOMPARE(back.data, data);

        QByteArray broken = blockWriteRequest(10, data);
        // Position 100 is a character inside the data, so the decoded byte changes and no longer
        // agrees with the checksum.
        broken[100] = char(broken[100] ^ 0x01);
        QCOMPARE(device.handleRequest(broken), QByteArray());
        // 64 is the first block past the end and must be refused before anything is written.
        QCOMPARE(device.handleRequest(blockWriteRequest(64, data)), QByteArray());
        QCOMPARE(device.handleRequest(blockWriteRequest(10, data, 0xE2)), QByteArray());
        QCOMPARE(device.handleRequest(shortRequest(0xF1, 64)), QByteArray());
        // None of the refused requests has triggered another save, and block 10 below still has
        // its factory content.
        QCOMPARE(saved, 1);
        QCOMPARE(device.flash().mid(10 * 256, 256), ZavDevice::defaultFlash().mid(10 * 256, 256));
    }

    void framing_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("frames");
        const QByteArray a = hex("01 E1 30 30 30 30 30 30 04");
        const QByteArray b = hex("01 E1 35 30 30 33 35 33 04");
        QTest::newRow("one") << QList<QByteArray>{a} << QList<QByteArray>{a};
        // Hands over one chunk per byte, so a frame must build up across many calls.
        QTest::newRow("byte by byte") << [&] {
            QList<QByteArray> l;
            for (char c : a)
                l << QByteArray(1, c);
            return l;
        }() << QList<QByteArray>{a};
        // Bytes before the first start mark are dropped, and the end of one frame leaves the
        // framer ready for the next.
        QTest::newRow("two in one chunk, noise before") << QList<QByteArray>{hex("0D 0A 33") + a + b}
                                                        << QList<QByteArray>{a, b};
        QTest::newRow("split across chunks") << QList<QByteArray>{a.left(4), a.mid(4) + b.left(2), b.mid(2)}
                                             << QList<QByteArray>{a, b};
        // A frame cut off after five bytes is given up when 0x01 arrives, and that byte already
        // starts the new one.
        QTest::newRow("start byte restarts") << QList<QByteArray>{a.left(5) + b} << QList<QByteArray>{b};
        // The address is sent raw and may have any value, so an end mark in second place must not
        // close the frame.
        QTest::newRow("raw address byte equal to EOT") << QList<QByteArray>{hex("01 04 30 30 30 30 30 30 04")}
                                                       << QList<QByteArray>{hex("01 04 30 30 30 30 30 30 04")};
        // More bytes than the longest request of 521 without an end mark: the framer has to drop
        // them and still find the frame that follows.
        QTest::newRow("overlong dropped") << QList<QByteArray>{hex("01 E1") + QByteArray(600, '0') + hex("04") + a}
                                          << QList<QByteArray>{a};
    }

    void framing()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, frames);
        // One framer serves all chunks, as it has to remember a frame begun in an earlier one.
        RequestFramer framer;
        QList<QByteArray> got;
        for (const QByteArray &chunk : chunks)
            for (char c : chunk)
                if (framer.push(uint8_t(c)))
                    got << framer.take();
        QCOMPARE(got, frames);
    }

    void faults_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");  // as the tool's reply check reports it
        QTest::newRow("corrupt checksum") << 0 << 2;
        // parse itself never gives 4, as it does not know the request; the test treats this code
        // separately.
        QTest::newRow("wrong echo") << 1 << 4;
        QTest::newRow("wrong address") << 2 << 5;
        QTest::newRow("truncated") << 3 << 7;
    }

    void faults()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        // Exactly one rate is set to 1, so the chosen fault strikes every reply and the seed does
        // not decide whether it happens.
        FaultOptions o;
        (kind == 0 ? o.corruptRate : kind == 1 ? o.wrongEchoRate : kind == 2 ? o.wrongAddressRate : o.truncateRate) = 1.0;
        FaultInjector faults(o, 7);
        ZavDevice device;
        // Both reply forms go through, 14 and 522 bytes, since the places of checksum and end
        // differ between them.
        for (const QByteArray &request : {shortRequest(0, 0), shortRequest(0xF1, 56)}) {
            const QByteArray wire = faults.apply(device.handleRequest(request));
            QVERIFY(!wire.isEmpty());
            const Reply r = parse(wire);
            if (status == 4) {  // the echo is wrong, everything else holds
                QCOMPARE(r.status, 0);
                // The command sits at the same position in request and reply. Its lowest bit is
                // flipped, 0xF1 to 0xF0, and the checksum is made to match, so only a comparison
                // with the request finds the fault.
                QCOMPARE(r.command, uint8_t(decode(request, 2) ^ 0x01));
            } else if (status == 5) {
                QCOMPARE(r.status, 5);
                // Parsed again for address 0x61 the reply is in order, which shows that nothing
                // but the address was changed.
                QCOMPARE(parse(wire, 0x61).status, 0);
            } else {
                QCOMPARE(r.status, status);
            }
        }
    }

    void faultRatesRepeatWithTheSeed()
    {
        FaultOptions o;
        o.corruptRate = 0.3;
        o.truncateRate = 0.2;
        ZavDevice device;
        const QByteArray reply = device.handleRequest(shortRequest(0, 0));
        // Each run makes a new injector, so its random sequence starts from the seed again and
        // does not continue the previous run's.
        auto run = [&](uint32_t seed) {
            FaultInjector faults(o, seed);
            QList<QByteArray> out;
            for (int i = 0; i < 200; ++i)
                out << faults.apply(reply);
            return out;
        };
        const QList<QByteArray> a = run(11);
        QCOMPARE(run(11), a);
        QVERIFY(run(12) != a);
        // A reply counts as good when neither fault struck it. That gives 112 expected out of 200
        // with a standard deviation of about 7, so the limits are more than four deviations away.
        const auto good = std::count(a.begin(), a.end(), reply);
        QVERIFY2(good > 80 && good < 150, qPrintable(QString::number(good)));  // about 0.7 x 0.8 of 200
    }

    void silentAndAbsent()
    {
        ZavDevice device;
        const QByteArray reply = device.handleRequest(shortRequest(0, 0));
        FaultOptions absent;
        absent.absentRequests = 3;
        FaultInjector late(absent);
        // Each call uses up one of the three absent requests; the fourth reply comes through
        // untouched because no fault rate is set.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(late.apply(reply), QByteArray());
        QCOMPARE(late.apply(reply), reply);
        FaultOptions off;
        off.silent = true;
        FaultInjector never(off);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(never.apply(reply), QByteArray());
        // Where the device gave no answer, the injector must not make one up.
        QCOMPARE(FaultInjector().apply(QByteArray()), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestZavSimDevice)
#include "tst_zavsim_device.moc"
