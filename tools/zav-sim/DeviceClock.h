#pragma once

#include <QDateTime>
#include <cstdint>

namespace zavsim {

// The device's real-time clock: six fields reached in BCD (hour, minute,
// day of week 1 = Monday .. 7 = Sunday, day, month, year within 2000..2099)
// and seconds that only run inside. It rolls over like a calendar chip:
// a day beyond the month's end (written field by field) turns into the 1st
// of the next month at the next change of day.
class DeviceClock {
public:
    static constexpr int FieldCount = 6;

    void setDateTime(const QDateTime &local, int64_t nowMs);
    // Runs the clock on to nowMs; a clock source that goes backwards is ignored.
    void advanceTo(int64_t nowMs);

    uint8_t fieldBcd(int index) const;
    // Stores a BCD field when both digits are decimal and the value lies in
    // the field's range; false (and nothing changed) otherwise. Writing the
    // minute starts that minute at 0 seconds.
    bool writeFieldBcd(int index, uint8_t bcd);

    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    int second() const { return m_second; }
    int weekday() const { return m_weekday; }
    int day() const { return m_day; }
    int month() const { return m_month; }
    int year() const { return m_year; }

private:
    void addSeconds(int64_t seconds);
    void nextDay();

    int m_hour = 0, m_minute = 0, m_second = 0;
    int m_weekday = 6, m_day = 1, m_month = 1, m_year = 0;  // Saturday, 1 January 2000
    int64_t m_lastMs = 0;
    int64_t m_msIntoSecond = 0;
};

} // namespace zavsim
