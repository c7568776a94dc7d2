/*
 * Keeps a calendar that moves only when told to. setDateTime ties the fields to a millisecond
 * count, and advanceTo adds what has passed since, carrying it from seconds up to the year.
 * Reading a field does not advance the clock, so advanceTo has to come first, with times from the
 * same source.
 */
#include "DeviceClock.h"

namespace zavsim {

namespace {

bool isLeap(int year)
{
    return year % 4 == 0;  // 2000..2099: every fourth year, 2000 included
}

int daysInMonth(int month, int year)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

struct FieldRange {
    int low, high;
};
// In the order of the field index, which fieldBcd and writeFieldBcd repeat in their own arrays;
// the three must stay alike.
constexpr FieldRange kRanges[DeviceClock::FieldCount] = {{0, 23}, {0, 59}, {1, 7},
                                                         {1, 31}, {1, 12}, {0, 99}};

uint8_t toBcd(int v)
{
    return uint8_t(((v / 10) << 4) | (v % 10));
}

} // namespace

void DeviceClock::setDateTime(const QDateTime &local, int64_t nowMs)
{
    const QDate d = local.date();
    const QTime t = local.time();
    m_hour = t.hour();
    m_minute = t.minute();
    m_second = t.second();
    m_weekday = d.dayOfWeek();
    m_day = d.day();
    m_month = d.month();
    // The second step keeps years before 2000 from going negative: 1999 gives -1, then 99.
    m_year = ((d.year() - 2000) % 100 + 100) % 100;
    m_lastMs = nowMs;
    m_msIntoSecond = t.msec();
}

void DeviceClock::advanceTo(int64_t nowMs)
{
    if (nowMs <= m_lastMs)
        return;
    // The rest below a second is kept, so frequent short steps lose nothing: 700 ms held plus 1500
    // ms passed adds 2 seconds and keeps 200 ms.
    const int64_t total = m_msIntoSecond + (nowMs - m_lastMs);
    m_lastMs = nowMs;
    m_msIntoSecond = total % 1000;
    addSeconds(total / 1000);
}

void DeviceClock::addSeconds(int64_t seconds)
{
    // Each carry moves up a unit: 23:59:50 plus 15 seconds gives 65, so 5 seconds, then 0 minutes,
    // 0 hours and one new day.
    int64_t carry = seconds + m_second;
    m_second = int(carry % 60);
    carry = carry / 60 + m_minute;
    m_minute = int(carry % 60);
    carry = carry / 60 + m_hour;
    m_hour = int(carry % 24);
    for (int64_t days = carry / 24; days > 0; --days)
        nextDay();
}

void DeviceClock::nextDay()
{
    m_weekday = m_weekday % 7 + 1;
    if (++m_day > daysInMonth(m_month, m_year)) {
        m_day = 1;
        if (++m_month > 12) {
            m_month = 1;
            m_year = (m_year + 1) % 100;
        }
    }
}

uint8_t DeviceClock::fieldBcd(int index) const
{
    const int values[FieldCount] = {m_hour, m_minute, m_weekday, m_day, m_month, m_year};
    return toBcd(values[index]);
}

bool DeviceClock::writeFieldBcd(int index, uint8_t bcd)
{
    if ((bcd >> 4) > 9 || (bcd & 0x0F) > 9)
        return false;
    const int v = (bcd >> 4) * 10 + (bcd & 0x0F);
    if (v < kRanges[index].low || v > kRanges[index].high)
        return false;
    int *fields[FieldCount] = {&m_hour, &m_minute, &m_weekday, &m_day, &m_month, &m_year};
    *fields[index] = v;
    if (index == 1) {
        m_second = 0;
        m_msIntoSecond = 0;
    }
    return true;
}

} // namespace zavsim
